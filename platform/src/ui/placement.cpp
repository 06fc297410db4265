// Where the layer puts the top-level windows it places itself (dialogs,
// property sheets, message boxes, CenterWindow): never where the user cannot
// reach their caption bar; and where a combo box drops its list.
#include "ui_internal.h"

#include <algorithm>

namespace platform::ui::detail {

POINT centredOn(const RECT& around, SIZE size) {
  return {around.left + (around.right - around.left - size.cx) / 2,
          around.top + (around.bottom - around.top - size.cy) / 2};
}

// The layer has one screen and no taskbar: its work area is the whole screen
// (GetSystemMetrics, which the X11 front end sets to the display's size).
POINT keptOnScreen(POINT origin, SIZE size) {
  const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The far edge first, then the near one: a window larger than the screen
  // keeps its top-left corner (caption bar and system menu) on it.
  return {std::max<LONG>(0, std::min(origin.x, width - size.cx)),
          std::max<LONG>(0, std::min(origin.y, height - size.cy))};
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
