// The driver installer as the setup library's tests see it: it appends its
// own file, its argument vector (one entry a line) and a blank line to
// "halvard-record" in the machine folder, and ends with the exit code that
// "halvard-exit" there holds (0 without it).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* machine = std::getenv("PLATFORM_MACHINE_DIR");
  if (!machine) return 200;
  const std::filesystem::path folder(machine);
  std::ofstream record(folder / "halvard-record", std::ios::app);
  record << std::filesystem::read_symlink("/proc/self/exe").string() << '\n';
  for (int i = 0; i < argc; ++i) record << argv[i] << '\n';
  record << '\n';
  int exitCode = 0;
  std::ifstream(folder / "halvard-exit") >> exitCode;
  return exitCode;
}
