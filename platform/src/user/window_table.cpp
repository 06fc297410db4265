// The window table: classes, creation and destruction, fields, relations and
// the objects the UI layer attaches to a window.
#include "look_changes.h"
#include "state.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <type_traits>
#include <utility>

namespace platform::wm {

// Built on first call and never deleted, so no destructor of the table runs at exit.
State& state() {
  static State& s = *new State;  // outlives every thread's queue
  return s;
}

// Class names are stored under their upper-case form, which makes lookup case-insensitive:
// "Button" and "BUTTON" share one key.
std::wstring upperCase(std::wstring_view text) {
  std::wstring upper(text);
  for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  return upper;
}

// Copies at most capacity - 1 characters and always terminates, returning the count without the
// terminator. For "hello" with capacity 4 it writes "hel" and a nul at index 3, then returns 3. A
// null buffer or zero capacity returns 0 and writes nothing.
std::size_t copyToBuffer(std::wstring_view text, LPWSTR buffer, std::size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  std::size_t count = std::min(text.size(), capacity - 1);
  text.copy(buffer, count);
  buffer[count] = L'\0';
  return count;
}

// Called with state().mutex held. Returns null for a null handle, an unknown handle or one already
// erased.
Window* findLocked(HWND hwnd) {
  auto& windows = state().windows;
  auto it = windows.find(handleValue(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

// Walks up parent links only, not owner links. It is true only for strict descendants: a window is
// not its own descendant, and a null or unknown hwnd gives false.
bool isDescendantLocked(HWND ancestor, HWND hwnd) {
  for (Window* w = findLocked(hwnd); w && w->parent; w = findLocked(w->parent)) {
    if (w->parent == ancestor) return true;
  }
  return false;
}

// A top-level window is its own root; an unknown handle gives nullptr.
HWND rootLocked(HWND hwnd) {
  Window* w = findLocked(hwnd);
  while (w && w->parent) w = findLocked(w->parent);
  return w ? w->handle : nullptr;
}

// A top-level window's siblings are the z-order list, front first, and a child's are its parent's
// children in creation order. Returns null when the parent is no longer in the table.
std::vector<HWND>* siblingsLocked(const Window& w) {
  if (!w.parent) return &state().topLevel;
  Window* parent = findLocked(w.parent);
  return parent ? &parent->children : nullptr;
}

// The proc is read under the lock but called after the lock is released, so the handler can call
// back into the table without blocking on the non-recursive mutex. An unknown window yields 0 and
// runs nothing.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(state().mutex);
    if (Window* w = findLocked(hwnd)) proc = w->proc;
  }
  return proc ? runWindowProc(proc, hwnd, message, wParam, lParam) : 0;
}

// The UnderWay guard covers only the handler call itself; noteMessageHandled is told after it
// returns, whatever the handler returned.
LRESULT runWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  {
    const UnderWay running(currentQueue()->handlersRunning);
    result = proc(hwnd, message, wParam, lParam);
  }
  noteMessageHandled(hwnd, message);
  return result;
}

namespace {

// As in Win32, a pointer value below 0x10000 is a class atom, not a string.
bool isAtom(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// An atom is found by a linear scan over the registered classes, and a name by its upper-case key.
// A null name finds nothing.
std::shared_ptr<const WindowClass> findClassLocked(LPCWSTR name) {
  auto& classes = state().classes;
  if (!name) return nullptr;
  if (isAtom(name)) {
    auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    for (auto& [key, cls] : classes) {
      if (cls->atom == atom) return cls;
    }
    return nullptr;
  }
  auto it = classes.find(upperCase(name));
  return it == classes.end() ? nullptr : it->second;
}

bool isChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

// Does nothing when the parent has already left the table, because siblingsLocked then returns
// null.
void unlinkLocked(const Window& w) {
  if (auto* siblings = siblingsLocked(w)) std::erase(*siblings, w.handle);
}

// A handle is a positive 31-bit value, so that it survives the programs'
// "%d" text and either extension to 64 bits: a tag of the process in bits
// 20..30 and a serial in bits 0..19. Serials are handed out in turn; only
// after a million windows does one come back, and never while in use.
constexpr std::uint32_t kSerialBits = 20;
// The highest serial that fits in 20 bits, 1048575.
constexpr std::uint32_t kLastSerial = (1u << kSerialBits) - 1;
// Under tag 0 (a process that holds no tag) serials start past 0xFFFF, so
// that no handle is HWND_BOTTOM (1) or HWND_BROADCAST (0xFFFF).
constexpr std::uint32_t kFirstUntaggedSerial = 0x10000;

// A handle is the tag shifted past the serial bits, combined with the serial: tag 2 with serial 7
// gives 0x200007. The request fails once the table holds as many windows as there are serials
// (kLastSerial - first + 1); below that count, the loop reaches a free serial.
HWND allocateHandleLocked() {
  auto& s = state();
  const std::uint32_t tag = platform::windowHandleTag();
  const std::uint32_t first = tag == 0 ? kFirstUntaggedSerial : 1;
  if (s.windows.size() > kLastSerial - first) return nullptr;
  for (;;) {
    // max raises a nextSerial that sits below the range: under tag 0, a nextSerial of 5 becomes
    // 0x10000.
    const std::uint32_t serial = std::max(s.nextSerial, first);
    // After kLastSerial the counter wraps to first. Serials still in use are passed over by the
    // contains check below.
    s.nextSerial = serial == kLastSerial ? first : serial + 1;
    auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(tag << kSerialBits | serial));
    if (!s.windows.contains(handleValue(hwnd))) return hwnd;
  }
}

// Removes a window from the table; its objects are released by the caller,
// outside the lock.
std::unique_ptr<Window> eraseLocked(HWND hwnd) {
  auto& s = state();
  auto it = s.windows.find(handleValue(hwnd));
  if (it == s.windows.end()) return nullptr;
  std::unique_ptr<Window> gone = std::move(it->second);
  // Unlinked before the erase, while the parent can still be looked up through gone->parent.
  unlinkLocked(*gone);
  s.windows.erase(it);
  // Windows it owned lose the owner link, so a later window that gets the same handle back is
  // never taken for their owner.
  for (auto& [value, other] : s.windows) {
    if (other->owner == hwnd) other->owner = nullptr;
  }
  if (s.foreground == hwnd) s.foreground = nullptr;
  return gone;
}

// The order is: mark and hide the window under the lock, send WM_DESTROY to it, destroy its
// children depth-first, send it WM_NCDESTROY, then erase it. A parent therefore hears WM_DESTROY
// before its children and WM_NCDESTROY after them.
void destroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(state().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return;
    // destroying makes a DestroyWindow call from one of its own handlers return TRUE at once
    // instead of starting again.
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
  }
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard lock(state().mutex);
    // The children are copied only after WM_DESTROY, so the copy reflects any children its handler
    // created or destroyed. Iterating a copy lets the recursion change the list.
    if (Window* w = findLocked(hwnd)) children = w->children;
  }
  for (HWND child : children) destroyTree(child);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  std::unique_ptr<Window> gone;
  DWORD threadId = 0;
  {
    std::lock_guard lock(state().mutex);
    gone = eraseLocked(hwnd);
    if (gone) threadId = gone->threadId;
    const auto& modalStack = currentQueue()->modalStack;
    // A window on this thread's modal stack with an end value set keeps that value in
    // endsOfDestroyed, under its handle value, so the value can still be read after the Window is
    // freed.
    if (gone && gone->modalEnd && std::find(modalStack.begin(), modalStack.end(), hwnd) != modalStack.end()) {
      state().endsOfDestroyed[handleValue(hwnd)] = *gone->modalEnd;
    }
  }
  if (gone) purgeQueuedFor(hwnd, threadId);
}

