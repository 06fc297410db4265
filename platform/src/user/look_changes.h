// What may look different in a window since the picture of its top-level
// window was last brought up to date (ui::detail::KeptPicture): the parts of
// it that were invalidated, and the whole of it once its window procedure
// handled a message that may change what it shows. What the window table
// holds (place, size, style, stacking) the picture compares itself.
#pragma once

#include <win/user.h>

#include <functional>
#include <vector>

namespace platform::wm {

// Notes that `area` of the window's client area (null: the whole window,
// frame and caption bar too) may look different.
void noteLookChanged(HWND hwnd, const RECT* area = nullptr);

// What was noted of one window: the area in its client coordinates.
struct LookChange {
  HWND window;
  RECT area;
};
// Takes what was noted for the windows of `root`'s tree since the last
// take, which forgets it. The one reader is the picture kept of `root`.
std::vector<LookChange> takeLookChanges(HWND root);

// Whether handling `message` may change what a window shows: every message
// but the paints, the questions a picture and the layer ask (text, font,
// colours, items drawn), also while painting, and WM_TIMER, whose handler
// invalidates what it changes, as on Windows. What a handler changes as it
// paints (a label's text set) is noted as at any other time.
bool mayChangeLook(UINT message);

// Runs `call` on the thread of `hwnd` as a message sent to the window is
// handled there, and returns its result (0 once the window has gone): a
// picture taken on another thread has the window paint on its own, the
// thread whose BeginPaint hands out the picture's DC.
LRESULT callOnWindowThread(HWND hwnd, const std::function<LRESULT()>& call);

}  // namespace platform::wm
