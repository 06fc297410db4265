// The scripted user: clicks, keys, choices and answers through the controls'
// own messages and the message queue, and hooks on windows that open.
#include "ui_internal.h"

#include <win/menus.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <set>

namespace platform::ui {
namespace {

using detail::withoutMnemonics;

bool onOwnThread(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

}  // namespace

// A null window, or one on this thread, is settled by pumping this thread's own queue until idle,
// because that is where the posted messages wait.
void detail::settle(HWND hwnd) {
  if (!hwnd || onOwnThread(hwnd)) {
    pumpUntilIdle();
    return;
  }
  // The other thread may end the window's loop and move on, never to be
  // idle again: the window going away settles it too. Meanwhile this thread
  // serves its own windows, which the other may be sending to (an owner
  // enabled again).
  const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  // The 10-second deadline bounds the wait on a thread that stays busy; settle returns nothing, so
  // a caller sees the same outcome whether the thread went idle, the window went away or time ran
  // out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Pumping comes before each 5 ms wait, so this thread's windows are served at least once even
  // when the other thread is already idle.
  do {
    pumpUntilIdle();
  } while (IsWindow(hwnd) && !waitIdle(thread, std::chrono::milliseconds(5)) &&
           std::chrono::steady_clock::now() < deadline);
}

namespace {

using detail::settle;

// The user can reach a window when it and every window it sits in are shown
// and enabled.
bool reachable(HWND hwnd) {
  // A null or destroyed handle, such as a findControl that found nothing, is refused here.
  if (!IsWindow(hwnd)) return false;
  // containerOf is null for a top-level window, so the walk stops there and never reaches the
  // owner: a dialog stays reachable while its owner is disabled by it.
  for (HWND h = hwnd; h; h = detail::containerOf(h)) {
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) return false;
  }
  return true;
}

// Depth-first: each child is tested before its own children and before its later siblings, so when
// two controls share an id or caption, the first in that order wins.
HWND findDescendant(HWND window, const std::function<bool(HWND)>& test) {
  for (HWND child : childWindows(window)) {
    if (test(child)) return child;
    if (HWND found = findDescendant(child, test)) return found;
  }
  return nullptr;
}

// A virtual key and whether Shift must be held to type the character.
struct Key {
  int vk = 0;
  bool shift = false;
};

// The key of a character on a US layout; vk 0 when no key gives it.
Key keyFor(wchar_t c) {
  // A lower-case letter is its upper-case key code without Shift: 'c' gives 'C'.
  if (c >= L'a' && c <= L'z') return {c - L'a' + 'A', false};
  if (c >= L'A' && c <= L'Z') return {static_cast<int>(c), true};
  if (c >= L'0' && c <= L'9') return {static_cast<int>(c), false};
  constexpr std::wstring_view kShiftedDigits = L")!@#$%^&*(";
  // The position in the string is the digit whose key gives the character: '@' is at 2, so it is
  // key '2' with Shift.
  if (auto at = kShiftedDigits.find(c); at != std::wstring_view::npos) return {static_cast<int>('0' + at), true};
  struct Punctuation {
    wchar_t plain, shifted;
    int vk;
  };
  constexpr Punctuation kPunctuation[] = {
      {L';', L':', VK_OEM_1},      {L'=', L'+', VK_OEM_PLUS}, {L',', L'<', VK_OEM_COMMA}, {L'-', L'_', VK_OEM_MINUS},
      {L'.', L'>', VK_OEM_PERIOD}, {L'/', L'?', VK_OEM_2},    {L'`', L'~', VK_OEM_3},     {L'[', L'{', VK_OEM_4},
      {L'\\', L'|', VK_OEM_5},     {L']', L'}', VK_OEM_6},    {L'\'', L'"', VK_OEM_7},    {L' ', 0, VK_SPACE},
      {L'\r', 0, VK_RETURN},       {L'\b', 0, VK_BACK},       {L'\t', 0, VK_TAB},         {0x1B, 0, VK_ESCAPE},
  };
  // The p.shifted test keeps a NUL character from matching the rows whose shifted slot is 0.
  for (const auto& p : kPunctuation) {
    if (c == p.plain) return {p.vk, false};
    if (p.shifted && c == p.shifted) return {p.vk, true};
  }
  // type posts a WM_CHAR for a character that no key gives.
  return {};
}

// Every modifier is set or cleared, so kNone releases all three.
void setModifiers(unsigned modifiers) {
  setKeyState(VK_SHIFT, modifiers & kShift);
  setKeyState(VK_CONTROL, modifiers & kControl);
  setKeyState(VK_MENU, modifiers & kAlt);
}

// Posts a key press (down, and up) to `target` and lets it be handled with
// the modifiers held.
void keyPress(HWND target, int vk, unsigned modifiers) {
  setModifiers(modifiers);
  setKeyState(vk, true);
  const bool alt = modifiers & kAlt;
  // The repeat count 1 is in bit 0, and bit 29 is set while Alt is held; the release adds bit 30
  // (the key was down) and bit 31 (it is being released).
  const LPARAM down = 1 | (alt ? LPARAM{1} << 29 : 0);
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  // With Alt held, the presses go as system keys, the messages that menu accelerators and Alt+F4
  // are handled from.
  PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), down);
  PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), up);
  // The key states are cleared only after settle, so handlers that read them while handling the
  // posted messages see the keys held.
  settle(target);
  setKeyState(vk, false);
  setModifiers(kNone);
}

}  // namespace