// Moves focus and activation off a window that is going away.
void releaseFocusAndActivation(HWND hwnd, Queue& queue) {
  // Called while the window is still in the table, so its owner can be read. Focus and capture are
  // cleared when they sit on the window or any descendant. Activation and the foreground pass to
  // its owner, or to null when it has none.
  std::lock_guard lock(state().mutex);
  Window* w = findLocked(hwnd);
  if (queue.focus == hwnd || isDescendantLocked(hwnd, queue.focus)) queue.focus = nullptr;
  if (queue.active == hwnd) queue.active = w ? w->owner : nullptr;
  if (queue.capture == hwnd || isDescendantLocked(hwnd, queue.capture)) queue.capture = nullptr;
  if (state().foreground == hwnd) state().foreground = w ? w->owner : nullptr;
}

}  // namespace
}  // namespace platform::wm

using namespace platform::wm;

namespace {

// Rejects a missing proc, a name that is null, an atom or empty, and a negative cbWndExtra, all
// with ERROR_INVALID_PARAMETER.
ATOM registerClass(const WNDCLASSW* wc, bool control) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || isAtom(wc->lpszClassName) || !*wc->lpszClassName ||
      wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::wstring key = upperCase(wc->lpszClassName);
  // Duplicates are detected case-insensitively, so "Edit" after "EDIT" fails.
  if (s.classes.contains(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->atom = s.nextAtom++;
  cls->info = *wc;
  // The stored copy points at its own name string instead of the caller's. The menu name is
  // cleared rather than kept as a pointer into the caller's memory.
  cls->info.lpszClassName = cls->name.c_str();
  cls->info.lpszMenuName = nullptr;
  cls->control = control;
  s.classes.emplace(key, cls);
  return cls->atom;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) { return registerClass(wc, false); }

namespace platform::wm {

ATOM registerControlClass(const WNDCLASSW& wc) { return registerClass(&wc, true); }

}  // namespace platform::wm

// The class is found by name or by atom. Removal fails while any window still uses it.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto cls = findClassLocked(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [value, w] : s.windows) {
    if (w->windowClass == cls) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  // Erasing by the class's stored name also works when the caller passed an atom.
  s.classes.erase(upperCase(cls->name));
  return TRUE;
}

// Values come from the copy of WNDCLASSW made at registration. An unknown index returns 0 with
// ERROR_INVALID_INDEX, which a caller can only tell apart from a stored 0 through the last error;
// an unknown window also returns 0.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  return withWindow(hwnd, ULONG_PTR{0}, [&](Window& w) -> ULONG_PTR {
    const WNDCLASSW& info = w.windowClass->info;
    switch (index) {
      case GCL_STYLE:
        return info.style;
      case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
      case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(info.cbWndExtra);
      case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(info.hInstance);
      case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(info.hIcon);
      case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(info.hCursor);
      case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(info.hbrBackground);
      case GCW_ATOM:
        return w.windowClass->atom;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  });
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<int>(copyToBuffer(platform::windowClassName(hwnd), buffer, static_cast<std::size_t>(maxCount)));
}

