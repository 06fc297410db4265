// A host program not on the layer (as a plug-in host that opens one of the
// suite's libraries): it loads the layer only when it loads that library.
// With "replace", its own file is removed first and another file put at the
// name the kernel marks a removed file by ("<name> (deleted)").
// Arguments: keep|replace, the library to load (program_file_report.so), the
// report file it writes.
#include <dlfcn.h>

#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  namespace fs = std::filesystem;
  if (std::string_view(argv[1]) == "replace") {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::error_code error;
    fs::copy_file(self, self.string() + " (deleted)", error);
    if (error || !fs::remove(self, error)) return 3;
  }
  void* library = ::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (!library) return 4;
  const auto report = reinterpret_cast<void (*)(const char*)>(::dlsym(library, "reportProgramFile"));
  if (!report) return 5;
  report(argv[3]);
  return 0;
}
