// A child for the machine-folder tests: prints the machine-state folder the
// layer takes in the environment it was given, then for each argument the
// store folder of that name; "delete-at-reboot" records a deletion at the
// next restart instead (the files store), and "descriptors-exhausted" asks
// for the registry's store folder with every descriptor taken, then again
// with them given back, printing the first call's Win32 error;
// "without-descriptors" prints the machine-state folder again, asked for with
// every descriptor taken; "opened-to-all" lets all users write to the machine
// folder. The first call
// that fails ends it with that call's Win32 error as its exit status.
#include <platform/files.h>
#include <platform/machine.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace {

int failed() { return static_cast<int>(platform::errorFromErrno(errno)); }

// Takes every descriptor the process may still open; gives them back with it.
class AllDescriptorsTaken {
 public:
  AllDescriptorsTaken() {
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  ~AllDescriptorsTaken() {
    for (const int fd : taken_) ::close(fd);
  }
  AllDescriptorsTaken(const AllDescriptorsTaken&) = delete;
  AllDescriptorsTaken& operator=(const AllDescriptorsTaken&) = delete;

 private:
  std::vector<int> taken_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto machine = platform::machineDir();
  if (!machine) return failed();
  std::printf("%s\n", machine->c_str());
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "delete-at-reboot") {
      if (!MoveFileExW(L"C:\\file.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return static_cast<int>(GetLastError());
      std::printf("1\n");
    } else if (argument == "opened-to-all") {
      if (::chmod(machine->c_str(), 0777) != 0) return 113;
    } else if (argument == "without-descriptors") {
      const rlimit limit{64, 64};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 111;
      std::optional<std::filesystem::path> again;
      int error = 0;
      {
        const AllDescriptorsTaken taken;
        again = platform::machineDir();
        error = failed();
      }
      if (!again) return error;
      std::printf("%s\n", again->c_str());
    } else if (argument == "descriptors-exhausted") {
      // A low limit, so that taking every descriptor is quick.
      const rlimit limit{64, 64};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 111;
      {
        const AllDescriptorsTaken taken;
        if (platform::machinePath("registry")) return 112;
        std::printf("%d\n", failed());
      }
      const auto store = platform::machinePath("registry");
      if (!store) return failed();
      std::printf("%s\n", store->c_str());
    } else {
      const auto store = platform::machinePath(argv[i]);
      if (!store) return failed();
      std::printf("%s\n", store->c_str());
    }
  }
  return 0;
}
