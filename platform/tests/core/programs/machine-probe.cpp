// A child for the machine-folder tests: prints the machine-state folder the
// layer takes in the environment it was given, then for each argument the
// store folder of that name; "delete-at-reboot" records a deletion at the
// next restart instead (the files store), and "descriptors-exhausted" asks
// for the registry's store folder with every descriptor taken, then again
// with them given back, printing the first call's Win32 error;
// "without-descriptors" prints the machine-state folder again, asked for with
// every descriptor taken; "opened-to-all" lets all users write to the machine
// folder. As a host may between two calls: "descriptors-closed" closes every
// descriptor but the standard ones and opens a file of its own;
// "machine-descriptors-reused" puts a folder of its own in the place of each
// descriptor naming the machine folder; each fails (114) when the host's
// descriptors are no longer its files after the next call. "way-covered"
// takes a mount namespace of its own where a fresh folder all may write to
// covers the machine folder's parent; "effective-user-real" takes the real
// user back as the effective one (111: it cannot). The first call that fails
// ends it with that call's Win32 error as its exit status.
#include <platform/files.h>
#include <platform/machine.h>
#include <win/files.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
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

// Descriptors of the host's own, which the layer must neither use nor close.
class HostDescriptors {
 public:
  void add(int fd, const char* path) {
    struct stat st {};
    if (fd >= 0 && ::stat(path, &st) == 0) held_.push_back({fd, st.st_dev, st.st_ino});
  }
  bool intact() const {
    for (const Held& held : held_) {
      struct stat st {};
      if (::fstat(held.fd, &st) != 0 || st.st_dev != held.dev || st.st_ino != held.ino) return false;
    }
    return true;
  }

 private:
  struct Held {
    int fd;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Held> held_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto machine = platform::machineDir();
  if (!machine) return failed();
  std::printf("%s\n", machine->c_str());
  HostDescriptors host;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "delete-at-reboot") {
      if (!MoveFileExW(L"C:\\file.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return static_cast<int>(GetLastError());
      std::printf("1\n");
    } else if (argument == "opened-to-all") {
      if (::chmod(machine->c_str(), 0777) != 0) return 113;
    } else if (argument == "descriptors-closed") {
      ::close_range(STDERR_FILENO + 1, ~0U, 0);
      const std::string file = (machine->parent_path() / "host-file").string();
      host.add(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600), file.c_str());
    } else if (argument == "machine-descriptors-reused") {
      const std::string folder = (machine->parent_path() / "host-folder").string();
      if (::mkdir(folder.c_str(), 0700) != 0) return 111;
      const int own = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const int fd = std::stoi(entry.path().filename().string());
        if (fd != own && std::filesystem::read_symlink(entry.path(), ec) == *machine &&
            ::dup3(own, fd, O_CLOEXEC) == fd)
          host.add(fd, folder.c_str());
      }
      ::close(own);
    } else if (argument == "way-covered") {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", machine->parent_path().c_str(), "tmpfs", 0, "mode=0777") != 0)
        return 111;
    } else if (argument == "effective-user-real") {
      if (::setegid(::getgid()) != 0 || ::seteuid(::getuid()) != 0) return 111;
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
      if (!host.intact()) return 114;
    }
  }
  return 0;
}