// The window is entered in the table under the lock, then hears WM_NCCREATE, WM_CREATE, WM_SIZE
// and WM_MOVE with the lock released. After that it is shown if WS_VISIBLE was asked for, and a
// top-level window is announced.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  auto queue = currentQueue();
  // CW_USEDEFAULT becomes 0 only in the stored rectangle; the CREATESTRUCTW below passes on the
  // raw arguments.
  auto usedOrZero = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
  HWND hwnd = nullptr;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto cls = findClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parentWindow = parent ? findLocked(parent) : nullptr;
    // A child style needs an existing parent, and a parent handle, when one is given, must exist
    // for either kind of window.
    if ((parent && !parentWindow) || (isChildStyle(style) && !parentWindow)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    hwnd = allocateHandleLocked();
    if (!hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->handle = hwnd;
    w->threadId = GetCurrentThreadId();
    w->windowClass = cls;
    w->proc = cls->info.lpfnWndProc;
    w->style = style & ~WS_VISIBLE;  // shown below, once created
    w->exStyle = exStyle;
    w->instance = instance;
    // The class's extra bytes start zeroed, sized by cbWndExtra.
    w->extra.assign(static_cast<std::size_t>(cls->info.cbWndExtra), 0);
    // For x = 10, y = 20, width = CW_USEDEFAULT and height = 50, the rect is {10, 20, 10, 70}.
    w->rect = {usedOrZero(x), usedOrZero(y), usedOrZero(x) + usedOrZero(width), usedOrZero(y) + usedOrZero(height)};
    if (isChildStyle(style)) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menuOrId);
      parentWindow->children.push_back(hwnd);  // creation order is tab order
    } else {
      // The owner is the root of the given parent, so passing a child as parent makes its
      // top-level window the owner.
      w->owner = parent ? rootLocked(parent) : nullptr;
      // A new top-level window goes to the front and gets a fresh placement stamp, so
      // followScreenStacking leaves it where it is rather than moving it to an order the screen
      // read earlier.
      w->placed = ++s.placements;
      s.topLevel.insert(s.topLevel.begin(), hwnd);
    }
    s.windows.emplace(handleValue(hwnd), std::move(w));
    if (!isChildStyle(style)) serveRemoteRequests();
  }

  CREATESTRUCTW create{.lpCreateParams = param,
                       .hInstance = instance,
                       .hMenu = menuOrId,
                       .hwndParent = parent,
                       .cy = height,
                       .cx = width,
                       .y = y,
                       .x = x,
                       .style = static_cast<LONG>(style),
                       .lpszName = windowName,
                       .lpszClass = className,
                       .dwExStyle = exStyle};
  // WM_NCCREATE returning 0, or WM_CREATE returning -1, destroys the window and fails with
  // ERROR_INVALID_PARAMETER.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;  // it destroyed itself while being created
  RECT r{};
  // The first WM_SIZE carries the client size and the first WM_MOVE the screen position, both
  // taken from the stored rectangle.
  GetClientRect(hwnd, &r);
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
  GetWindowRect(hwnd, &r);
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  // The WS_VISIBLE removed above is applied now through ShowWindow, so WM_SHOWWINDOW comes after
  // WM_CREATE.
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (!isChildStyle(style) && IsWindow(hwnd)) {
    raiseEvent(platform::WindowEvent::TopLevelCreated, hwnd);
    endSessionOfNewWindow(hwnd);
  }
  // Any of the handlers above may have destroyed the window, in which case the call returns
  // nullptr.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool topLevel = false;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Window* w = findLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Only the thread that created the window may destroy it.
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;
    topLevel = !w->parent;
    // Only owned windows of the same thread are collected. An owned window on another thread
    // survives and only loses its owner link in eraseLocked.
    for (HWND other : s.topLevel) {
      Window* o = findLocked(other);
      if (o->owner == hwnd && o->threadId == w->threadId) owned.push_back(other);
    }
  }
  // Owned windows go first, each with its own owned windows, before this window hears anything.
  for (HWND o : owned) DestroyWindow(o);
  if (topLevel) raiseEvent(platform::WindowEvent::TopLevelDestroyed, hwnd);
  // Focus, capture and activation move off the window before any WM_DESTROY, so no handler sees
  // them resting on a dying window.
  releaseFocusAndActivation(hwnd, *currentQueue());
  destroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // A foreign handle is put to its owning side, and no answer counts as FALSE.
  if (isForeignWindow(hwnd)) return askOwner(RemoteOp::IsWindow, hwnd).value_or(0) ? TRUE : FALSE;
  std::lock_guard lock(state().mutex);
  return findLocked(hwnd) ? TRUE : FALSE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Calls the proc directly, not through runWindowProc, so noteMessageHandled is not told.
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

