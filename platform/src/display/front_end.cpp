// The on-screen front end: when a display is there (DISPLAY set and
// PLATFORM_HEADLESS not), every top-level window of the process is shown as
// an X11 window. Whenever a UI thread's loop runs out of work, each of its
// top-level windows is drawn as the layer draws it for a picture (render)
// and handed to the screen, which repaints what changed and stacks the X
// windows in the layer's z-order; UpdateWindow shows its window at once, for
// a thread that works on without going idle. What the user does in an X
// window reaches the layer through the scripted user's calls, from a thread
// of the front end's own: so a click, a drag or a key takes the path a
// test's does, and a window the user cannot reach refuses it. A press
// activates the window's top-level window (a disabled one brings its enabled
// owned window forward instead), the window the layer activates takes the X
// input focus, a window a window manager gives the focus is activated as by
// a press, and a move or a restacking of X windows by the user, another
// client or a window manager moves or restacks the layer's windows (a move
// closing a list its window had dropped, as an unmap does). Notification-area
// icons go to the desktop's tray the same way, and a click on one reaches its
// owner as the shell's callback message. When the display goes away, or
// cannot be opened at all, or none is named (without PLATFORM_HEADLESS,
// which keeps the windows off screen on purpose), the process goes on
// without it: a program that shows a window or icon, then or later, sees
// its user's session end (platform::endSession), one that shows none
// carries on untouched.
#include "front_end.h"

#include "../ui/ui_internal.h"
#include "../user/look_changes.h"
#include "x11_screen.h"

