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
#include <utility>

namespace platform::wm {
namespace {

// The whole window: its client area and what lies around it.
constexpr LONG kFar = std::numeric_limits<LONG>::max() / 4;
constexpr RECT kWholeWindow{-kFar, -kFar, kFar, kFar};

void takeFrom(Window& w, std::vector<LookChange>& taken) {
  if (!IsRectEmpty(&w.lookChanged)) taken.push_back({w.handle, std::exchange(w.lookChanged, RECT{})});
  for (HWND child : w.children)
    if (Window* c = findLocked(child)) takeFrom(*c, taken);
}

}  // namespace

void noteLookChanged(HWND hwnd, const RECT* area) {
  const RECT changed = area ? *area : kWholeWindow;
  if (IsRectEmpty(&changed)) return;
  std::lock_guard lock(state().mutex);
  if (Window* w = findLocked(hwnd)) UnionRect(&w->lookChanged, &w->lookChanged, &changed);
}

std::vector<LookChange> takeLookChanges(HWND root) {
  std::vector<LookChange> taken;
  std::lock_guard lock(state().mutex);
  if (Window* w = findLocked(root)) takeFrom(*w, taken);
  return taken;
}

bool mayChangeLook(UINT message) {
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

}  // namespace platform::wm
