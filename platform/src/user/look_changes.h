// What may look different in a window since the picture of its top-level
// window was last brought up to date (ui::detail::KeptPicture): the parts of
// it that were invalidated, and the whole of it once its window procedure
// handled a message that may change what it shows. What the window table
// holds (place, size, style, stacking) the picture compares itself.
#pragma once

#include "rect_union.h"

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
  RectUnion area;
};
// Takes what was noted for the windows of `root`'s tree since the last
// take, which forgets it. The one reader is the picture kept of `root`.
std::vector<LookChange> takeLookChanges(HWND root);

// A window of a tree as a picture of the tree draws it: where its client
// area (the whole of a child window) lies in the root's client area, the
// part of it its ancestors do not cut away, and its style.
struct ShownWindow {
  HWND window;
  RECT rect;
  RECT visible;
  LONG style;
};
// The visible windows of `root`'s tree, read under one lock: the root first
// (at its client area's size), then depth first each window's visible
// children from the bottom of the z-order up, the order they are painted
// in. Nothing when the root has gone.
std::vector<ShownWindow> shownTree(HWND root);

// Notes the whole window as changed when handling `message` may have
// changed what it shows: every message but the paints, the questions a
// picture and the layer ask (text, font, colours, items drawn), also while
// painting, WM_TIMER, and a message of a program's own (WM_USER and up) to
// one of its windows, whose handlers invalidate what they change, or change
// it through messages to the windows that show it, as on Windows. What a
// handler changes as it paints (a label's text set) is noted as at any other
// time. The layer's controls change what they show on their own messages.
void noteMessageHandled(HWND hwnd, UINT message);

// Registers the class of one of the layer's controls (RegisterClassW's
// answer): its windows' own messages (WM_USER and up) may change what they
// show.
ATOM registerControlClass(const WNDCLASSW& wc);

// Paints a window where it is seen, when its top-level window's picture is
// kept for the screen (the on-screen front end's): the picture is brought
// up to date on the calling thread, the window's paint drawing there, and
// the window is valid again. False when no picture of it is kept there (no
// display, the window not shown, another thread's window, a picture being
// drawn already): the caller sends WM_PAINT itself. So a window shown on a
// display paints once for each change, in its picture.
bool paintInPicture(HWND hwnd);
// The painter paintInPicture asks (one per process, set once by the front
// end as it starts).
void setPicturePainter(std::function<bool(HWND)> painter);

// Runs `call` on the thread of `hwnd` as a message sent to the window is
// handled there, and returns its result (0 once the window has gone): a
// picture taken on another thread has the window paint on its own, the
// thread whose BeginPaint hands out the picture's DC.
LRESULT callOnWindowThread(HWND hwnd, const std::function<LRESULT()>& call);

}  // namespace platform::wm
