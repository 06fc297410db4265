// WM_PAINT, window DCs and invalidation (see win/paint.h).
#include <win/paint.h>

#include "../user/look_changes.h"
#include "../user/rect_union.h"
#include "ui_internal.h"

#include <platform/draw.h>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// The invalid part of each window.
struct Invalid {
  std::mutex mutex;
  std::unordered_map<HWND, platform::RectUnion> parts;
};

Invalid& invalid() {
  static Invalid& i = *new Invalid;
  return i;
}

// The picture being taken on this thread: the window it is drawing, the DC
// that its paint draws on and the part of its client area drawn.
thread_local HWND pictureWindow = nullptr;
thread_local HDC pictureDC = nullptr;
thread_local RECT pictureArea{};

RECT clientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// What a window draws outside a picture goes nowhere (the picture shows
// what its paint draws then): on a surface the thread keeps for it, grown to
// the largest client area asked for, so that a paint ten times a second
// makes no new surface each time.
class Scratch {
 public:
  // A DC on the surface for a client area of `size`.
  HDC dcFor(SIZE size) {
    const SIZE has = surface_ ? platform::surfaceSize(surface_.get()) : SIZE{};
    const SIZE wanted{std::max(size.cx, has.cx), std::max(size.cy, has.cy)};
    if (!surface_)
      surface_.reset(platform::createSurfaceDC(wanted.cx, wanted.cy));
    else if (wanted.cx != has.cx || wanted.cy != has.cy)
      platform::resizeSurfaceDC(surface_.get(), wanted.cx, wanted.cy);
    return surface_ ? platform::createSubDC(surface_.get(), {0, 0, size.cx, size.cy}) : nullptr;
  }

 private:
  platform::ui::detail::OwnedDC surface_;
};

// A DC to draw on: the picture's while it is taken of this window, else one
// on the thread's scratch surface, of the client size.
HDC drawingDC(HWND hwnd) {
  if (hwnd && hwnd == pictureWindow) {
    SaveDC(pictureDC);
    return pictureDC;
  }
  thread_local Scratch scratch;
  const RECT r = clientRect(hwnd);
  return scratch.dcFor({std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1)});
}

void releaseDrawingDC(HDC hdc) {
  if (hdc == pictureDC)
    RestoreDC(hdc, -1);
  else
    DeleteDC(hdc);
}

// What every paint starts from, in a picture or not, whole or in part,
// whatever was drawn before it on the DC: the window's font, the button
// colours, an opaque background, the stock pen and brush.
void freshPaintState(HDC dc, HWND hwnd) {
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, platform::ui::detail::fontOf(hwnd));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetStretchBltMode(dc, BLACKONWHITE);
  MoveToEx(dc, 0, 0, nullptr);
}

}  // namespace

namespace platform::ui::detail {

HFONT fontOf(HWND hwnd) {
  for (HWND h = hwnd; h; h = containerOf(h))
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0))) return font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void paintForPicture(HWND hwnd, HDC hdc, const RECT& area) {
  if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
    platform::wm::callOnWindowThread(hwnd, [&] {
      paintForPicture(hwnd, hdc, area);
      return LRESULT{0};
    });
    return;
  }
  const HWND outerWindow = pictureWindow;
  const HDC outerDC = pictureDC;
  const RECT outerArea = pictureArea;
  pictureWindow = hwnd;
  pictureDC = hdc;
  pictureArea = area;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  pictureWindow = outerWindow;
  pictureDC = outerDC;
  pictureArea = outerArea;
}

}  // namespace platform::ui::detail