namespace {

HWND remoteHandle(std::optional<LONG_PTR> value) {
  // A missing answer becomes a null handle.
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.value_or(0)));
}

// Whether `size` bytes at `index` lie within the class's extra window bytes.
bool extraInRange(const Window& w, int index, std::size_t size) {
  // With 8 extra bytes, an 8-byte value at index 0 fits, while one at index 4 would end at 12 and
  // is rejected. Negative indexes never fit, so an unknown negative index fails here.
  return index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
}

// Reads or writes (when `value` is given) one field, `T` wide; returns the
// previous value.
template <class T>
T accessField(HWND hwnd, int index, const T* value) {
  // An unknown window returns 0 and writes nothing.
  return withWindow(hwnd, T{0}, [&](Window& w) -> T {
    auto exchange = [&](auto& field) -> T {
      using Field = std::remove_reference_t<decltype(field)>;
      T previous;
      // Pointer fields such as proc and instance pass through LONG_PTR both ways.
      if constexpr (std::is_pointer_v<Field>) {
        previous = static_cast<T>(reinterpret_cast<LONG_PTR>(field));
        if (value) field = reinterpret_cast<Field>(static_cast<LONG_PTR>(*value));
      } else {
        previous = static_cast<T>(field);
        if (value) field = static_cast<Field>(*value);
      }
      return previous;
    };
    switch (index) {
      case GWLP_WNDPROC:
        return exchange(w.proc);
      case GWLP_HINSTANCE:
        return exchange(w.instance);
      case GWLP_HWNDPARENT:  // a child's parent does not change
        return w.parent ? static_cast<T>(reinterpret_cast<LONG_PTR>(w.parent)) : exchange(w.owner);
      case GWLP_ID:
        return exchange(w.id);
      case GWL_STYLE:
        return exchange(w.style);
      case GWL_EXSTYLE:
        return exchange(w.exStyle);
      case GWLP_USERDATA:
        return exchange(w.userData);
      default: {
        if (!extraInRange(w, index, sizeof(T))) {
          SetLastError(ERROR_INVALID_INDEX);
          return T{0};
        }
        T previous;
        // memcpy allows any byte offset, aligned or not, and moves exactly sizeof(T) bytes:
        // SetWindowLongW at index 4 writes 4 bytes.
        std::memcpy(&previous, w.extra.data() + index, sizeof previous);
        if (value) std::memcpy(w.extra.data() + index, value, sizeof *value);
        return previous;
      }
    }
  });
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return accessField<LONG_PTR>(hwnd, index, nullptr); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return accessField<LONG_PTR>(hwnd, index, &value); }
LONG GetWindowLongW(HWND hwnd, int index) { return accessField<LONG>(hwnd, index, nullptr); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) { return accessField<LONG>(hwnd, index, &value); }

