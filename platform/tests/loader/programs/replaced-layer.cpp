// A program whose layer's file is replaced while it runs, as a package
// upgrade or a rebuild renames a new libplatform.so over the one it loaded.
// Then, from a current folder where programs and libraries of the system's
// names are planted, it starts the system's rundll32 and loads the IP Helper
// by name, and writes what came of it to the report file, one line each:
//   rundll32=<exit code>, or rundll32-error=<error>
//   iphlpapi=<the loaded library's file>, or iphlpapi-error=<error>
//   system=<the layer's system folder>
// Arguments: the new layer file, the layer file it replaces, the current
// folder to take, the report file.
#include <platform/loader.h>
#include <win/loader.h>
#include <win/process.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  ::unsetenv("PLATFORM_SYSTEM_DIR");  // the layer's own system folder, beside the file it was loaded from
  std::error_code error;
  std::filesystem::rename(argv[1], argv[2], error);
  if (error) return 3;
  std::filesystem::current_path(argv[3], error);
  if (error) return 4;
  std::ofstream report(argv[4]);

  std::wstring line = L"rundll32 nothing";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION process{};
  if (CreateProcessW(L"C:\\Windows\\System32\\rundll32.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    report << "rundll32=" << code << '\n';
  } else {
    report << "rundll32-error=" << GetLastError() << '\n';
  }

  if (HMODULE library = LoadLibraryW(L"IPHLPAPI.DLL")) {
    report << "iphlpapi=" << platform::modulePath(library).string() << '\n';
    FreeLibrary(library);
  } else {
    report << "iphlpapi-error=" << GetLastError() << '\n';
  }
  report << "system=" << platform::systemDir().string() << '\n';
  return 0;
}
