// A host of the engine for the exports' tests, as a scanning application
// has it: loads the engine by name from its own folder, starts a page from
// the scanner at ADDRESS into OUTPUT, cancels it once the named event EVENT
// is set (the test sets it once the scanner was asked to open the page's
// job), finishes the job, closes the port and ends as HOW says:
//   return         main returns
//   exit-thread    another thread calls exit() while main waits for it
//   unload         the engine is unloaded (FreeLibrary), then main returns
//   exit-mid-page  main calls exit() at the event instead of cancelling,
//                  the page still waiting for the scanner on its thread
// It prints the answers it had and ends with code 0; 2 for a wrong command
// line, 3 without the engine, 4 when a step failed.
//   pellam-host.exe ADDRESS EVENT OUTPUT HOW
#include <platform/utf8.h>
#include <win/kernel.h>
#include <win/loader.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>

namespace {

struct Engine {
  int (*SetPortName)(int, const wchar_t*) = nullptr;
  int (*OpenPort)() = nullptr;
  void (*ClosePort)() = nullptr;
  int (*SetParameters)(HWND, int, int, int, int, int, int, int, int, int, int, int, const wchar_t*) = nullptr;
  int (*StartScan)() = nullptr;
  int (*ScanFinish)() = nullptr;
  int (*CancelJob)() = nullptr;

  bool Bind(HMODULE module) {
    auto bind = [module](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GetProcAddress(module, name));
      return entry != nullptr;
    };
    return bind(SetPortName, "SetPortName") && bind(OpenPort, "OpenPort") && bind(ClosePort, "ClosePort") &&
           bind(SetParameters, "SetParameters") && bind(StartScan, "StartScan") && bind(ScanFinish, "ScanFinish") &&
           bind(CancelJob, "CancelJob");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::wstring address = platform::fromUtf8(argv[1]), event = platform::fromUtf8(argv[2]),
                     output = platform::fromUtf8(argv[3]);
  const std::string how = argv[4];
  if (how != "return" && how != "exit-thread" && how != "unload" && how != "exit-mid-page") return 2;
  HMODULE module = LoadLibraryW(L"Pellam.dll");
  Engine engine;
  if (!module || !engine.Bind(module)) {
    std::printf("no engine\n");
    return 3;
  }
  HANDLE cancel = OpenEventW(SYNCHRONIZE, FALSE, event.c_str());
  // A colour page from the glass into a JPEG file.
  if (!cancel || engine.SetPortName(-1, address.c_str()) != 0 || engine.OpenPort() != 0 ||
      engine.SetParameters(nullptr, 0, 0, 300, 200, 100, 0, 1, 0, 0, 1, 1, output.c_str()) != 0)
    return 4;
  int scanned = 1;
  std::thread page([&] { scanned = engine.StartScan(); });
  const DWORD waited = WaitForSingleObject(cancel, 60000);
  if (how == "exit-mid-page") std::exit(waited == WAIT_OBJECT_0 ? 0 : 4);
  const int cancelled = engine.CancelJob();
  page.join();
  const int finished = engine.ScanFinish();
  engine.ClosePort();
  CloseHandle(cancel);
  std::printf("pellam-host: cancel %d, page %d, finish %d\n", cancelled, scanned, finished);
  std::fflush(stdout);
  if (waited != WAIT_OBJECT_0) return 4;
  if (how == "unload") {
    FreeLibrary(module);
    // Whether the loader let it go: it keeps a library whose unique symbols
    // were defined first there.
    std::printf("pellam-host: the engine %s\n", GetModuleHandleW(L"Pellam.dll") ? "stays loaded" : "is unloaded");
    std::fflush(stdout);
  }
  if (how == "exit-thread") std::thread([] { std::exit(0); }).join();
  return 0;
}
