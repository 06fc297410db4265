// The scan dialog open and idle on a display, as Tavrin's User Tools, Scan
// opens it (the library's ShowScanDialogW in a host of its own): the CPU
// time (user and system, every thread) the process takes over a span, after
// 3 seconds to settle, while nothing happens. The preview's flash ticks ten
// times a second meanwhile.
//   scan_dialog_idle_cpu DEVICE-ADDRESS [SECONDS]
// (scripts/perf-scan-dialog runs it under an Xvfb, beside a simulated device.)
#include "res/resource.h"

#include <platform/ui.h>
#include <win/loader.h>
#include <win/user.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

double processCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DEVICE-ADDRESS [SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  HMODULE library = LoadLibraryW(L"Mirvo.dll");  // beside the program
  const auto show =
      library ? reinterpret_cast<int (*)(const wchar_t*, const wchar_t*)>(GetProcAddress(library, "ShowScanDialogW"))
              : nullptr;
  if (!show || seconds <= 0) {
    std::fprintf(stderr, "no scan dialog to show (Mirvo.dll beside the program?) or no span\n");
    return 1;
  }
  double used = -1;
  std::thread measuring;
  platform::ui::Hook opened(
      platform::ui::Match::dialog(mirvo::res::IDD_SCAN_DIALOG),
      [&](HWND dialog) {
        measuring = std::thread([&used, dialog, seconds] {
          std::this_thread::sleep_for(std::chrono::seconds(3));
          const double before = processCpuSeconds();
          std::this_thread::sleep_for(std::chrono::seconds(seconds));
          used = processCpuSeconds() - before;
          platform::ui::close(dialog);
        });
      },
      platform::ui::Times::Once, platform::ui::When::AtIdle);
  const std::wstring port(address.begin(), address.end());
  show(L"Orvan", port.c_str());
  if (measuring.joinable()) measuring.join();
  if (used < 0) {
    std::fprintf(stderr, "the scan dialog did not stay open for the span\n");
    return 1;
  }
  std::printf("scan dialog open and idle for %d s: CPU %.2f s (%.1f%% of one core)\n", seconds, used,
              100 * used / seconds);
  return 0;
}
