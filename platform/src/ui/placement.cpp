// Where the layer puts the top-level windows it places itself (dialogs,
// property sheets, message boxes, CenterWindow): centred on their owner or on
// the screen, and never where the user cannot reach their caption bar; and
// where a combo box drops its list.
//
// Which size each rectangle is: a top-level window's rectangle in the layer
// (GetWindowRect, SetWindowPos, CreateWindowExW) is its client area's size,
// its top-left corner where the window's frame starts on the screen. What the
// user sees, the window's picture and its X window on a display, is larger:
// the frame and caption bar the layer draws around the client area
// (framedSize: 3 pixels each side and a 20-pixel bar for a window with a
// caption). Centring and keeping on the screen work on what the user sees,
// the framed rectangles; the origin they give is the window's rectangle's.
#include "ui_internal.h"

#include <algorithm>

namespace platform::ui::detail {
namespace {

// The layer has one screen and no taskbar: its work area is the whole screen
// (GetSystemMetrics, which the X11 front end sets to the display's size).
RECT screenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace

RECT framedRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const SIZE framed =
      framedSize({r.right - r.left, r.bottom - r.top}, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)));
  return {r.left, r.top, r.left + framed.cx, r.top + framed.cy};
}

RECT centringArea(HWND owner) {
  if (!owner || !IsWindowVisible(owner) || IsIconic(owner)) return screenRect();
  return framedRect(owner);
}

POINT centredOn(const RECT& around, SIZE size) {
  return {around.left + (around.right - around.left - size.cx) / 2,
          around.top + (around.bottom - around.top - size.cy) / 2};
}

POINT keptOnScreen(POINT origin, SIZE framed) {
  const RECT screen = screenRect();
  // The far edge first, then the near one: a window larger than the screen
  // keeps its top-left corner (caption bar and system menu) on it.
  return {std::max(screen.left, std::min(origin.x, screen.right - framed.cx)),
          std::max(screen.top, std::min(origin.y, screen.bottom - framed.cy))};
}

RECT dropDownPlace(const RECT& anchor, SIZE size) {
  const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const LONG below = height - anchor.bottom, above = anchor.top;
  LONG top = anchor.bottom, tall = size.cy;
  if (tall > below) {
    if (tall <= above || above > below) {
      tall = std::min(tall, above);
      top = anchor.top - tall;
    } else {
      tall = std::max<LONG>(0, below);
    }
  }
  const LONG left = std::max<LONG>(0, std::min(anchor.left, width - size.cx));
  return {left, top, left + size.cx, top + tall};
}

}  // namespace platform::ui::detail