HWND findControl(HWND window, int id) {
  return findDescendant(window, [&](HWND h) { return GetDlgCtrlID(h) == id; });
}

HWND findControl(HWND window, std::wstring_view caption) {
  return findDescendant(window, [&](HWND h) {
    const std::wstring text = windowText(h);
    // Both the raw text and the text without mnemonic marks are compared, so a "&Yes" button is
    // found by "Yes" or by "&Yes".
    return text == caption || withoutMnemonics(text) == caption;
  });
}

// A push button, check box or radio button gets BM_CLICK. Any other control gets a left press and
// release at its client area's centre: a client area of 80 by 20 is pressed at (40, 10).
bool click(HWND control) {
  if (!reachable(control)) return false;
  if (windowClassName(control) == L"Button") {
    // SetFocus is used only on the window's own thread, because focus belongs to a thread.
    if (onOwnThread(control)) SetFocus(control);
    SendMessageW(control, BM_CLICK, 0, 0);
    settle(control);
    return true;
  }
  RECT r{};
  GetClientRect(control, &r);
  const POINT centre{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
  // The release is not sent when the press fails.
  return mouse(control, Mouse::Press, centre) && mouse(control, Mouse::Release, centre);
}

bool mouse(HWND control, Mouse action, POINT at, MouseButton button) {
  // When a pop-up of the control's thread holds the capture, the point is carried through the
  // screen into the pop-up's client area, and the pop-up gets the message instead.
  if (const HWND popup = detail::capturingPopup(control); popup && popup != control) {
    at = detail::shownInClient(popup, detail::shownOnScreen(control, at));
    control = popup;
  }
  if (!reachable(control)) return false;
  const bool left = button == MouseButton::Left;
  // A double press becomes WM_LBUTTONDBLCLK only for a window class with CS_DBLCLKS; otherwise,
  // and for the right button, it is a plain press.
  const bool doubleClick = left && action == Mouse::DoublePress && (GetClassLongPtrW(control, GCL_STYLE) & CS_DBLCLKS);
  constexpr WPARAM kLeftHeld = 1, kRightHeld = 2;  // MK_LBUTTON, MK_RBUTTON
  UINT message = 0;
  WPARAM held = left ? kLeftHeld : kRightHeld;
  switch (action) {
    case Mouse::Press:
    case Mouse::DoublePress:
      message = left ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_RBUTTONDOWN;
      break;
    case Mouse::Move:
      message = WM_MOUSEMOVE;
      break;
    case Mouse::Release:
      message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
      // A release reports no button held, the button having just been let go.
      held = 0;
      break;
  }
  PostMessageW(control, message, held, MAKELPARAM(at.x, at.y));
  settle(control);
  return true;
}

bool click(HWND window, int id) { return click(findControl(window, id)); }

// Every message is posted before a single settle. Each step lies on the straight line, with
// integer division: from (0,0) to (10,5) in 3 steps the moves go to (3,1), (6,3) and (10,5), and
// the last step lands on `to`.
bool drag(HWND window, POINT from, POINT to, int steps) {
  if (!reachable(window) || steps < 1) return false;
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  for (int i = 1; i <= steps; ++i) {
    const LONG x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  settle(window);
  return true;
}
bool click(HWND window, std::wstring_view caption) { return click(findControl(window, caption)); }

bool userChoose(HWND control, int index) {
  if (!reachable(control) || index < 0) return false;
  // The control answers its private message with nonzero when the item was chosen.
  const bool chosen = SendMessageW(control, PLATFORM_WM_USER_CHOOSE, static_cast<WPARAM>(index), 0) != 0;
  settle(control);
  return chosen;
}

bool type(HWND control, std::wstring_view text) {
  // This works only on the control's own thread, since GetFocus and SetFocus act on the calling
  // thread's focus.
  if (!reachable(control) || !onOwnThread(control)) return false;
  if (GetFocus() != control) SetFocus(control);
  for (wchar_t c : text) {
    // The focus is read again for each character, because a key such as Tab may move it. When
    // focus is lost, the characters already typed stay and false is returned.
    HWND focus = GetFocus();
    if (!focus) return false;
    const Key key = keyFor(c);
    if (key.vk) {
      keyPress(focus, key.vk, key.shift ? kShift : kNone);
    } else {
      // lParam 1 is a repeat count of 1.
      PostMessageW(focus, WM_CHAR, static_cast<WPARAM>(c), 1);
      settle(focus);
    }
  }
  return true;
}

bool pressKey(HWND target, int virtualKey, unsigned modifiers) {
  if (!reachable(target)) return false;
  keyPress(target, virtualKey, modifiers);
  return true;
}

bool pressKey(int virtualKey, unsigned modifiers) {
  HWND focus = GetFocus();
  // With nothing focused, the key goes to the active window.
  if (!focus) focus = GetActiveWindow();
  return focus && pressKey(focus, virtualKey, modifiers);
}

// GetDlgItem looks only at the box's direct children; an id that is not found gives null, which
// click refuses.
bool answer(HWND box, int buttonId) { return click(GetDlgItem(box, buttonId)); }

namespace {

// Whether an item of the window's system menu can be chosen.
bool systemMenuItemEnabled(HWND window, UINT id) {
  const UINT state = GetMenuState(GetSystemMenu(window, FALSE), id, MF_BYCOMMAND);
  // GetMenuState answers -1 for an item that is not in the menu, and such an item counts as not
  // enabled.
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

// A greyed item, such as a Close that a dialog disabled, is refused, just as the user could not
// choose it.
bool chooseSystemMenuItem(HWND window, UINT id) {
  if (!reachable(window) || !systemMenuItemEnabled(window, id)) return false;
  PostMessageW(window, WM_SYSCOMMAND, id, 0);
  settle(window);
  return true;
}

bool close(HWND window) { return chooseSystemMenuItem(window, SC_CLOSE); }

bool altF4(HWND window) {
  if (!reachable(window) || !systemMenuItemEnabled(window, SC_CLOSE)) return false;
  // The close goes through the keyboard path as Alt+F4, after the same check on Close that the
  // system menu makes.
  keyPress(window, VK_F4, kAlt);
  return true;
}

std::vector<HWND> openDialogs() {
  std::vector<HWND> out;
  for (HWND h : topLevelWindows())
    if (detail::dialogState(h) && !isMessageBox(h)) out.push_back(h);
  return out;
}

std::vector<HWND> openMessageBoxes() {
  std::vector<HWND> out;
  for (HWND h : topLevelWindows())
    if (isMessageBox(h)) out.push_back(h);
  return out;
}

void waitIdle() { pumpUntilIdle(); }

bool waitIdle(DWORD threadId, std::chrono::milliseconds realTimeout) { return waitUntilIdle(threadId, realTimeout); }

// --- Hooks --------------------------------------------------------------------

bool Match::matches(HWND hwnd) const {
  // The first criterion that is set decides the match. A Match with none of them set, and an empty
  // caption, matches nothing.
  if (anyMessageBox) return isMessageBox(hwnd);
  if (templateId) return dialogTemplateId(hwnd) == templateId;
  return !caption.empty() && windowText(hwnd) == caption;
}

// The state is shared between the Hook and its listener; the listener holds only a weak pointer,
// so events that come after the Hook has gone find nothing and are dropped.
struct Hook::Impl {
  Match match;
  std::function<void(HWND)> action;
  Times times;
  When when;
  ListenerId listener = 0;
  std::mutex mutex;
  // Windows that became Ready under When::AtIdle and wait for their thread's idle event.
  std::set<HWND> waitingForIdle;
  bool spent = false;
  int runs = 0;

  // Claims a run; false once a one-shot hook has run.
  bool claim() {
    std::lock_guard lock(mutex);
    if (spent) return false;
    spent = times == Times::Once;
    ++runs;
    return true;
  }

  // Ready either queues the window for idle or runs the action at once on the thread that raised
  // the event. The action always runs outside the mutex, so it may call runs().
  void onEvent(WindowEvent event, HWND hwnd) {
    if (event == WindowEvent::Ready && match.matches(hwnd)) {
      if (when == When::AtIdle) {
        std::lock_guard lock(mutex);
        if (!spent) waitingForIdle.insert(hwnd);
      } else if (claim()) {
        action(hwnd);
      }
    } else if (event == WindowEvent::LoopIdle || event == WindowEvent::TopLevelDestroyed) {
      {
        std::lock_guard lock(mutex);
        // A destroyed window leaves the waiting set without a run, and an idle event for a window
        // that is not waiting does nothing.
        if (!waitingForIdle.erase(hwnd) || event == WindowEvent::TopLevelDestroyed) return;
      }
      if (claim()) action(hwnd);
    }
  }
};

Hook::Hook(Match match, std::function<void(HWND)> action, Times times, When when) : impl_(std::make_shared<Impl>()) {
  impl_->match = std::move(match);
  impl_->action = std::move(action);
  impl_->times = times;
  impl_->when = when;
  std::weak_ptr<Impl> weak = impl_;
  impl_->listener = addWindowListener([weak](WindowEvent event, HWND hwnd) {
    if (auto impl = weak.lock()) impl->onEvent(event, hwnd);
  });
}

// Removing the listener stops new events; an event already being handled keeps the state alive
// through its locked pointer.
Hook::~Hook() { removeWindowListener(impl_->listener); }

int Hook::runs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->runs;
}

}  // namespace platform::ui
