// What may look different in each window since its picture was last brought
// up to date: noted in the window table, beside the window, so that it goes
// with the window.
#include "look_changes.h"

#include "state.h"

#include <platform/ui.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/paint.h>

#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace platform::wm {
namespace {

// The whole window: its client area and what lies around it.
constexpr LONG kFar = std::numeric_limits<LONG>::max() / 4;
constexpr RECT kWholeWindow{-kFar, -kFar, kFar, kFar};

// The callback is held through a shared_ptr so that paintInPicture can copy it under the mutex and
// call it unlocked. A replacement made meanwhile then cannot destroy a function that is still
// running.
struct Painter {
  std::mutex mutex;
  std::shared_ptr<const std::function<bool(HWND)>> paint;
};

Painter& painter() {
  // Allocated once and never destroyed, so a call made while other statics are being torn down
  // still finds it.
  static Painter& p = *new Painter;
  return p;
}

void takeFrom(Window& w, std::vector<LookChange>& taken) {
  // std::exchange leaves the window with an empty union, so the next take starts afresh. A window
  // with nothing noted adds no entry, but its children are still visited. The caller holds the
  // table lock for the whole recursion.
  if (!w.lookChanged.empty()) taken.push_back({w.handle, std::exchange(w.lookChanged, RectUnion{})});
  for (HWND child : w.children)
    if (Window* c = findLocked(child)) takeFrom(*c, taken);
}

// Children are walked from the back of the list to the front. A hidden window is skipped together
// with everything below it.
void addShownChildren(const Window& parent, POINT origin, const RECT& parentVisible, std::vector<ShownWindow>& shown) {
  for (auto child = parent.children.rbegin(); child != parent.children.rend(); ++child) {
    const Window* c = findLocked(*child);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    // Moves the child's parent-relative rect into the root's client coordinates. With origin
    // (10,20), a child at left 5, top 5, 30 wide, 40 high gives (15,25,45,65).
    const POINT corner{origin.x + c->rect.left, origin.y + c->rect.top};
    const RECT rect{corner.x, corner.y, corner.x + (c->rect.right - c->rect.left),
                    corner.y + (c->rect.bottom - c->rect.top)};
    RECT visible{};
    // When there is no overlap, visible is empty. The child is still listed, and its descendants
    // are clipped to that empty rect.
    IntersectRect(&visible, &rect, &parentVisible);
    shown.push_back({c->handle, rect, visible, static_cast<LONG>(c->style)});
    addShownChildren(*c, corner, visible, shown);
  }
}

}  // namespace

std::vector<ShownWindow> shownTree(HWND root) {
  std::vector<ShownWindow> shown;
  std::lock_guard lock(state().mutex);
  const Window* w = findLocked(root);
  if (!w) return shown;
  // The root is placed at (0,0) whatever its screen position: a root at (100,50,400,250) gives
  // (0,0,300,200).
  const RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  shown.push_back({root, client, client, static_cast<LONG>(w->style)});
  addShownChildren(*w, {0, 0}, client, shown);
  return shown;
}

void noteLookChanged(HWND hwnd, const RECT* area) {
  const RECT changed = area ? *area : kWholeWindow;
  // Empty areas are dropped before taking the lock. An unknown hwnd is ignored.
  if (IsRectEmpty(&changed)) return;
  std::lock_guard lock(state().mutex);
  if (Window* w = findLocked(hwnd)) w->lookChanged.add(changed);
}

std::vector<LookChange> takeLookChanges(HWND root) {
  std::vector<LookChange> taken;
  std::lock_guard lock(state().mutex);
  if (Window* w = findLocked(root)) takeFrom(*w, taken);
  return taken;
}

bool paintInPicture(HWND hwnd) {
  std::shared_ptr<const std::function<bool(HWND)>> paint;
  {
    std::lock_guard lock(painter().mutex);
    paint = painter().paint;
  }
  // False when no painter was ever set.
  return paint && (*paint)(hwnd);
}

void setPicturePainter(std::function<bool(HWND)> paint) {
  std::lock_guard lock(painter().mutex);
  painter().paint = std::make_shared<const std::function<bool(HWND)>>(std::move(paint));
}

namespace {

bool mayChangeLook(UINT message) {
  // The WM_CTLCOLOR* range only asks for colours.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return false;
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_TIMER:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_GETDLGCODE:
    case WM_SETCURSOR:
    case PLATFORM_WM_DUMP_ITEMS:
      return false;
    default:
      return true;
  }
}

}  // namespace

void noteMessageHandled(HWND hwnd, UINT message) {
  if (!mayChangeLook(message)) return;
  std::lock_guard lock(state().mutex);
  Window* w = findLocked(hwnd);
  // Messages from WM_USER up count only for windows whose class is one of the layer's controls.
  if (!w || (message >= WM_USER && !(w->windowClass && w->windowClass->control))) return;
  w->lookChanged.add(kWholeWindow);
}

}  // namespace platform::wm
