// A child for the process tests. It appends its argument vector, one entry a
// line, and its current folder to "probe-record" in the machine folder it was
// given (so the record also shows that the child sees the caller's machine);
// an entry "exit=N" makes N its exit code, "sleep=MS" makes it sleep first,
// "await=PATH" makes it read the file PATH (a FIFO: until its writer closes
// it) first.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

int main(int argc, char** argv) {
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
  }
  record << "cwd=" << std::filesystem::current_path().string() << '\n';
  return exitCode;
}