namespace platform::ui {

bool isInvalid(HWND hwnd) {
  std::lock_guard lock(invalid().mutex);
  return invalid().parts.count(hwnd) != 0;
}

}  // namespace platform::ui

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!IsWindow(hwnd) || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  // The invalid part, or the whole client area of a window painted while valid.
  std::optional<platform::RectUnion> part;
  {
    std::lock_guard lock(invalid().mutex);
    if (auto it = invalid().parts.find(hwnd); it != invalid().parts.end()) {
      part = std::move(it->second);
      invalid().parts.erase(it);
    }
  }
  const bool inPicture = hwnd == pictureWindow;
  paint->rcPaint = inPicture ? pictureArea : part ? part->bounds() : clientRect(hwnd);
  paint->hdc = drawingDC(hwnd);
  freshPaintState(paint->hdc, hwnd);
  // Only the part asked for is painted, the background too: in a picture
  // the picture's clip holds it already.
  IntersectClipRect(paint->hdc, paint->rcPaint.left, paint->rcPaint.top, paint->rcPaint.right, paint->rcPaint.bottom);
  if (!inPicture && part && part->rects().size() > 1) platform::intersectClipRects(paint->hdc, part->rects());
  // The background first, as the window asks for it or else in its class's brush.
  if (!SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0)) {
    if (auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND))) {
      const RECT all = clientRect(hwnd);
      FillRect(paint->hdc, &all, brush);
    }
  }
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  releaseDrawingDC(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) { return IsWindow(hwnd) ? drawingDC(hwnd) : nullptr; }

int ReleaseDC(HWND, HDC hdc) {
  if (!hdc) return 0;
  releaseDrawingDC(hdc);
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  if (!IsWindow(hwnd)) return FALSE;
  // Cut to the client area, beyond which nothing is painted: far
  // coordinates a caller gives would overflow where the part is moved.
  RECT area = clientRect(hwnd);
  if (rect) IntersectRect(&area, rect, &area);
  // Noted before the paint is posted: a picture taken as the paint comes
  // (on the window's thread, while this one goes on) draws the part again.
  platform::wm::noteLookChanged(hwnd, &area);
  bool wasValid = false;
  {
    std::lock_guard lock(invalid().mutex);
    auto [it, added] = invalid().parts.try_emplace(hwnd);
    it->second.add(area);
    wasValid = added;
  }
  if (wasValid) PostMessageW(hwnd, WM_PAINT, 0, 0);  // one paint for the window, whatever more is invalidated
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard lock(invalid().mutex);
  invalid().parts.erase(hwnd);
  return TRUE;
}

namespace {

// Paints the window now: where its picture is kept for the screen, the
// picture's paint is the one paint.
void paintNow(HWND hwnd) {
  if (!platform::wm::paintInPicture(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
}

void paintIfInvalid(HWND hwnd) {
  if (platform::ui::isInvalid(hwnd)) paintNow(hwnd);
}

// What a shown window looks like reaches the screen now (the on-screen front
// end), not only once its thread's loop goes idle: a program that shows a
// notice and then works on the same thread shows it meanwhile.
void showNow(HWND hwnd) {
  // Not from a paint the showing itself (or a picture) asked for.
  thread_local bool showing = false;
  if (showing || pictureWindow || !IsWindowVisible(hwnd)) return;
  showing = true;
  platform::raiseWindowEvent(platform::WindowEvent::Updated, GetAncestor(hwnd, GA_ROOT));
  showing = false;
}

void redraw(HWND hwnd, const RECT* rect, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_ALLCHILDREN)
    for (HWND child : platform::childWindows(hwnd)) redraw(child, nullptr, flags);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) paintIfInvalid(hwnd);
}

}  // namespace

namespace platform::ui::detail {

namespace {

bool paintTree(HWND hwnd) {
  bool painted = platform::ui::isInvalid(hwnd);
  if (painted) paintNow(hwnd);
  for (HWND child : platform::childWindows(hwnd)) painted = paintTree(child) || painted;
  return painted;
}

}  // namespace

void paintPending(HWND root, bool showAnyway) {
  if (paintTree(root) || showAnyway) showNow(root);
}

}  // namespace platform::ui::detail

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  paintIfInvalid(hwnd);
  showNow(hwnd);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  redraw(hwnd, rect, flags);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) showNow(hwnd);
  return TRUE;
}
