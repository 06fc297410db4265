// Enabled and visible state, focus and activation, geometry, and the default
// window procedure.
#include "state.h"

#include <algorithm>

namespace platform::wm {
namespace {

struct Snapshot {
  bool valid = false;
  DWORD threadId = 0;
  DWORD style = 0;
  bool topLevel = false;
  RECT rect{};
};

Snapshot snapshot(HWND hwnd) {
  return withWindow(hwnd, Snapshot{}, [](Window& w) { return Snapshot{true, w.threadId, w.style, !w.parent, w.rect}; });
}

void updateStyle(HWND hwnd, DWORD set, DWORD clear) {
  std::lock_guard lock(state().mutex);
  if (Window* w = findLocked(hwnd)) w->style = (w->style & ~clear) | set;
}

bool focusWithin(HWND hwnd, const Queue& queue) {
  std::lock_guard lock(state().mutex);
  return queue.focus && (queue.focus == hwnd || isDescendantLocked(hwnd, queue.focus));
}

// A window that stops being usable (hidden, minimized, disabled) loses the
// focus and, when it is the foreground window, the activation.
void deactivate(HWND hwnd, const Snapshot& before) {
  if (before.threadId == GetCurrentThreadId() && focusWithin(hwnd, *currentQueue())) SetFocus(nullptr);
  std::lock_guard lock(state().mutex);
  if (state().foreground == hwnd) state().foreground = nullptr;
}

POINT screenOriginLocked(HWND hwnd) {
  POINT origin{0, 0};
  for (Window* w = findLocked(hwnd); w; w = findLocked(w->parent)) {
    origin.x += w->rect.left;
    origin.y += w->rect.top;
  }
  return origin;
}

// Whether `owner` owns `hwnd`, directly or through the windows in between.
bool ownsLocked(HWND owner, HWND hwnd) {
  for (Window* w = findLocked(hwnd); w && w->owner; w = findLocked(w->owner))
    if (w->owner == owner) return true;
  return false;
}

// An owned window always lies above its owner, whatever moved: each one
// found below its owner goes just above it (its own owned windows follow in
// a later pass), the order otherwise kept.
void keepOwnedAboveLocked(std::vector<HWND>& topLevel) {
  for (std::size_t passes = 0; passes <= topLevel.size() * topLevel.size(); ++passes) {
    bool moved = false;
    for (std::size_t i = 0; i < topLevel.size() && !moved; ++i) {
      Window* w = findLocked(topLevel[i]);
      if (!w || !w->owner) continue;
      const auto owner = std::find(topLevel.begin(), topLevel.begin() + static_cast<std::ptrdiff_t>(i), w->owner);
      if (owner == topLevel.begin() + static_cast<std::ptrdiff_t>(i)) continue;  // not above it: in order
      const HWND hwnd = topLevel[i];
      topLevel.erase(topLevel.begin() + static_cast<std::ptrdiff_t>(i));
      topLevel.insert(owner, hwnd);
      moved = true;
    }
    if (!moved) return;
  }
}

// The program placed `hwnd` in the top-level z-order: it and the windows it
// owns, which go with it, count as placed now.
void placedLocked(HWND hwnd) {
  const std::uint64_t now = ++state().placements;
  for (HWND other : state().topLevel)
    if (other == hwnd || ownsLocked(hwnd, other)) findLocked(other)->placed = now;
}

void restack(std::vector<HWND>& siblings, HWND hwnd, HWND insertAfter) {
  std::erase(siblings, hwnd);
  if (insertAfter == HWND_BOTTOM) {
    siblings.push_back(hwnd);
  } else {
    auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
    bool front = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ||
                 after == siblings.end();
    siblings.insert(front ? siblings.begin() : after + 1, hwnd);
  }
  if (&siblings != &state().topLevel) return;
  keepOwnedAboveLocked(siblings);
  placedLocked(hwnd);
}

// Whether the window and every window it sits in are enabled.
bool enabledThroughoutLocked(HWND hwnd) {
  for (Window* w = findLocked(hwnd); w; w = findLocked(w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

// The window that comes forward when `root` is activated: itself, or, while
// it is disabled (a modal window of its own is open), the topmost shown and
// enabled window it owns.
HWND activatedInPlaceOfLocked(HWND root) {
  if (enabledThroughoutLocked(root)) return root;
  for (HWND hwnd : state().topLevel) {
    const Window* w = findLocked(hwnd);
    if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && ownsLocked(root, hwnd)) return hwnd;
  }
  return root;
}

}  // namespace
}  // namespace platform::wm

using namespace platform::wm;

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Snapshot before = snapshot(hwnd);
  if (!before.valid) return FALSE;
  bool wasDisabled = before.style & WS_DISABLED;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    updateStyle(hwnd, 0, WS_DISABLED);
  } else {
    updateStyle(hwnd, WS_DISABLED, 0);
    deactivate(hwnd, before);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Snapshot s = snapshot(hwnd);
  return s.valid && !(s.style & WS_DISABLED);
}

BOOL ShowWindow(HWND hwnd, int command) {
  if (isForeignWindow(hwnd)) return askOwner(RemoteOp::ShowWindow, hwnd, command).value_or(0) ? TRUE : FALSE;
  Snapshot before = snapshot(hwnd);
  if (!before.valid) return FALSE;
  const bool wasVisible = before.style & WS_VISIBLE;
  const bool wasMinimized = before.style & WS_MINIMIZE;
  const bool wasMaximized = before.style & WS_MAXIMIZE;
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
    updateStyle(hwnd, 0, WS_VISIBLE);
    deactivate(hwnd, before);
    return TRUE;
  }
  if (!wasVisible) {
    SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    updateStyle(hwnd, WS_VISIBLE, 0);
  }
  RECT& r = before.rect;
  switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      updateStyle(hwnd, WS_MINIMIZE, WS_MAXIMIZE);
      deactivate(hwnd, before);
      if (!wasMinimized) SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      return wasVisible;
    case SW_SHOWMAXIMIZED:
      updateStyle(hwnd, WS_MAXIMIZE, WS_MINIMIZE);
      if (!wasMaximized) SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      updateStyle(hwnd, 0, WS_MINIMIZE | WS_MAXIMIZE);
      if (wasMinimized || wasMaximized) {
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
      }
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      return wasVisible;
    default:
      break;
  }
  if (before.topLevel) SetForegroundWindow(hwnd);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(state().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return FALSE;
  for (; w; w = findLocked(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  if (isForeignWindow(hwnd)) return askOwner(RemoteOp::IsIconic, hwnd).value_or(0) ? TRUE : FALSE;
  return (snapshot(hwnd).style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) { return (snapshot(hwnd).style & WS_MAXIMIZE) ? TRUE : FALSE; }

HWND SetFocus(HWND hwnd) {
  auto queue = currentQueue();
  HWND previous = queue->focus;
  if (hwnd) {
    Snapshot s = snapshot(hwnd);
    if (!s.valid) return nullptr;
    if (s.threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (hwnd == previous) return previous;
    std::lock_guard lock(state().mutex);
    // Keys given to a window the user cannot use would reach nothing.
    if (!enabledThroughoutLocked(hwnd)) return nullptr;
    HWND root = rootLocked(hwnd);
    queue->active = root;
    state().foreground = root;
    if (root != hwnd) findLocked(root)->lastFocus = hwnd;
  }
  queue->focus = hwnd;
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && queue->focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND platform::lastFocusWithin(HWND hwnd) {
  std::lock_guard lock(state().mutex);
  const Window* root = findLocked(rootLocked(hwnd));
  return root && isDescendantLocked(hwnd, root->lastFocus) ? root->lastFocus : nullptr;
}

HWND GetFocus() {
  HWND focus = currentQueue()->focus;
  return IsWindow(focus) ? focus : nullptr;
}

// The activated window comes to the top of the z-order (its owned windows
// still above it). The focus is its thread's own: from another thread, that
// thread is asked to take it (kActivateRequest).
BOOL SetForegroundWindow(HWND hwnd) {
  if (isForeignWindow(hwnd)) return askOwner(RemoteOp::SetForeground, hwnd).value_or(0) ? TRUE : FALSE;
  HWND root = nullptr;
  DWORD threadId = 0;
  bool valid = withWindow(hwnd, false, [&](Window&) {
    root = activatedInPlaceOfLocked(rootLocked(hwnd));
    state().foreground = root;
    restack(state().topLevel, root, HWND_TOP);
    threadId = findLocked(root)->threadId;
    return true;
  });
  if (!valid) return FALSE;
  if (threadId != GetCurrentThreadId()) return PostMessageW(root, kActivateRequest, 0, 0);
  auto queue = currentQueue();
  queue->active = root;
  if (!focusWithin(root, *queue)) SetFocus(root);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard lock(state().mutex);
  return findLocked(state().foreground) ? state().foreground : nullptr;
}

HWND GetActiveWindow() {
  HWND active = currentQueue()->active;
  return IsWindow(active) ? active : nullptr;
}

// The mouse capture belongs to the thread that set it; whoever loses it
// hears WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd) {
  auto queue = currentQueue();
  HWND previous = GetCapture();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return previous;
  }
  queue->capture = hwnd;
  if (previous && previous != hwnd) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = GetCapture();
  currentQueue()->capture = nullptr;
  if (previous) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

platform::ThreadInput platform::threadInput(DWORD threadId) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(state().mutex);
    queue = queueOfLocked(threadId);
  }
  if (!queue) return {};
  auto live = [](HWND hwnd) { return IsWindow(hwnd) ? hwnd : nullptr; };
  return {live(queue->focus), live(queue->active), live(queue->capture)};
}

HWND GetCapture() {
  HWND capture = currentQueue()->capture;
  return IsWindow(capture) ? capture : nullptr;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  bool moved = false;
  bool sized = false;
  bool topLevel = false;
  RECT r{};
  bool valid = withWindow(hwnd, false, [&](Window& w) {
    topLevel = !w.parent;
    r = w.rect;
    if (!(flags & SWP_NOMOVE)) {
      moved = r.left != x || r.top != y;
      r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
      sized = (r.right - r.left) != width || (r.bottom - r.top) != height;
      r.right = r.left + width;
      r.bottom = r.top + height;
    }
    w.rect = r;
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
      if (auto* siblings = siblingsLocked(w)) restack(*siblings, hwnd, insertAfter);
    }
    if (flags & SWP_SHOWWINDOW) w.style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w.style &= ~WS_VISIBLE;
    return true;
  });
  if (!valid) return FALSE;
  // Asked without waiting on the window's thread, the window hears its move
  // and size posted: a handler there may open a modal box, which the caller
  // (the thread the user's input comes through) must not wait for.
  auto tell = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (flags & SWP_ASYNCWINDOWPOS)
      PostMessageW(hwnd, message, wParam, lParam);
    else
      SendMessageW(hwnd, message, wParam, lParam);
  };
  if (moved) tell(WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (sized) tell(WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
  if (topLevel && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && IsWindowVisible(hwnd)) {
    SetForegroundWindow(hwnd);
  }
  return TRUE;
}

platform::ZOrder platform::zOrder() {
  std::lock_guard lock(state().mutex);
  return {state().topLevel, state().placements};
}

void platform::followScreenStacking(const ZOrder& screen) {
  std::lock_guard lock(state().mutex);
  std::vector<HWND>& order = state().topLevel;
  // A window the program placed after the order the screen last had (or
  // made: a handle given again) is no longer where the screen saw it.
  auto placedBefore = [&](HWND hwnd) {
    const Window* w = std::find(order.begin(), order.end(), hwnd) != order.end() ? findLocked(hwnd) : nullptr;
    return w && w->placed <= screen.placements;
  };
  std::vector<HWND> seen;
  for (HWND hwnd : screen.topFirst)
    if (placedBefore(hwnd) && std::find(seen.begin(), seen.end(), hwnd) == seen.end()) seen.push_back(hwnd);
  // The screen read its order before the program's latest changes: only the
  // places the windows it saw, and the program left in place since, hold
  // now are dealt among them, in the screen's order. Any other window (one
  // opened or shown since, or one brought forward) keeps its place, so none
  // goes under windows it was put above; `seen` holds each window of `order`
  // at most once, so every place seen takes one of them.
  auto next = seen.begin();
  for (HWND& place : order)
    if (std::find(seen.begin(), seen.end(), place) != seen.end()) place = *next++;
  keepOwnedAboveLocked(order);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  return withWindow(hwnd, FALSE, [&](Window& w) {
    POINT origin = screenOriginLocked(hwnd);
    *rect = {origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
    return TRUE;
  });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  Snapshot s = snapshot(hwnd);
  if (!s.valid) return FALSE;
  *rect = {0, 0, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top};
  return TRUE;
}

BOOL GetWindowInfo(HWND hwnd, PWINDOWINFO info) {
  if (!info) return FALSE;
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  const bool active = GetForegroundWindow() == hwnd;
  return withWindow(hwnd, FALSE, [&](Window& w) {
    *info = {sizeof(WINDOWINFO),  r,     r, w.style, w.exStyle, active ? WS_ACTIVECAPTION : 0, 0, 0,
             w.windowClass->atom, 0x0400};
    return TRUE;
  });
}

namespace {
BOOL mapPoint(HWND hwnd, LPPOINT point, int direction) {
  if (!point) return FALSE;
  return withWindow(hwnd, FALSE, [&](Window&) {
    POINT origin = screenOriginLocked(hwnd);
    point->x += direction * origin.x;
    point->y += direction * origin.y;
    return TRUE;
  });
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT point) { return mapPoint(hwnd, point, +1); }
BOOL ScreenToClient(HWND hwnd, LPPOINT point) { return mapPoint(hwnd, point, -1); }

namespace {
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The first of `candidates` (in z-order) whose rectangle holds `point`, in
// the coordinates of their parent's client area, and that `flags` accept.
HWND hitLocked(const std::vector<HWND>& candidates, POINT point, UINT flags) {
  for (HWND hwnd : candidates) {
    Window* w = findLocked(hwnd);
    if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
    if (contains(w->rect, point)) return hwnd;
  }
  return nullptr;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
  std::lock_guard lock(state().mutex);
  HWND found = hitLocked(state().topLevel, point, CWP_SKIPINVISIBLE);
  for (HWND inner = found; inner;) {
    Window* w = findLocked(inner);
    point.x -= w->rect.left;
    point.y -= w->rect.top;
    inner = hitLocked(w->children, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
    if (inner) found = inner;
  }
  return found;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  return withWindow(parent, HWND{nullptr}, [&](Window& w) -> HWND {
    const RECT client{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    if (!contains(client, point)) return nullptr;
    HWND child = hitLocked(w.children, point, flags);
    return child ? child : parent;
  });
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto setText = [&](LPCWSTR text) {
    std::lock_guard lock(state().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return FALSE;
    w->text = text ? text : L"";
    return TRUE;
  };
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (create && create->lpszName) setText(create->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      return setText(reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return static_cast<LRESULT>(copyToBuffer(platform::windowText(hwnd), reinterpret_cast<LPWSTR>(lParam), wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(platform::windowText(hwnd).size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN: {
      constexpr LPARAM kAltDown = LPARAM{1} << 29;
      if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & kAltDown)) {
        SendMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    }
    default:
      return 0;
  }
}