#include <platform/draw.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/paint.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::display {
namespace {

// Windows that let the mouse through to what lies below them, as their
// WM_NCHITTEST does on Windows: labels and group boxes.
bool transparentToMouse(HWND hwnd) {
  const std::wstring cls = windowClassName(hwnd);
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  if (cls == L"Static") return !(style & SS_NOTIFY);
  return cls == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The innermost window under a point of `window`'s client area, and the
// point in that window's client coordinates.
HWND windowAt(HWND window, POINT& point) {
  for (;;) {
    HWND inner = nullptr;
    for (HWND child : childWindows(window)) {
      if (!IsWindowVisible(child) || !IsWindowEnabled(child) || transparentToMouse(child)) continue;
      RECT r{};
      GetWindowRect(child, &r);
      POINT corner{r.left, r.top};
      ScreenToClient(window, &corner);
      const POINT at{point.x - corner.x, point.y - corner.y};
      if (at.x >= 0 && at.y >= 0 && at.x < r.right - r.left && at.y < r.bottom - r.top) {
        inner = child;
        point = at;
        break;
      }
    }
    if (!inner) return window;
    window = inner;
  }
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom; }

// A list `window` had dropped, left where it opened when the window moved or
// went from the screen, closes without a choice. Posted, as the user's
// actions are: a handler of the close may open a modal box, which the user
// answers through the thread that calls this.
void closeDroppedList(HWND window) {
  if (const HWND popup = ui::detail::capturingPopup(window); popup && GetWindow(popup, GW_OWNER) == window) {
    PostMessageW(popup, WM_CANCELMODE, 0, 0);
    ui::detail::settle(window);
  }
}

class FrontEnd {
  using TrayKey = std::pair<HWND, UINT>;
  struct TrayState {
    HICON icon = nullptr;
    std::wstring tip;
    bool operator==(const TrayState&) const = default;
  };
  struct TrayShown {
    TrayState state;
    DWORD thread = 0;  // of the owner's window
  };

 public:
  FrontEnd() {
    if (std::getenv("PLATFORM_HEADLESS")) return;  // off screen on purpose (the tests, a mirrored demo)
    const char* display = std::getenv("DISPLAY");
    if (display && *display) screen_ = X11Screen::open([this](const Input& input) { receive(input); });
    if (screen_) {
      // Windows the layer places (dialogs, centred windows) keep to this screen.
      const SIZE size = screen_->size();
      setScreenSize(size.cx, size.cy);
      std::thread([this] { deliverInput(); }).detach();
      wm::setPicturePainter([this](HWND hwnd) { return paintInPicture(hwnd); });
    } else if (display && *display) {
      // A display named but not there, or none named at all, is one gone
      // before the start: a program run invisibly would wait for ever for a
      // user who cannot see it.
      missing_ = std::string("cannot open display ") + display;
      OutputDebugStringW(L"[platform] the display cannot be opened; the program goes on without one\n");
    } else {
      missing_ = "cannot open display: DISPLAY is not set";
      OutputDebugStringW(L"[platform] no display is named (DISPLAY); the program goes on without one\n");
    }
    addWindowListener([this](WindowEvent event, HWND hwnd) {
      if (!screen_ || !screen_->connected()) {
        if (event == WindowEvent::LoopIdle || event == WindowEvent::Updated) endSessionOnceShowing();
        return;
      }
      if (event == WindowEvent::LoopIdle) {
        refresh();
        refreshTray();
      }
      if (event == WindowEvent::Updated) {
        stackAsNow();
        show(hwnd, true);
      }
      if (event == WindowEvent::TopLevelCreated) dropPicture(hwnd);
      if (event == WindowEvent::TopLevelDestroyed) {
        forgetPicture(hwnd);
        screen_->forget(hwnd);
      }
    });
  }

  void bell() {
    if (screen_) screen_->bell();
  }

  const std::string& missingDisplay() const { return missing_; }

 private:
  // Shows the calling thread's top-level windows as they are now, stacked
  // as the layer stacks them. The stacking goes first: the screen may take
  // each frame as it comes, and a window new to it, made on top, stayed on
  // top until the stacking came (a click meanwhile reached it, an owner
  // over its box, in place of the box).
  void refresh() {
    const DWORD thread = GetCurrentThreadId();
    const std::vector<HWND> order = stackAsNow(false, true);
    for (HWND window : order) {
      if (GetWindowThreadProcessId(window, nullptr) == thread) show(window, false);
    }
  }

  // A top-level window's picture as it was last drawn and handed over.
  struct Kept {
    ui::detail::KeptPicture drawn;  // drawn by the window's own thread only
    std::shared_ptr<Picture> shared = std::make_shared<Picture>();
    std::mutex mutex;             // guards the one below, and the handing over
    std::optional<Frame> handed;  // the last frame handed over, its picture aside
    bool gone = false;            // the window is being destroyed: nothing more is handed over
  };

  std::shared_ptr<Kept> keptFor(HWND window) {
    std::lock_guard lock(keptMutex_);
    auto it = kept_.find(window);
    if (it != kept_.end()) return it->second;
    // The pictures of windows gone, destroyed or with their thread (no
    // TopLevelDestroyed told of those), go when another window comes.
    std::erase_if(kept_, [](const auto& entry) { return !IsWindow(entry.first); });
    return kept_[window] = std::make_shared<Kept>();
  }

  // The window is told of before it goes, and may still be shown meanwhile
  // (a picture taken as it goes, its handlers): its entry stays, marked, so
  // that no frame reaches the screen after the screen forgot it. It goes as
  // the entries of windows gone with their thread do.
  void forgetPicture(HWND window) {
    const std::shared_ptr<Kept> kept = keptFor(window);
    std::lock_guard lock(kept->mutex);
    kept->gone = true;
  }

  // A new window may take the handle of one long gone (serials come round
  // after a million windows): the entry marked for the old one goes.
  void dropPicture(HWND window) {
    std::lock_guard lock(keptMutex_);
    const auto it = kept_.find(window);
    if (it == kept_.end()) return;
    bool gone = false;
    {
      std::lock_guard keptLock(it->second->mutex);
      gone = it->second->gone;
    }
    if (gone) kept_.erase(it);
  }

  // Hands the screen the window as it is now, unless it looks as it did
  // when last handed over; `now`: the screen shows it before this returns
  // (handed over whatever it looks like, so that what was handed before
  // has gone to the server too).
  void show(HWND window, bool now) {
    const std::shared_ptr<Kept> kept = keptFor(window);
    Frame frame = frameOf(window, *kept);
    std::lock_guard lock(kept->mutex);
    if (kept->gone) return;
    if (!now && kept->handed && sameLook(*kept->handed, frame) && !pictureChanged(frame)) return;
    kept->handed = frame;
    kept->handed->picture.reset();
    if (now)
      screen_->showNow(std::move(frame));
    else
      screen_->show(std::move(frame));
  }

  static bool pictureChanged(const Frame& frame) {
    if (!frame.picture) return false;
    std::lock_guard lock(frame.picture->mutex);
    return !frame.picture->changed.empty();
  }

  // A paint of a window shown, from its queue or UpdateWindow, on its own
  // thread: the window paints in its top-level window's kept picture, which
  // the loop's next idle hands over, and nowhere else.
  bool paintInPicture(HWND hwnd) {
    if (!screen_->connected() || drawingPicture) return false;
    const HWND window = GetAncestor(hwnd, GA_ROOT);
    if (!window || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId() || !IsWindowVisible(window) ||
        IsIconic(window))
      return false;
    const std::shared_ptr<Kept> kept = keptFor(window);
    {
      std::lock_guard lock(kept->mutex);
      if (kept->gone) return false;
    }
    if (!drawPicture(window, *kept)) return false;
    ValidateRect(hwnd, nullptr);
    return true;
  }

  static bool sameLook(const Frame& a, const Frame& b) {
    const auto samePoint = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
    const auto sameRect = [](const RECT& p, const RECT& q) {
      return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
    };
    return a.owner == b.owner && a.title == b.title && samePoint(a.position, b.position) && a.size.cx == b.size.cx &&
           a.size.cy == b.size.cy && a.visible == b.visible && a.popup == b.popup && sameRect(a.caption, b.caption) &&
           a.waitCursor == b.waitCursor;
  }

  // Brings the window's shared picture up to date: on the window's own
  // thread only what may look different is drawn again (the kept picture);
  // another thread (an UpdateWindow of a window of another thread) takes a
  // fresh picture of the whole. False when no picture could be taken.
  static bool drawPicture(HWND window, Kept& kept) {
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
      HDC fresh = ui::render(window);
      if (!fresh) return false;
      const SIZE size = surfaceSize(fresh);
      writePicture(*kept.shared, size, {0, 0, size.cx, size.cy}, surfacePixels(fresh));
      DeleteDC(fresh);
      return true;
    }
    drawingPicture = true;
    const RectUnion redrawn = kept.drawn.update(window);
    drawingPicture = false;
    if (!kept.drawn.dc()) return false;
    for (const RECT& part : redrawn.rects())
      writePicture(*kept.shared, surfaceSize(kept.drawn.dc()), part, surfacePixels(kept.drawn.dc(), part));
    return true;
  }

  // The calling thread is drawing a kept picture: a paint asked for meanwhile
  // (UpdateWindow in a window's paint) is not drawn in it.
  static thread_local bool drawingPicture;

  // Hands the layer's order, as it is now, to the screen, which stacks the
  // last order handed over; returns it. Read and handed over under one lock
  // (the UI threads and the input thread each hand it over), so an order
  // read before another is never handed over after it (a refresh's, read
  // before the input thread followed a restacking, would undo it on the
  // screen while the layer keeps it). `ifChanged`: not handed over when it
  // is the order and active window handed over last (a loop's idle, ten
  // times a second with a flash, wakes the screen for nothing else); the
  // screen keeps that order and stacks it again as windows come.
  std::vector<HWND> stackAsNow(bool pressed = false, bool ifChanged = false) {
    std::lock_guard lock(stackMutex_);
    ZOrder now = zOrder();
    const HWND active = GetForegroundWindow();
    const bool same = stacked_ && stacked_->order.topFirst == now.topFirst &&
                      stacked_->order.placements == now.placements && stacked_->active == active;
    if (!ifChanged || pressed || !same) {
      screen_->stack(now.topFirst, now.placements, active, pressed);
      stacked_ = Stacked{now, active};
    }
    return std::move(now.topFirst);
  }

  // A top-level window as it is now: the place of its frame (where its
  // window rectangle starts) and, when shown, its picture.
  static Frame frameOf(HWND window, Kept& kept) {
    Frame frame;
    frame.window = window;
    frame.owner = GetWindow(window, GW_OWNER);
    frame.title = windowText(window);
    frame.visible = IsWindowVisible(window) && !IsIconic(window);
    frame.popup = ui::detail::isPopup(window);
    frame.waitCursor = ui::detail::waitCursorOver(window);
    RECT r{};
    GetWindowRect(window, &r);
    frame.position = {r.left, r.top};
    const ui::detail::PictureLayout layout = ui::detail::pictureLayout(window);
    if (layout.client.y > 0 && IsWindowEnabled(window)) {
      const bool closeBox = layout.closeBox.right > layout.closeBox.left;
      const LONG end = closeBox ? layout.closeBox.left : layout.size.cx - layout.client.x;
      frame.caption = {layout.client.x, layout.client.x, end, layout.client.y};
    }
    if (frame.visible && drawPicture(window, kept)) {
      frame.picture = kept.shared;
      std::lock_guard lock(kept.shared->mutex);
      frame.size = kept.shared->size;
    } else {
      frame.visible = false;
      frame.size = layout.size;
    }
    return frame;
  }

  // Shows the calling thread's notification-area icons as they are now, and
  // takes away those its windows removed.
  void refreshTray() {
    const DWORD thread = GetCurrentThreadId();
    std::map<TrayKey, TrayState> now;
    for (const ui::TrayIcon& icon : ui::trayIcons()) {
      if (GetWindowThreadProcessId(icon.hwnd, nullptr) == thread) now[{icon.hwnd, icon.id}] = {icon.icon, icon.tip};
    }
    std::lock_guard lock(trayMutex_);
    for (auto it = trays_.begin(); it != trays_.end();) {
      const bool ours = it->second.thread == thread || !IsWindow(it->first.first);
      if (ours && !now.count(it->first)) {
        screen_->forgetTray(it->first.first, it->first.second);
        it = trays_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [key, state] : now) {
      auto shown = trays_.find(key);
      if (shown != trays_.end() && shown->second.state == state) continue;
      trays_[key] = {state, thread};
      screen_->showTray(trayFrame(key, state));
    }
  }

  static TrayFrame trayFrame(const TrayKey& key, const TrayState& state) {
    constexpr int kPicture = 32;
    TrayFrame frame{key.first, key.second, state.tip, {kPicture, kPicture}, {}};
    HDC picture = createSurfaceDC(kPicture, kPicture);
    if (state.icon) DrawIconEx(picture, 0, 0, state.icon, kPicture, kPicture, 0, nullptr, DI_NORMAL);
    frame.pixels = surfacePixels(picture);
    DeleteDC(picture);
    return frame;
  }

  // On the screen's thread: queued for the input thread, which may wait
  // until a UI thread has handled each action.
  void receive(const Input& input) {
    {
      std::lock_guard lock(mutex_);
      inputs_.push_back(input);
    }
    arrived_.notify_one();
  }

  void deliverInput() {
    for (;;) {
      Input input;
      {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return !inputs_.empty(); });
        input = inputs_.front();
        inputs_.pop_front();
      }
      deliver(input);
    }
  }

