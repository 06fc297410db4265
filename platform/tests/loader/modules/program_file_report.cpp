// A library on the layer for a host that is not: loading it loads the layer
// late, after the host's own modules. It reports what GetModuleFileNameW
// answers for the host's program.
#include <platform/utf8.h>
#include <win/files.h>

#include <fstream>

// Writes "<length> <last error> <file>" to `reportFile`.
extern "C" __attribute__((visibility("default"))) void reportProgramFile(const char* reportFile) {
  wchar_t file[4096] = {};
  const DWORD length = GetModuleFileNameW(nullptr, file, 4096);
  std::ofstream(reportFile) << length << ' ' << GetLastError() << ' ' << platform::toUtf8(file);
}
