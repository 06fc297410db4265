// The scan dialog's preview idle with a scan area chosen: ten times a second
// the area's frame flashes over a page-sized picture. One iteration is one
// flash tick as the program lives it: the timer, the paint it asks for, and
// the picture of the window the on-screen front end takes when the loop goes
// idle, with its pixels handed over.
#include "Preview.h"
#include "res/resource.h"

#include <platform/clock.h>
#include <platform/draw.h>
#include <platform/files.h>
#include <platform/resources.h>
#include <platform/test_folder.h>
#include <platform/ui.h>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// A scanned page at 150 pixels per inch: 1275 x 1650, smooth colours.
void WritePage(LPCWSTR path) {
  const auto dib = platform::res::makePackedDib(
      1275, 1650, 24, {}, [](int x, int y) -> DWORD { return DWORD(x % 256) << 16 | DWORD(y % 256) << 8 | 0x80; });
  BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0, 54};
  std::ofstream out(platform::hostPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dib.size()));
}

void FlashTick(benchmark::State& state) {
  platform::testing::TempFolder folder;
  WritePage(L"C:\\page.bmp");
  WNDCLASSW parentClass{};
  parentClass.lpfnWndProc = DefWindowProcW;
  parentClass.lpszClassName = L"PreviewBenchParent";
  RegisterClassW(&parentClass);
  HWND parent = CreateWindowExW(0, L"PreviewBenchParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 800,
                                nullptr, nullptr, nullptr, nullptr);
  CWnd parentObject;
  parentObject.Attach(parent);
  mirvo::CPreview preview;
  if (!preview.Create(&parentObject, mirvo::res::IDC_PREVIEW_WINDOW)) std::abort();
  preview.MoveWindow(0, 0, 501, 689);
  preview.ClearPreview();
  preview.LoadPreviewFile(L"C:\\page.bmp", 0);
  preview.SetSelectionPixels(100, 120, 260, 300);
  auto showWindow = [&] {
    HDC picture = platform::ui::render(parent);
    benchmark::DoNotOptimize(platform::surfacePixels(picture));
    DeleteDC(picture);
  };
  showWindow();
  platform::clock::setStepping(true);
  const platform::BlitCounts before = platform::blitCounts();
  for (auto _ : state) {
    platform::clock::advance(100);
    preview.SendMessage(WM_TIMER, 1);
    UpdateWindow(preview.m_hWnd);
    showWindow();
  }
  const platform::BlitCounts after = platform::blitCounts();
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["written_px"] = static_cast<double>(after.written - before.written) / ticks;
  state.counters["stretched_px"] = static_cast<double>(after.stretched - before.stretched) / ticks;
  state.SetItemsProcessed(state.iterations());
  platform::clock::setStepping(false);
  preview.DestroyWindow();
  parentObject.Detach();
  DestroyWindow(parent);
}
BENCHMARK(FlashTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
