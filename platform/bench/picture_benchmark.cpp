// A window that redraws a small rectangle ten times a second over a large
// picture, as the scan dialog's preview flashes its scan area over the page:
// one iteration is one tick as the on-screen front end lives it, the timer
// (which invalidates a 160 × 180 rectangle), the paint it asks for, and the
// window's picture brought up to date with its pixels read; against a fresh
// picture of the whole window at each tick, as the front end took before.
#include "../src/ui/ui_internal.h"

#include <platform/draw.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/gdi.h>
#include <win/paint.h>

#include <benchmark/benchmark.h>

namespace {

constexpr RECT kFlashed{100, 120, 260, 300};

HBITMAP& page() {
  static HBITMAP bitmap = nullptr;
  return bitmap;
}

// Paints the page, and on each tick invalidates the flashed rectangle.
LRESULT CALLBACK pageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      InvalidateRect(hwnd, &kFlashed, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, page());
      const RECT& r = paint.rcPaint;
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Window {
  Window() {
    WNDCLASSW pageClass{};
    pageClass.lpfnWndProc = pageProc;
    pageClass.lpszClassName = L"PictureBenchPage";
    RegisterClassW(&pageClass);
    HDC screen = CreateCompatibleDC(nullptr);
    page() = CreateCompatibleBitmap(screen, 1000, 700);
    HGDIOBJ old = SelectObject(screen, page());
    for (int band = 0; band < 70; ++band) {
      const RECT r{0, band * 10, 1000, band * 10 + 10};
      HBRUSH brush = CreateSolidBrush(RGB(band * 3, 255 - band * 3, 128));
      FillRect(screen, &r, brush);
      DeleteObject(brush);
    }
    SelectObject(screen, old);
    DeleteDC(screen);
    top = CreateWindowExW(0, L"Static", L"Flash", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 1000, 780,
                          nullptr, nullptr, nullptr, nullptr);
    pageWindow = CreateWindowExW(0, L"PictureBenchPage", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 700, top, nullptr,
                                 nullptr, nullptr);
    for (int i = 0; i < 8; ++i)
      CreateWindowExW(0, L"Button", L"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10 + i * 120, 710, 110, 30, top,
                      nullptr, nullptr, nullptr);
  }
  ~Window() {
    DestroyWindow(top);
    DeleteObject(page());
  }
  // One tick: the timer, and the paint it asks for.
  void tick() const {
    SendMessageW(pageWindow, WM_TIMER, 1, 0);
    UpdateWindow(pageWindow);
  }
  HWND top = nullptr;
  HWND pageWindow = nullptr;
};

void KeptPicture(benchmark::State& state) {
  const Window window;
  platform::ui::detail::KeptPicture kept;
  kept.update(window.top);
  double pixels = 0;
  for (auto _ : state) {
    window.tick();
    const platform::RectUnion redrawn = kept.update(window.top);
    for (const RECT& part : redrawn.rects()) {
      const std::vector<std::uint32_t> read = platform::surfacePixels(kept.dc(), part);
      pixels += static_cast<double>(read.size());
      benchmark::DoNotOptimize(read.data());
    }
  }
  state.counters["read_px"] = pixels / static_cast<double>(state.iterations());
}
BENCHMARK(KeptPicture)->Unit(benchmark::kMicrosecond);

void FreshPicture(benchmark::State& state) {
  const Window window;
  double pixels = 0;
  for (auto _ : state) {
    window.tick();
    HDC picture = platform::ui::render(window.top);
    const std::vector<std::uint32_t> read = platform::surfacePixels(picture);
    pixels += static_cast<double>(read.size());
    benchmark::DoNotOptimize(read.data());
    DeleteDC(picture);
  }
  state.counters["read_px"] = pixels / static_cast<double>(state.iterations());
}
BENCHMARK(FreshPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