  void deliver(const Input& input) {
    if (input.kind == Input::Kind::DisplayGone) return displayGone();
    const HWND window = input.window;
    if (input.kind != Input::Kind::Restacked && !IsWindow(window)) return;
    const ui::detail::PictureLayout layout = ui::detail::pictureLayout(window);
    const POINT client{input.at.x - layout.client.x, input.at.y - layout.client.y};
    const auto button = input.rightButton ? ui::MouseButton::Right : ui::MouseButton::Left;
    switch (input.kind) {
      case Input::Kind::Close:
        ui::close(window);
        return;
      case Input::Kind::TrayPress:
        ui::clickTrayIcon(window, input.trayId, button);
        return;
      case Input::Kind::Key: {
        setCapsLock(input.capsLock);
        const ThreadInput thread = threadInput(GetWindowThreadProcessId(window, nullptr));
        const HWND target = thread.focus ? thread.focus : thread.active ? thread.active : window;
        ui::pressKey(target, input.virtualKey, input.modifiers);
        return;
      }
      case Input::Kind::Restacked:
        // Restacked on the server: the layer's z-order follows, keeping each
        // owned window above its owner, and each window the screen had not
        // shown when it read the order back (one a UI thread opened since)
        // or the program placed since in its place; the screen then stacks
        // it again.
        followScreenStacking({input.stacking, input.placements});
        stackAsNow();
        return;
      case Input::Kind::Moved: {
        // Moved (or sized) by the user or a window manager: the layer's
        // window follows, with the WM_MOVE and WM_SIZE of a move of its own
        // posted as the user's actions are (a handler may open a modal box),
        // and then a list it had dropped, left where it opened, closes.
        RECT client{};
        GetClientRect(window, &client);
        const SIZE grown{input.size.cx - layout.size.cx, input.size.cy - layout.size.cy};
        const UINT keepSize = grown.cx || grown.cy ? 0 : SWP_NOSIZE;
        SetWindowPos(window, nullptr, input.at.x, input.at.y, client.right + grown.cx, client.bottom + grown.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS | keepSize);
        ui::detail::settle(window);
        closeDroppedList(window);
        return;
      }
      case Input::Kind::Focused:
        // Given the keys by a window manager: activated as by a press (a
        // disabled window brings its box forward instead), and the window
        // the layer activates takes the keys; a key pressed next waits for
        // its thread to have moved the focus there, as after a press.
        SetForegroundWindow(window);
        stackAsNow(true);
        ui::detail::settle(window);
        return;
      case Input::Kind::Unmapped:
        // Unmapped by the X side (a window manager iconifying it) or by
        // the layer: a list it had dropped, left alone on the screen, closes.
        closeDroppedList(window);
        return;
      case Input::Kind::DisplayGone:
        return;
      case Input::Kind::Press:
      case Input::Kind::DoublePress: {
        pressed_ = nullptr;
        if (pressedForPopup(input, client)) return;
        // A press activates the window; on a disabled one (a modal window
        // of its own is open) it brings that window forward instead, and
        // goes no further. Either is raised on the server, whatever lay
        // over it, in the layer's order. The window's thread moves its focus
        // there (a request posted to it): what the user does next waits for
        // that, since a key is given to the focus the thread has then.
        SetForegroundWindow(window);
        stackAsNow(true);
        ui::detail::settle(window);
        if (!IsWindowEnabled(window)) return;
        if (!input.rightButton && inside(layout.closeBox, input.at)) {
          ui::close(window);
          return;
        }
        RECT area{};
        GetClientRect(window, &area);
        if (!inside(area, client)) return;  // the frame or the caption bar
        POINT at = client;
        const HWND target = windowAt(window, at);
        if (ui::mouse(target, input.kind == Input::Kind::Press ? ui::Mouse::Press : ui::Mouse::DoublePress, at, button))
          pressed_ = target;
        return;
      }
      case Input::Kind::Move:
      case Input::Kind::Release: {
        // A drag goes on where the press went, or to the window holding the capture.
        const HWND capture = threadInput(GetWindowThreadProcessId(window, nullptr)).capture;
        const HWND target = capture ? capture : pressed_;
        if (input.kind == Input::Kind::Release) pressed_ = nullptr;
        if (!target || !IsWindow(target)) return;
        const POINT at = ui::detail::shownInClient(target, ui::detail::shownOnScreen(window, client));
        ui::mouse(target, input.kind == Input::Kind::Move ? ui::Mouse::Move : ui::Mouse::Release, at, button);
        return;
      }
    }
  }

