// A child for the process tests. It appends its argument vector, one entry a
// line, and its current folder to "probe-record" in the machine folder it was
// given (so the record also shows that the child sees the caller's machine);
// an entry "exit=N" makes N its exit code, "sleep=MS" makes it sleep first,
// "await=PATH" makes it read the file PATH (a FIFO: until its writer closes
// it) first; "state" records its blocked and ignored signals (as
// /proc/self/status gives them) and "fd=N" for each descriptor it was given.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

// The descriptors this process was given: taken before it opens any of its
// own (the listing's own left out).
std::vector<std::string> descriptors() {
  std::vector<std::string> listed;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return listed;
  const std::string own = std::to_string(::dirfd(folder));
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.' && entry->d_name != own) listed.push_back("fd=" + std::string(entry->d_name));
  ::closedir(folder);
  return listed;
}

int main(int argc, char** argv) {
  const std::vector<std::string> given = descriptors();
  int exitCode = 0;
  const char* machine = std::getenv("PLATFORM_MACHINE_DIR");
  if (!machine) return 200;
  std::ofstream record(std::filesystem::path(machine) / "probe-record", std::ios::app);
  for (int i = 0; i < argc; ++i) {
    const std::string entry = argv[i];
    record << entry << '\n';
    if (entry.starts_with("exit=")) exitCode = std::atoi(entry.c_str() + 5);
    if (entry.starts_with("sleep="))
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(entry.c_str() + 6)));
    if (entry.starts_with("await=")) {
      std::ifstream fifo(entry.substr(6));
      fifo.ignore(std::numeric_limits<std::streamsize>::max());
    }
    if (entry == "state") {
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) record << line << '\n';
      for (const std::string& fd : given) record << fd << '\n';
    }
  }
  record << "cwd=" << std::filesystem::current_path().string() << '\n';
  return exitCode;
}