int GetDlgCtrlID(HWND hwnd) {
  // A top-level window reports 0, whatever id it holds.
  return withWindow(hwnd, 0, [](Window& w) { return w.parent ? static_cast<int>(w.id) : 0; });
}

// Only direct children are searched, in creation order, and the first with a matching id wins.
// When none matches, the call returns null with ERROR_INVALID_WINDOW_HANDLE.
HWND GetDlgItem(HWND parent, int id) {
  if (isForeignWindow(parent)) return remoteHandle(askOwner(RemoteOp::GetDlgItem, parent, id));
  return withWindow(parent, HWND{nullptr}, [&](Window& w) -> HWND {
    for (HWND child : w.children) {
      if (findLocked(child)->id == id) return child;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  });
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (isForeignWindow(hwnd)) return static_cast<DWORD>(askOwner(RemoteOp::ThreadId, hwnd, 0, processId).value_or(0));
  return withWindow(hwnd, DWORD{0}, [&](Window& w) {
    // A local window always belongs to the current process.
    if (processId) *processId = GetCurrentProcessId();
    return w.threadId;
  });
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through WM_SETTEXT, so a replaced proc sees it before DefWindowProcW stores it.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // The buffer is emptied first, so the caller finds an empty string whenever the call fails.
  buffer[0] = L'\0';
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND parent, int id, LPCWSTR text) {
  HWND item = GetDlgItem(parent, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND parent, int id, LPWSTR buffer, int maxCount) {
  // Here too the buffer is emptied first, so a missing item leaves an empty string.
  if (buffer && maxCount > 0) buffer[0] = L'\0';
  HWND item = GetDlgItem(parent, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, maxCount)) : 0;
}

LRESULT SendDlgItemMessageW(HWND parent, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(parent, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// A child gives its parent and a popup its owner. An overlapped top-level window gives null even
// when it has an owner.
HWND GetParent(HWND hwnd) {
  if (isForeignWindow(hwnd)) return remoteHandle(askOwner(RemoteOp::GetParent, hwnd));
  return withWindow(hwnd, HWND{nullptr}, [](Window& w) -> HWND {
    if (w.style & WS_CHILD) return w.parent;
    return (w.style & WS_POPUP) ? w.owner : nullptr;
  });
}

HWND GetWindow(HWND hwnd, UINT relation) {
  return withWindow(hwnd, HWND{nullptr}, [&](Window& w) -> HWND {
    if (relation == GW_OWNER) return w.owner;
    // The first child in creation order.
    if (relation == GW_CHILD) return w.children.empty() ? nullptr : w.children.front();
    const auto* siblings = siblingsLocked(w);
    if (!siblings || siblings->empty()) return nullptr;
    // at is end() if the window is missing from its sibling list; NEXT and PREV then return null.
    // For top-level windows, FIRST is the front of the z-order.
    auto at = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (relation) {
      case GW_HWNDFIRST:
        return siblings->front();
      case GW_HWNDLAST:
        return siblings->back();
      case GW_HWNDNEXT:
        return (at == siblings->end() || at + 1 == siblings->end()) ? nullptr : *(at + 1);
      case GW_HWNDPREV:
        return (at == siblings->begin() || at == siblings->end()) ? nullptr : *(at - 1);
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
  });
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  return withWindow(hwnd, HWND{nullptr}, [&](Window& w) -> HWND {
    switch (flags) {
      case GA_PARENT:
        return w.parent;
      case GA_ROOT:
        return rootLocked(hwnd);
      case GA_ROOTOWNER: {
        HWND root = rootLocked(hwnd);
        // From the root, the chain follows owners up to the first window with no owner.
        for (Window* r = findLocked(root); r && r->owner; r = findLocked(r->owner)) root = r->owner;
        return root;
      }
      default:
        return nullptr;
    }
  });
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard lock(state().mutex);
  // True for descendants at any depth, never for the parent itself.
  return isDescendantLocked(parent, hwnd) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Iterates a copy, so callbacks may create or destroy windows; windows destroyed meanwhile are
  // skipped by the IsWindow check. A callback returning FALSE stops the walk, and the call returns
  // FALSE.
  for (HWND hwnd : platform::topLevelWindows()) {
    if (IsWindow(hwnd) && !callback(hwnd, lParam)) return FALSE;
  }
  return TRUE;
}

namespace platform {

void setWindowObject(HWND hwnd, void* object) {
  withWindow(hwnd, false, [&](Window& w) {
    // The pointer is only stored; the table neither owns nor frees it.
    w.object = object;
    return true;
  });
}

void* windowObject(HWND hwnd) {
  return withWindow(hwnd, static_cast<void*>(nullptr), [](Window& w) { return w.object; });
}

void setWindowState(HWND hwnd, std::shared_ptr<void> newState) {
  std::shared_ptr<void> previous;  // released outside the lock
  withWindow(hwnd, false, [&](Window& w) {
    // The old state leaves the table here but stays alive in previous until this function returns.
    previous = std::exchange(w.state, std::move(newState));
    return true;
  });
}

std::shared_ptr<void> windowState(HWND hwnd) {
  return withWindow(hwnd, std::shared_ptr<void>{}, [](Window& w) { return w.state; });
}

std::vector<HWND> childWindows(HWND parent) {
  // Returns a copy of the child list, in creation order.
  return withWindow(parent, std::vector<HWND>{}, [](Window& w) { return w.children; });
}

std::vector<HWND> topLevelWindows() {
  std::lock_guard lock(state().mutex);
  // Returns a copy of the z-order, front first.
  return state().topLevel;
}

std::wstring windowClassName(HWND hwnd) {
  return withWindow(hwnd, std::wstring{}, [](Window& w) { return w.windowClass->name; });
}

std::wstring windowText(HWND hwnd) {
  return withWindow(hwnd, std::wstring{}, [](Window& w) { return w.text; });
}

}  // namespace platform

namespace platform::wm {

// Windows of a thread that ends go with it, silently: nobody is left to
// handle their messages.
void eraseWindowsOfThread(DWORD threadId) {
  // Its top-level windows are told of as destroyed ones are, so that what
  // shows them (the screen) lets them go.
  std::vector<HWND> topLevel;
  {
    // Top-level windows are gathered first and announced with the lock released, before any window
    // of the thread is erased.
    std::lock_guard lock(state().mutex);
    for (HWND h : state().topLevel) {
      const Window* w = findLocked(h);
      if (w && w->threadId == threadId) topLevel.push_back(h);
    }
  }
  for (HWND h : topLevel) raiseEvent(platform::WindowEvent::TopLevelDestroyed, h);
  // The erased Windows are held here and freed when the function returns, after the lock is
  // released.
  std::vector<std::unique_ptr<Window>> gone;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<HWND> handles;
    for (auto& [value, w] : s.windows) {
      if (w->threadId == threadId) handles.push_back(w->handle);
    }
    // No WM_DESTROY or WM_NCDESTROY is sent; each window leaves the table through eraseLocked
    // alone.
    for (HWND h : handles) gone.push_back(eraseLocked(h));
  }
}

}  // namespace platform::wm