  // The display went away: no user sees the windows any more, nor can
  // close them.
  void displayGone() {
    if (!endSessionOnceShowing())
      OutputDebugStringW(L"[platform] the display went away; the program goes on without one\n");
  }

  // Once the display has gone (or never came), the user's session ends as
  // soon as the program shows a window (minimized too) or an icon: one shown
  // before it reached the screen (the display went while the program
  // started) or after the display went would otherwise wait for ever for a
  // user who can never see it. Whether the session has ended.
  bool endSessionOnceShowing() {
    if (sessionEnded_) return true;
    const std::vector<HWND> windows = topLevelWindows();
    if (std::none_of(windows.begin(), windows.end(), IsWindowVisible) && ui::trayIcons().empty()) return false;
    if (!sessionEnded_.exchange(true)) {
      OutputDebugStringW(L"[platform] no display shows its windows; the session of its windows ends\n");
      endSession();
    }
    return true;
  }

  // A press anywhere, beyond the program's windows too (the X pointer grab
  // of the pop-up reports those), goes to a pop-up that holds the capture,
  // such as a dropped list, which closes; true when one took it.
  bool pressedForPopup(const Input& input, POINT client) {
    const HWND popup = ui::detail::capturingPopup(input.window);
    if (!popup) return false;
    const POINT at = ui::detail::shownInClient(popup, ui::detail::shownOnScreen(input.window, client));
    const auto button = input.rightButton ? ui::MouseButton::Right : ui::MouseButton::Left;
    if (ui::mouse(popup, input.kind == Input::Kind::Press ? ui::Mouse::Press : ui::Mouse::DoublePress, at, button))
      pressed_ = popup;
    return true;
  }

  std::unique_ptr<X11Screen> screen_;
  std::string missing_;   // set once, as the process starts
  std::mutex keptMutex_;  // guards the one below
  std::map<HWND, std::shared_ptr<Kept>> kept_;
  std::mutex stackMutex_;  // held while the layer's order is read and handed over, and guards the one below
  struct Stacked {
    ZOrder order;
    HWND active;
  };
  std::optional<Stacked> stacked_;  // the order last handed over
  std::mutex trayMutex_;            // the UI threads share the icons shown
  std::map<TrayKey, TrayShown> trays_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Input> inputs_;
  HWND pressed_ = nullptr;                 // the input thread's
  std::atomic<bool> sessionEnded_{false};  // by endSessionOnceShowing
};

thread_local bool FrontEnd::drawingPicture = false;

// It lives as long as the process: its threads serve windows to the end.
FrontEnd& frontEnd() {
  static FrontEnd& front = *new FrontEnd;
  return front;
}

// Started when the layer loads, so a program's first window is shown.
[[maybe_unused]] const bool started = (frontEnd(), true);

}  // namespace

void ringBell() { frontEnd().bell(); }

std::string missingDisplay() { return frontEnd().missingDisplay(); }

}  // namespace platform::display
