// The X11 side of the on-screen front end: one thread that owns the
// connection to the X server, shows each top-level window of the layer as an
// X window with the picture the layer rendered for it, and each
// notification-area icon in the desktop's tray, and hands the mouse and keys
// it receives to the front end (front_end.cpp).
#pragma once

#include "../user/rect_union.h"

#include <win/user.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::display {

// A top-level window's picture, shared by the front end, which writes into
// it what it drew again, and the screen, which paints on the server what
// changed since it last did.
struct Picture {
  std::mutex mutex;  // guards the three below
  SIZE size{};
  std::vector<std::uint32_t> pixels;  // size.cx * size.cy, 0x00RRGGBB
  RectUnion changed;                  // what the screen has yet to paint
};

// Writes `pixels` (of `area`, row by row) into a picture of `size` (which it
// becomes, all changed, when it was of another size), noting as changed the
// smallest rectangle of `area` that holds every pixel that differs: a flash
// of a small square over a large window sends the server that square, the
// edges of a frame written apart send those edges.
void writePicture(Picture& picture, SIZE size, const RECT& area, const std::vector<std::uint32_t>& pixels);

// What one top-level window looks like now, as the layer holds it.
struct Frame {
  HWND window = nullptr;
  HWND owner = nullptr;  // a dialog's owner: the X window stays above it
  std::wstring title;
  POINT position{};  // on the screen
  SIZE size{};       // of the picture
  bool visible = false;
  // A pop-up (a dropped list): shown above every window, neither framed nor
  // placed by the window manager, and holding the pointer while it is mapped.
  bool popup = false;
  // Where a press in the picture moves the window under a window manager:
  // the layer's caption bar less its close box; empty when the window has
  // no caption or is disabled.
  RECT caption{};
  // Its thread stands in a wait: the pointer over it is the wait cursor.
  bool waitCursor = false;
  std::shared_ptr<Picture> picture;  // null when hidden
};

// One notification-area icon as the layer holds it.
struct TrayFrame {
  HWND owner = nullptr;
  UINT id = 0;
  std::wstring tip;
  SIZE size{};  // of the picture, which the icon's X window shows scaled
  std::vector<std::uint32_t> pixels;
};

// What the user did in a window, in the coordinates of its picture; or, as
// the last input, that the display went away.
struct Input {
  enum class Kind {
    Press,
    DoublePress,
    Move,
    Release,
    Key,
    Close,
    TrayPress,
    Moved,
    Unmapped,
    Restacked,
    Focused,
    DisplayGone
  } kind;
  HWND window = nullptr;
  POINT at{};
  bool rightButton = false;
  int virtualKey = 0;      // Key: the Windows key code
  unsigned modifiers = 0;  // Key: platform::ui::Modifier bits
  bool capsLock = false;
  UINT trayId = 0;  // TrayPress: the icon of `window` pressed
  SIZE size{};      // Moved: the X window's size now (its place on the screen in `at`)
  // Restacked: the shown windows as the X server stacks them now, top first
  // (another client or a window manager restacked them), and the placements
  // of the order the screen was last given (X11Screen::stack).
  std::vector<HWND> stacking{};
  std::uint64_t placements = 0;
};

class X11Screen {
 public:
  using InputSink = std::function<void(const Input&)>;
  // Connects to the display named by DISPLAY; null when there is none or
  // the server refuses. The sink runs on the screen's own thread. When the
  // connection breaks (the server ends, the link drops), the screen lets the
  // display go, tells the sink (DisplayGone) and from then on shows nothing.
  static std::unique_ptr<X11Screen> open(InputSink sink);
  ~X11Screen();
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  // Shows the frame (creating, moving, resizing, retitling, mapping or
  // unmapping the X window as it differs from what is shown); from any thread.
  void show(Frame frame);
  // Shows the frame at once: returns when it has gone to the X server (or
  // after a short bound), for a UI thread that works on without going idle.
  void showNow(Frame frame);
  // Stacks the shown windows in this order (top first; the layer keeps each
  // owned window above its owner), the layer's after `placements` of its
  // placements (platform::zOrder), the top one raised when it changed, and
  // gives the X input focus to `active`, the window the layer activated,
  // once it is viewable. `pressed`: the user pressed on one of the windows,
  // so the top one is raised and the focus given again, whatever another
  // client did with them since.
  void stack(std::vector<HWND> topFirst, std::uint64_t placements, HWND active, bool pressed = false);
  // The window went away.
  void forget(HWND window);
  // Shows a notification-area icon: docked in the desktop's system tray
  // (XEmbed) when one runs, else in a small window of its own.
  void showTray(TrayFrame frame);
  void forgetTray(HWND owner, UINT id);
  void bell();
  // The size of the display's screen, in pixels.
  SIZE size() const;
  // False once the display went away.
  bool connected() const;

 private:
  struct Impl;
  explicit X11Screen(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::display
