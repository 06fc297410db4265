// A fax driver's host for the on-screen tests: loads the wizard by name,
// calls mydll once for the job ticket named on its command line (a host
// path), says what it returned ("returned R result N") and ends with code 0.
#include <platform/files.h>
#include <win/loader.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HMODULE library = LoadLibraryW(L"Fennix.dll");
  const auto mydll =
      reinterpret_cast<BOOL (*)(const wchar_t*, int*)>(library ? GetProcAddress(library, "mydll") : nullptr);
  if (!mydll) {
    std::printf("no wizard\n");
    return 3;
  }
  const std::wstring args = L"FAX," + platform::windowsPath(argv[1]);
  int result = -1;
  const BOOL returned = mydll(args.c_str(), &result);
  std::printf("returned %d result %d\n", returned, result);
  std::fflush(stdout);
  FreeLibrary(library);
  return 0;
}
