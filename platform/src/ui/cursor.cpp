// The mouse capture (per thread, as Windows keeps it per input queue) and the
// cursor, which is recorded: there is no screen to show it on.
#include <win/dialogs.h>

#include <atomic>

namespace {
thread_local HWND capture = nullptr;
std::atomic<HCURSOR> cursor{nullptr};

// Takes the capture from whoever holds it and tells them.
HWND moveCapture(HWND to) {
  HWND from = capture;
  capture = to;
  if (from && from != to && IsWindow(from)) SendMessageW(from, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(to));
  return from;
}
}  // namespace

HWND SetCapture(HWND hwnd) { return moveCapture(IsWindow(hwnd) ? hwnd : nullptr); }

BOOL ReleaseCapture() {
  moveCapture(nullptr);
  return TRUE;
}

HWND GetCapture() { return capture && IsWindow(capture) ? capture : nullptr; }

HCURSOR SetCursor(HCURSOR newCursor) { return cursor.exchange(newCursor); }

HCURSOR GetCursor() { return cursor.load(); }
