// The X11 connection of the front end. Only the screen's own thread calls
// Xlib; other threads hand it frames under a lock and wake it through a pipe.
#include "x11_screen.h"

#include "no_pipe_signal.h"

#include <platform/ui.h>
#include <platform/utf8.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Xlib last: its macros (None, True, Status...) must not meet other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

namespace platform::display {
namespace {

RectUnion takeChanged(Picture* picture) {
  if (!picture) return {};
  std::lock_guard lock(picture->mutex);
  return std::exchange(picture->changed, RectUnion{});
}

// The Windows key code of an X key, by its unshifted keysym (the layer's
// TranslateMessage makes the characters on a US layout, as for the
// scripted user); 0 for a key the layer does not know.
int virtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<int>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
  struct Pair {
    KeySym sym;
    int vk;
  };
  static constexpr Pair kKeys[] = {
      {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN},
      {XK_Escape, VK_ESCAPE},
      {XK_Tab, VK_TAB},
      {XK_ISO_Left_Tab, VK_TAB},
      {XK_BackSpace, VK_BACK},
      {XK_Delete, VK_DELETE},
      {XK_Insert, VK_INSERT},
      {XK_Left, VK_LEFT},
      {XK_Right, VK_RIGHT},
      {XK_Up, VK_UP},
      {XK_Down, VK_DOWN},
      {XK_Home, VK_HOME},
      {XK_End, VK_END},
      {XK_Prior, VK_PRIOR},
      {XK_Next, VK_NEXT},
      {XK_space, VK_SPACE},
      {XK_semicolon, VK_OEM_1},
      {XK_equal, VK_OEM_PLUS},
      {XK_comma, VK_OEM_COMMA},
      {XK_minus, VK_OEM_MINUS},
      {XK_period, VK_OEM_PERIOD},
      {XK_slash, VK_OEM_2},
      {XK_grave, VK_OEM_3},
      {XK_bracketleft, VK_OEM_4},
      {XK_backslash, VK_OEM_5},
      {XK_bracketright, VK_OEM_6},
      {XK_apostrophe, VK_OEM_7},
      {XK_KP_Multiply, VK_MULTIPLY},
      {XK_KP_Add, VK_ADD},
      {XK_KP_Subtract, VK_SUBTRACT},
      {XK_KP_Decimal, VK_DECIMAL},
      {XK_KP_Divide, VK_DIVIDE},
  };
  for (const auto& key : kKeys)
    if (key.sym == sym) return key.vk;
  return 0;
}

unsigned modifiersOf(unsigned state) {
  unsigned modifiers = ui::kNone;
  if (state & ShiftMask) modifiers |= ui::kShift;
  if (state & ControlMask) modifiers |= ui::kControl;
  if (state & Mod1Mask) modifiers |= ui::kAlt;
  return modifiers;
}

// Set when the server refused the input focus (BadMatch: the window was
// unmapped meanwhile); read on the screen's thread, where Xlib reports it.
std::atomic<bool> focusRefused{false};
constexpr unsigned char kSetInputFocus = 42;  // the core request's code (X11/Xproto.h clashes with BOOL)

// Xlib's default on a protocol error ends the process; a window that went
// away on the server side meanwhile is no reason to.
int ignoreError(::Display*, XErrorEvent* error) {
  if (error->request_code == kSetInputFocus) focusRefused = true;
  return 0;
}

// Xlib's default on a broken connection (the server ended, an ssh -X link
// dropped) ends the process with code 1, from whichever thread met it: a
// program without windows as well, and one with windows without its own
// ending. This handler, for every display of the process, only returns;
// Xlib then calls the display's exit handler (libX11 1.7 and later): the
// screen's lets the display go and returns as well, and every later call
// on that display fails at once without reaching the server. Other
// displays keep Xlib's exit handler, which ends the process.
int keepGoing(::Display*) { return 0; }

}  // namespace

struct X11Screen::Impl {
  ::Display* display = nullptr;  // left as it is once the connection broke
  InputSink sink;
  int wake[2] = {-1, -1};
  std::thread thread;
  std::atomic<bool> stopping{false};
  SIZE screenSize{};  // read at the start, before the thread
  // Set when the connection broke, by Xlib's exit handler on the thread
  // whose call met the break: the screen's thread, or the opening one
  // before that thread starts.
  bool broken = false;
  // Set under the mutex then too: nothing is handed over from then on.
  std::atomic<bool> disconnected{false};

  using TrayKey = std::pair<HWND, UINT>;

  std::mutex mutex;  // guards the eight below
  std::map<HWND, Frame> pending;
  struct Stacking {
    std::vector<HWND> topFirst;
    std::uint64_t placements = 0;
    HWND active = nullptr;
    bool pressed = false;
  };
  std::optional<Stacking> pendingStacking;
  std::vector<HWND> gone;
  std::map<TrayKey, TrayFrame> pendingTrays;
  std::vector<TrayKey> goneTrays;
  unsigned bells = 0;
  // Counts what was handed over and what of it has gone to the server.
  std::uint64_t handedOver = 0, flushed = 0;
  std::condition_variable flushedChanged;

  // The screen thread's own.
  struct Shown {
    ::Window x = 0;
    cairo_surface_t* surface = nullptr;  // the X window's
    ::Window transientFor = 0;           // the owner's X window, once the hint is set
    Frame frame;                         // its position and size: the X window's as last known
    // The place the layer last handed over, and the places followed from
    // the server since that the layer has yet to hand back (oldest first):
    // a place among them is the layer catching up, not the program's move.
    POINT handed{};
    std::deque<POINT> followed;
  };
  std::map<HWND, Shown> shown;
  std::map<::Window, HWND> byX;
  std::vector<HWND> order;            // the layer's stacking order, top first
  std::uint64_t orderPlacements = 0;  // the layer's placements in it
  // The mapped windows as the server stacks them, top first: as last
  // stacked, or as read back from the server once one of them was
  // configured or circulated (`stackStale`), since another client may
  // restack them.
  std::vector<::Window> stacked;
  bool stackStale = false;
  HWND focusWanted = nullptr;  // the window the layer activated
  bool focusPending = false;   // it is to have the X focus once viewable
  // The X window last given the focus, and the request that gave it: a
  // focus that came after it to another of the windows is another
  // client's doing (a window manager's).
  ::Window focusGiven = 0;
  unsigned long focusSerial = 0;
  struct TrayShown {
    ::Window x = 0;
    cairo_surface_t* surface = nullptr;
    SIZE area{};  // the X window's size, which the tray decides when docked
    TrayFrame frame;
  };
  std::map<TrayKey, TrayShown> trays;
  std::map<::Window, TrayKey> trayByX;
  ::Cursor watch = 0;  // the wait cursor, made when first shown
  // The default visual keeps 0x00RRGGBB pixels, the pictures' own (read at
  // the start); the GC that sends them, made when first used.
  bool picturesAsScreen = false;
  ::GC pictureGc = nullptr;
  Atom wmProtocols = 0, wmDelete = 0, netWmName = 0, utf8 = 0;
  Atom motifHints = 0, managerCheck = 0, moveResize = 0;
  Atom trayManager = 0, trayOpcode = 0, xembedInfo = 0, managerAnnounced = 0;
  struct Click {
    ::Window x = 0;
    unsigned button = 0;
    Time time = 0;
  } lastPress;

  // No answer will come: every request made counts as processed, so that
  // nothing waits for one (cairo, for the server to be done with a picture
  // it handed over in shared memory, reads events until it is, for ever).
  static void connectionBroke(::Display* display, void* impl) {
    LastKnownRequestProcessed(display) = NextRequest(display) - 1;
    static_cast<Impl*>(impl)->letGo();
  }

  void run() {
    const NoPipeSignal quiet;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
    while (!stopping && !broken) {
      const std::uint64_t applied = applyPending();
      // A hand-over that waits (showNow) is released once the server has
      // taken what was applied and this thread has handled its answers (the
      // exposure a mapping brings, which paints the whole window again):
      // nothing of it reaches the server after the waiter went on.
      if (!broken && applied > flushedSoFar()) XSync(display, False);
      while (!broken && XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
      }
      if (stackStale && !broken) followServerStacking();
      XFlush(display);
      {
        std::lock_guard lock(mutex);
        flushed = applied;
      }
      flushedChanged.notify_all();
      // The read-back of the stacking waits for the server's answer, and
      // Xlib queues what events come meanwhile: those are handled first, as
      // the socket no longer tells of them (a circulation came then and lay
      // unheard until something else woke the thread).
      if (broken || QLength(display) > 0 || poll(fds, 2, -1) < 0) continue;
      if (connectionEnded(fds[0])) {
        connectionBroke(display, this);
        continue;
      }
      if (fds[1].revents & POLLIN) drainWake();
    }
    // The display let go, the thread calls Xlib no more and waits for the
    // screen's end, which joins it: the front end's screen lives as long as
    // the process, and a thread that ended unjoined is a leak.
    while (!stopping) {
      pollfd wakeOnly{wake[0], POLLIN, 0};
      if (poll(&wakeOnly, 1, -1) > 0) drainWake();
    }
  }

  std::uint64_t flushedSoFar() {
    std::lock_guard lock(mutex);
    return flushed;
  }

  void drainWake() {
    char drained[64];
    while (read(wake[0], drained, sizeof drained) > 0) {
    }
  }

  // Whether the server's end of the connection is gone (closed, or failed),
  // as the poll on it tells: the screen lets the display go whatever Xlib
  // makes of it, so that the thread never polls a dead connection again
  // (each poll returns at once) nor waits on it for ever.
  static bool connectionEnded(const pollfd& connection) {
    if (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char next = 0;
    return (connection.revents & POLLIN) && recv(connection.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

  // The connection broke: nothing is handed over from now on (a wait for a
  // flush ends), and the sink hears at once, before Xlib's call returns.
  // The display and what was shown on it are left as they are, since after
  // a break Xlib's and cairo's state is fit for no more calls (a clean-up
  // blocked on a lock left taken): only the call under way finishes, and
  // the thread calls Xlib no more.
  void letGo() {
    if (broken) return;
    broken = true;
    {
      std::lock_guard lock(mutex);
      disconnected = true;
      pending.clear();
      pendingStacking.reset();
      gone.clear();
      pendingTrays.clear();
      goneTrays.clear();
      flushed = handedOver;
    }
    flushedChanged.notify_all();
    sink({Input::Kind::DisplayGone});
  }

  void nudge() {
    const char one = 1;
    [[maybe_unused]] auto written = write(wake[1], &one, 1);
  }

  // Applies what was handed over; returns the count of hand-overs applied.
  std::uint64_t applyPending() {
    std::map<HWND, Frame> frames;
    std::optional<Stacking> stacking;
    std::vector<HWND> leaving;
    std::map<TrayKey, TrayFrame> icons;
    std::vector<TrayKey> iconsLeaving;
    unsigned rings = 0;
    std::uint64_t applied = 0;
    {
      std::lock_guard lock(mutex);
      frames.swap(pending);
      stacking.swap(pendingStacking);
      leaving.swap(gone);
      icons.swap(pendingTrays);
      iconsLeaving.swap(goneTrays);
      std::swap(rings, bells);
      applied = handedOver;
    }
    for (HWND window : leaving) destroy(window);
    std::vector<Unfinished> unfinished;
    for (auto& [window, frame] : frames) unfinished.push_back(apply(std::move(frame)));
    const bool pressed = stacking && stacking->pressed;
    if (stacking) {
      order = std::move(stacking->topFirst);
      orderPlacements = stacking->placements;
    }
    if (!frames.empty() || !leaving.empty() || stacking) {
      for (auto& [window, entry] : shown) keepTransient(entry);
      restack(pressed);
    }
    // Mapped and painted only now, so that a window shows on the server with
    // its owner's hint and its place in the stacking already set: a paint
    // waits for the server, and meanwhile a click or a look at the stacking
    // met a window mapped raised above the one that belongs over it.
    for (const Unfinished& frame : unfinished) finish(frame);
    if (stacking && (stacking->active != focusWanted || pressed)) {
      focusWanted = stacking->active;
      focusPending = focusWanted != nullptr;
      giveFocus(pressed);
    }
    for (const TrayKey& key : iconsLeaving) destroyTray(key);
    for (auto& [key, frame] : icons) applyTray(std::move(frame));
    for (; rings; --rings) XBell(display, 0);
    return applied;
  }

  // WM_TRANSIENT_FOR names the owner's X window, also one made after the
  // owned window's: a window manager keeps the window above its owner.
  void keepTransient(Shown& entry) {
    auto owner = shown.find(entry.frame.owner);
    const ::Window x = owner != shown.end() ? owner->second.x : 0;
    if (x == entry.transientFor) return;
    if (x)
      XSetTransientForHint(display, entry.x, x);
    else
      XDeleteProperty(display, entry.x, XA_WM_TRANSIENT_FOR);
    entry.transientFor = x;
  }

  // The mapped windows stacked in the layer's order, so that an owned window
  // lies above its owner even when the owner was mapped (raised) after it;
  // the top one raised when it changed, as an activated window comes
  // forward, or when the user pressed on a window (another client's window
  // may lie over it).
  void restack(bool pressed) {
    std::vector<::Window> windows;
    for (HWND window : order)
      if (auto it = shown.find(window); it != shown.end() && it->second.frame.visible) windows.push_back(it->second.x);
    if (windows == stacked && !pressed) return;
    if (!windows.empty() && (pressed || stacked.empty() || windows.front() != stacked.front()))
      XRaiseWindow(display, windows.front());
    if (windows.size() > 1) XRestackWindows(display, windows.data(), static_cast<int>(windows.size()));
    stacked = std::move(windows);
  }

  // A window manager framed the window: it maps the frame, and stacks it on
  // top as twm does, whatever the layer asked before (twm keeps no owned
  // window above its owner either). The windows above it in the layer's
  // order go on top again, from the lowest up (through the window manager,
  // which stacks their frames).
  void raiseAbove(::Window framed) {
    const auto at = std::find(stacked.begin(), stacked.end(), framed);
    for (auto x = std::make_reverse_iterator(at); x != stacked.rend(); ++x) XRaiseWindow(display, *x);
  }

  // The mapped windows as the server stacks them, top first; none when a
  // window manager's frame holds one of them (then it keeps their order,
  // and WM_TRANSIENT_FOR tells it to keep an owned window above its owner).
  std::optional<std::vector<::Window>> serverStacking() {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::vector<::Window> windows;
    for (unsigned i = count; i-- > 0;) {
      auto found = byX.find(children[i]);
      if (found != byX.end() && shown[found->second].frame.visible) windows.push_back(children[i]);
    }
    if (children) XFree(children);
    const auto mapped = std::count_if(shown.begin(), shown.end(), [](const auto& e) { return e.second.frame.visible; });
    if (windows.size() != static_cast<std::size_t>(mapped)) return std::nullopt;
    return windows;
  }

  // One of the windows was configured or circulated: when the server's
  // stacking is no longer the one last stacked (another client restacked a
  // window, as `xdotool windowraise` does), the layer hears it and follows,
  // as it follows a move, and its order (each owned window above its owner)
  // is then stacked again.
  void followServerStacking() {
    stackStale = false;
    const std::optional<std::vector<::Window>> server = serverStacking();
    // Only a new order of the windows last stacked is another client's doing.
    if (!server || *server == stacked ||
        !std::is_permutation(server->begin(), server->end(), stacked.begin(), stacked.end()))
      return;
    stacked = *server;
    Input input{Input::Kind::Restacked};
    for (::Window x : stacked) input.stacking.push_back(byX[x]);
    input.placements = orderPlacements;
    sink(input);
  }

  // The X input focus to the window the layer activated, once it is
  // viewable (mapped, and its window manager's frame too): tried again when
  // it is mapped or exposed, also after the server refused it because the
  // window was unmapped meanwhile. Unless the user pressed on one of the
  // windows, it is taken only from the program's own windows or from none
  // (the pointer's): a window the program brings forward of itself leaves
  // the keys with another client's window the user is typing in, as Windows
  // keeps the foreground from a program the user is not using.
  void giveFocus(bool pressed = false) {
    auto it = shown.find(focusWanted);
    if (!focusPending || it == shown.end() || !it->second.frame.visible) return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, it->second.x, &attributes) || attributes.map_state != IsViewable) return;
    ::Window holder = 0;
    int revert = 0;
    XGetInputFocus(display, &holder, &revert);
    if (!pressed && holder != None && holder != PointerRoot && !byX.count(holder) && !trayByX.count(holder)) {
      focusPending = false;
      return;
    }
    focusRefused = false;
    focusGiven = it->second.x;
    focusSerial = NextRequest(display);
    XSetInputFocus(display, it->second.x, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    focusPending = focusRefused;
  }

  void destroy(HWND window) {
    auto it = shown.find(window);
    if (it == shown.end()) return;
    cairo_surface_destroy(it->second.surface);
    XDestroyWindow(display, it->second.x);
    std::erase(stacked, it->second.x);
    byX.erase(it->second.x);
    shown.erase(it);
  }

  void setTitle(::Window x, const std::wstring& title) {
    const std::string utf8Title = toUtf8(title);
    XChangeProperty(display, x, netWmName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8Title.data()), static_cast<int>(utf8Title.size()));
    XStoreName(display, x, utf8Title.c_str());
  }

  void setClass(::Window x, char* name) {
    static char className[] = "Orvan";
    XClassHint* classHint = XAllocClassHint();
    classHint->res_name = name;
    classHint->res_class = className;
    XSetClassHint(display, x, classHint);
    XFree(classHint);
  }

  // The layer draws each window's caption bar and frame itself: a window
  // manager is asked for none of its own (Motif's hints, which the common
  // managers read), so that a window shows one title bar and one idea of
  // which window is active, and offers no Maximize where the layer has none.
  void undecorated(::Window x) {
    constexpr long kDecorationsFlag = 1L << 1;
    const long hints[5] = {kDecorationsFlag, 0, 0, 0, 0};  // flags, functions, decorations, input mode, status
    XChangeProperty(display, x, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
  }

  // Whether a window manager of the desktop's standards runs now: the
  // window its _NET_SUPPORTING_WM_CHECK names still exists (one that ended
  // leaves the property naming a window gone).
  bool managerRuns() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), managerCheck, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success)
      return false;
    const ::Window check = data && format == 32 && count == 1 ? *reinterpret_cast<const ::Window*>(data) : 0;
    if (data) XFree(data);
    XWindowAttributes attributes{};
    return check && XGetWindowAttributes(display, check, &attributes);
  }

  // A press on the layer's caption bar moves the window as a title bar's
  // does: the window manager, which owns the frame's place, is asked to move
  // it with the pointer (_NET_WM_MOVERESIZE), the press's own grab given up
  // so that it can take the pointer.
  void askToMove(const Shown& entry, const XButtonEvent& press) {
    const RECT& caption = entry.frame.caption;
    if (press.x < caption.left || press.x >= caption.right || press.y < caption.top || press.y >= caption.bottom ||
        !managerRuns())
      return;
    constexpr long kMove = 8, kSourceApplication = 1;
    XUngrabPointer(display, press.time);
    XEvent move{};
    move.xclient.type = ClientMessage;
    move.xclient.window = entry.x;
    move.xclient.message_type = moveResize;
    move.xclient.format = 32;
    move.xclient.data.l[0] = press.x_root;
    move.xclient.data.l[1] = press.y_root;
    move.xclient.data.l[2] = kMove;
    move.xclient.data.l[3] = Button1;
    move.xclient.data.l[4] = kSourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &move);
  }

  void fixSize(::Window x, const Frame& frame) {
    XSizeHints* hints = XAllocSizeHints();
    // Static gravity: a window manager keeps the window itself where the
    // layer places it and puts its frame around it, so the layer's window
    // rectangle is where the server shows the picture.
    hints->flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
    hints->x = frame.position.x;
    hints->y = frame.position.y;
    hints->min_width = hints->max_width = frame.size.cx;
    hints->min_height = hints->max_height = frame.size.cy;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(display, x, hints);
    XFree(hints);
  }

  // The watch over the window, or (`wait` false) the cursor of what lies
  // below it, the root window's.
  void showWaitCursor(::Window x, bool wait) {
    if (!wait) {
      XUndefineCursor(display, x);
      return;
    }
    if (!watch) watch = XCreateFontCursor(display, XC_watch);
    XDefineCursor(display, x, watch);
  }

  Shown& create(const Frame& frame) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = 0;  // no background: the picture covers it all
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | KeyPressMask |
                            StructureNotifyMask | FocusChangeMask;
    unsigned long mask = CWBackPixmap | CWEventMask;
    if (frame.popup) {
      attributes.override_redirect = True;
      mask |= CWOverrideRedirect;
    }
    const ::Window x = XCreateWindow(display, RootWindow(display, screen), frame.position.x, frame.position.y,
                                     static_cast<unsigned>(frame.size.cx), static_cast<unsigned>(frame.size.cy), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    XSetWMProtocols(display, x, &wmDelete, 1);
    undecorated(x);
    static char name[] = "orvan";
    setClass(x, name);
    Shown& entry = shown[frame.window];
    entry.x = x;
    entry.surface = cairo_xlib_surface_create(display, x, DefaultVisual(display, screen), frame.size.cx, frame.size.cy);
    byX[x] = frame.window;
    return entry;
  }

  // What an applied frame still needs once every frame is in place.
  struct Unfinished {
    HWND window = nullptr;
    bool map = false;
    RectUnion paint;  // what changed of the picture
  };

  Unfinished apply(Frame frame) {
    auto it = shown.find(frame.window);
    if (it == shown.end() && !frame.visible) return {};
    Shown& entry = it != shown.end() ? it->second : create(frame);
    const Frame& was = entry.frame;
    const bool fresh = was.window == nullptr;
    if (fresh || was.title != frame.title) setTitle(entry.x, frame.title);
    if (was.waitCursor != frame.waitCursor) showWaitCursor(entry.x, frame.waitCursor);
    const bool resized = was.size.cx != frame.size.cx || was.size.cy != frame.size.cy;
    const bool placed = placedByProgram(entry, frame.position);
    if (!fresh && !placed) frame.position = was.position;
    if (fresh || resized || placed) {
      fixSize(entry.x, frame);
      XMoveResizeWindow(display, entry.x, frame.position.x, frame.position.y, static_cast<unsigned>(frame.size.cx),
                        static_cast<unsigned>(frame.size.cy));
      cairo_xlib_surface_set_size(entry.surface, frame.size.cx, frame.size.cy);
    }
    RectUnion changed = takeChanged(frame.picture.get());
    if (fresh || resized) changed = RectUnion({0, 0, frame.size.cx, frame.size.cy});
    const bool map = frame.visible && (fresh || !was.visible);
    const bool unmap = !frame.visible && was.visible;
    const HWND window = frame.window;
    if (!frame.picture) frame.picture = std::move(entry.frame.picture);  // hidden: keep the last picture
    entry.frame = std::move(frame);
    if (map) stacked.clear();  // coming up: stacked again in the layer's order
    if (unmap) XUnmapWindow(display, entry.x);
    return {window, map, entry.frame.visible ? std::move(changed) : RectUnion{}};
  }

  // Whether the place a frame brings is one the program gave the window
  // since the last place handed over or followed. A frame read before the
  // layer followed a move on the server (a window manager's drag) brings
  // an older place, and one read after brings a followed place: sent to the
  // server, either would pull the window back from where the user took it.
  static bool placedByProgram(Shown& entry, POINT position) {
    const auto same = [position](POINT other) { return other.x == position.x && other.y == position.y; };
    if (same(entry.handed)) return false;
    entry.handed = position;
    const auto caughtUp = std::find_if(entry.followed.begin(), entry.followed.end(), same);
    const bool followed = caughtUp != entry.followed.end();
    entry.followed.erase(entry.followed.begin(), followed ? std::next(caughtUp) : entry.followed.end());
    return !followed;
  }

  void finish(const Unfinished& frame) {
    auto it = shown.find(frame.window);
    if (it == shown.end()) return;
    if (frame.map) {
      XMapWindow(display, it->second.x);
      if (it->second.frame.popup) grabPointer(it->second.x);
    }
    if (!frame.paint.empty()) paint(it->second, frame.paint);
  }

  // The X window was configured: when the user or a window manager moved or
  // sized it, the layer hears its place on the screen and size as the
  // server has them now (a notice of an older change of the layer's own
  // then matches what it asked since, and is no move). In a window
  // manager's frame, its place is the one the manager's own notice tells:
  // the server has only its place in the frame, and the frame may not be
  // in place yet.
  void followConfigure(HWND window, Shown& entry, const XConfigureEvent& notice) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The parent read after the place: a place read in a frame the window
    // went into meanwhile is not taken for one on the screen.
    if (!XGetGeometry(display, entry.x, &root, &x, &y, &width, &height, &border, &depth) ||
        !XQueryTree(display, entry.x, &root, &parent, &children, &count))
      return;
    if (children) XFree(children);
    Frame& known = entry.frame;
    POINT position{x, y};
    if (notice.send_event)
      position = {notice.x, notice.y};
    else if (parent != root)
      position = known.position;
    const SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
    if (position.x == known.position.x && position.y == known.position.y && size.cx == known.size.cx &&
        size.cy == known.size.cy)
      return;
    known.position = position;
    known.size = size;
    // Bounded: a thread that hands no frame through a long drag keeps the
    // latest places, which its frames then bring.
    constexpr std::size_t kFollowedKept = 256;
    if (entry.followed.size() == kFollowedKept) entry.followed.pop_front();
    entry.followed.push_back(position);
    Input input{Input::Kind::Moved, window, known.position};
    input.size = size;
    sink(input);
  }

  // A mapped pop-up takes the pointer, as a menu does: a press beyond the
  // program's windows reaches it (at a point outside it) and closes it. The
  // program's own windows keep their events (owner_events). The grab ends
  // with the pop-up's window, when it is unmapped or destroyed.
  void grabPointer(::Window popup) {
    XGrabPointer(display, popup, True, ButtonPressMask | ButtonReleaseMask | ButtonMotionMask, GrabModeAsync,
                 GrabModeAsync, 0, 0, CurrentTime);
  }

  void paint(Shown& entry, const RectUnion& area) {
    if (!entry.frame.picture) return;
    Picture& picture = *entry.frame.picture;
    std::lock_guard lock(picture.mutex);
    if (!putPicture(entry.x, picture, area))
      paintPicture(entry.surface, picture.pixels, picture.size, picture.size, &area);
  }

  // The picture's parts sent as they are, on a screen that keeps its pixels
  // as the picture does (24-bit true colour): a plain image request each.
  // cairo sends them through shared memory, and the server's notice that it
  // is done with it woke this thread a second time for every paint. False
  // on another screen, which cairo converts for.
  bool putPicture(::Window x, const Picture& picture, const RectUnion& area) {
    if (!picturesAsScreen) return false;
    const SIZE size = picture.size;
    if (size.cx <= 0 || size.cy <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy))
      return true;
    XImage image{};
    image.width = size.cx;
    image.height = size.cy;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.pixels.data()));
    image.byte_order = image.bitmap_bit_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = image.bitmap_pad = image.bits_per_pixel = 32;
    image.depth = 24;
    image.bytes_per_line = size.cx * 4;
    image.red_mask = 0xFF0000;
    image.green_mask = 0x00FF00;
    image.blue_mask = 0x0000FF;
    if (!XInitImage(&image)) return false;
    if (!pictureGc) pictureGc = XCreateGC(display, x, 0, nullptr);
    RECT r{};
    const RECT whole{0, 0, size.cx, size.cy};
    for (const RECT& part : area.rects())
      if (IntersectRect(&r, &part, &whole))
        XPutImage(display, x, pictureGc, &image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                  static_cast<unsigned>(r.bottom - r.top));
    return true;
  }

  // A picture drawn over a window's surface, scaled to `area`; only within
  // `part` (of the surface) when one is given.
  static void paintPicture(cairo_surface_t* target, const std::vector<std::uint32_t>& pixels, SIZE size, SIZE area,
                           const RectUnion* part = nullptr) {
    if (size.cx <= 0 || size.cy <= 0 ||
        pixels.size() != static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy))
      return;
    cairo_surface_t* picture =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())),
                                            CAIRO_FORMAT_RGB24, size.cx, size.cy, size.cx * 4);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (part) {
      for (const RECT& r : part->rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_clip(cr);
    }
    if (area.cx != size.cx || area.cy != size.cy)
      cairo_scale(cr, static_cast<double>(area.cx) / size.cx, static_cast<double>(area.cy) / size.cy);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_flush(target);
  }

  // The icon's own window: asked to dock in the tray when a tray manager
  // owns the screen's tray selection, else shown as a small top-level window.
  TrayShown& createTray(const TrayFrame& frame) {
    constexpr int kTraySize = 24;  // a tray sizes the icon to its own height
    const int screen = DefaultScreen(display);
    const ::Window manager = XGetSelectionOwner(display, trayManager);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
    // Without a tray, the icon's window stands where a tray would, whole and
    // unframed: a window manager would frame it and place the frame, pushed
    // off the screen's corner.
    attributes.override_redirect = manager ? False : True;
    const ::Window x =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, kTraySize, kTraySize, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
    static char name[] = "orvan-tray";
    setClass(x, name);
    // XEmbed: protocol version 0, mapped once embedded.
    const long info[2] = {0, 1};
    XChangeProperty(display, x, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    TrayShown& entry = trays[{frame.owner, frame.id}];
    entry.x = x;
    entry.area = {kTraySize, kTraySize};
    entry.surface = cairo_xlib_surface_create(display, x, DefaultVisual(display, screen), kTraySize, kTraySize);
    trayByX[x] = {frame.owner, frame.id};
    if (manager) {
      askToDock(manager, x);
    } else {
      // In the screen's bottom-right corner, where a notification area
      // stands, out of the way of the program's windows.
      const int left = DisplayWidth(display, screen) - kTraySize, top = DisplayHeight(display, screen) - kTraySize;
      XMoveWindow(display, x, left, top);
      XMapRaised(display, x);
    }
    return entry;
  }

  void askToDock(::Window manager, ::Window icon) {
    constexpr long kRequestDock = 0;
    XEvent dock{};
    dock.xclient.type = ClientMessage;
    dock.xclient.window = manager;
    dock.xclient.message_type = trayOpcode;
    dock.xclient.format = 32;
    dock.xclient.data.l[0] = CurrentTime;
    dock.xclient.data.l[1] = kRequestDock;
    dock.xclient.data.l[2] = static_cast<long>(icon);
    XSendEvent(display, manager, False, NoEventMask, &dock);
  }

  // A tray manager that starts later (the desktop's panel after the
  // program) announces itself on the root window: every icon moves into it.
  void trayManagerArrived(::Window manager) {
    XSetWindowAttributes managed{};
    managed.override_redirect = False;
    for (auto& [key, entry] : trays) {
      XUnmapWindow(display, entry.x);
      XChangeWindowAttributes(display, entry.x, CWOverrideRedirect, &managed);
      askToDock(manager, entry.x);
    }
  }

  void applyTray(TrayFrame frame) {
    auto it = trays.find({frame.owner, frame.id});
    TrayShown& entry = it != trays.end() ? it->second : createTray(frame);
    if (it == trays.end() || entry.frame.tip != frame.tip) setTitle(entry.x, frame.tip);
    entry.frame = std::move(frame);
    paintTray(entry);
  }

  void destroyTray(const TrayKey& key) {
    auto it = trays.find(key);
    if (it == trays.end()) return;
    cairo_surface_destroy(it->second.surface);
    XDestroyWindow(display, it->second.x);
    trayByX.erase(it->second.x);
    trays.erase(it);
  }

  // The icon's picture scaled to the window the tray gave it.
  void paintTray(TrayShown& entry) { paintPicture(entry.surface, entry.frame.pixels, entry.frame.size, entry.area); }

  void handleTray(XEvent& event, const TrayKey& key) {
    TrayShown& entry = trays[key];
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) paintTray(entry);
        break;
      case ConfigureNotify:
        entry.area = {event.xconfigure.width, event.xconfigure.height};
        cairo_xlib_surface_set_size(entry.surface, entry.area.cx, entry.area.cy);
        paintTray(entry);
        break;
      case ButtonPress: {
        const unsigned button = event.xbutton.button;
        if (button != Button1 && button != Button3) break;
        Input input{Input::Kind::TrayPress, key.first, {event.xbutton.x, event.xbutton.y}, button == Button3};
        input.trayId = key.second;
        sink(input);
        break;
      }
      default:
        break;
    }
  }

  void handle(XEvent& event) {
    if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(display) &&
        event.xclient.message_type == managerAnnounced && static_cast<Atom>(event.xclient.data.l[1]) == trayManager) {
      trayManagerArrived(static_cast<::Window>(event.xclient.data.l[2]));
      return;
    }
    if (auto icon = trayByX.find(event.xany.window); icon != trayByX.end()) {
      handleTray(event, icon->second);
      return;
    }
    auto found = byX.find(event.xany.window);
    if (found == byX.end()) return;
    const HWND window = found->second;
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) {
          Shown& entry = shown[window];
          paint(entry, RectUnion({0, 0, entry.frame.size.cx, entry.frame.size.cy}));
        }
        if (window == focusWanted) giveFocus();
        break;
      case MapNotify:
        if (window == focusWanted) giveFocus();
        break;
      case UnmapNotify:
        sink({Input::Kind::Unmapped, window});
        break;
      case ClientMessage:
        if (event.xclient.message_type == wmProtocols && static_cast<Atom>(event.xclient.data.l[0]) == wmDelete)
          sink({Input::Kind::Close, window});
        break;
      case ConfigureNotify:
        // A restacking by another client comes as the server's own notice.
        // One sent by a client is a window manager's word on the window's
        // place, also when it refuses the layer's restacking (and keeps the
        // stacking its own): taken for a restacking, followed and asked for
        // again, it was refused again, without end.
        if (!event.xconfigure.send_event) stackStale = true;
        followConfigure(window, shown[window], event.xconfigure);
        break;
      case FocusIn:
        // Another client, a window manager, gave the window the keys after
        // the layer last gave them (the user turned to it, or the manager
        // focused a window it mapped): the layer activates it, so the two
        // agree on the active window. The pointer's focus is no one's choice.
        if (event.xfocus.window != focusGiven && event.xfocus.serial >= focusSerial &&
            event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyPointer &&
            event.xfocus.detail != NotifyInferior)
          sink({Input::Kind::Focused, window});
        break;
      case CirculateNotify:  // another client circulated the windows (XCirculateSubwindows)
        stackStale = true;
        break;
      case ReparentNotify:
        if (event.xreparent.parent != DefaultRootWindow(display)) raiseAbove(event.xreparent.window);
        break;
      case ButtonPress:
      case ButtonRelease: {
        const unsigned button = event.xbutton.button;
        if (button != Button1 && button != Button3) break;
        Input input{Input::Kind::Release, window, {event.xbutton.x, event.xbutton.y}, button == Button3};
        if (event.type == ButtonPress) {
          constexpr Time kDoubleClick = 500;  // milliseconds, as Windows' default
          const bool twice = lastPress.x == event.xbutton.window && lastPress.button == button &&
                             event.xbutton.time - lastPress.time <= kDoubleClick;
          input.kind = twice ? Input::Kind::DoublePress : Input::Kind::Press;
          lastPress = twice ? Click{} : Click{event.xbutton.window, button, event.xbutton.time};
          if (button == Button1) askToMove(shown[window], event.xbutton);
        }
        sink(input);
        break;
      }
      case MotionNotify:
        sink({Input::Kind::Move, window, {event.xmotion.x, event.xmotion.y}, (event.xmotion.state & Button3Mask) != 0});
        break;
      case KeyPress: {
        const int vk = virtualKeyOf(XLookupKeysym(&event.xkey, 0));
        if (!vk) break;
        Input input{Input::Kind::Key, window};
        input.virtualKey = vk;
        input.modifiers = modifiersOf(event.xkey.state);
        input.capsLock = (event.xkey.state & LockMask) != 0;
        sink(input);
        break;
      }
      default:
        break;
    }
  }
};

std::unique_ptr<X11Screen> X11Screen::open(InputSink sink) {
  const NoPipeSignal quiet;
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  XSetErrorHandler(ignoreError);
  XSetIOErrorHandler(keepGoing);
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  XSetIOErrorExitHandler(display, Impl::connectionBroke, impl.get());
  impl->sink = std::move(sink);
  if (pipe2(impl->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(display);
    return nullptr;
  }
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  impl->screenSize = {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  impl->picturesAsScreen = DefaultDepth(display, DefaultScreen(display)) == 24 && visual->c_class == TrueColor &&
                           visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
                           visual->blue_mask == 0x0000FF;
  impl->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", 0);
  impl->wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", 0);
  impl->netWmName = XInternAtom(display, "_NET_WM_NAME", 0);
  impl->utf8 = XInternAtom(display, "UTF8_STRING", 0);
  impl->motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", 0);
  impl->managerCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
  impl->moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", 0);
  const std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
  impl->trayManager = XInternAtom(display, tray.c_str(), 0);
  impl->trayOpcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", 0);
  impl->xembedInfo = XInternAtom(display, "_XEMBED_INFO", 0);
  impl->managerAnnounced = XInternAtom(display, "MANAGER", 0);
  // Where a tray manager announces itself.
  XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<X11Screen>(new X11Screen(std::move(impl)));
}

void writePicture(Picture& picture, SIZE size, const RECT& area, const std::vector<std::uint32_t>& pixels) {
  const auto width = static_cast<std::size_t>(area.right - area.left);
  if (area.left < 0 || area.top < 0 || area.right > size.cx || area.bottom > size.cy || width == 0 ||
      pixels.size() != width * static_cast<std::size_t>(area.bottom - area.top))
    return;
  std::lock_guard lock(picture.mutex);
  const auto stride = static_cast<std::size_t>(size.cx);
  if (picture.size.cx != size.cx || picture.size.cy != size.cy) {
    picture.size = size;
    picture.pixels.assign(stride * static_cast<std::size_t>(size.cy), 0);
    picture.changed = RectUnion({0, 0, size.cx, size.cy});
  }
  RECT changed{area.right, area.bottom, 0, 0};
  for (LONG y = area.top; y < area.bottom; ++y) {
    const std::uint32_t* now = pixels.data() + static_cast<std::size_t>(y - area.top) * width;
    std::uint32_t* was =
        picture.pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(area.left);
    if (std::equal(now, now + width, was)) continue;
    LONG left = 0, right = static_cast<LONG>(width);
    while (now[left] == was[left]) ++left;
    while (now[right - 1] == was[right - 1]) --right;
    changed = {std::min(changed.left, area.left + left), std::min(changed.top, y),
               std::max(changed.right, area.left + right), y + 1};
    std::copy(now + left, now + right, was + left);
  }
  picture.changed.add(changed);
}

X11Screen::X11Screen(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Screen::~X11Screen() {
  impl_->stopping = true;
  impl_->nudge();
  impl_->thread.join();
  if (!impl_->broken) {
    for (auto& [window, entry] : impl_->shown) cairo_surface_destroy(entry.surface);
    for (auto& [key, entry] : impl_->trays) cairo_surface_destroy(entry.surface);
    if (impl_->pictureGc) XFreeGC(impl_->display, impl_->pictureGc);
    XCloseDisplay(impl_->display);
  }
  close(impl_->wake[0]);
  close(impl_->wake[1]);
}

void X11Screen::show(Frame frame) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    impl_->pending[frame.window] = std::move(frame);
  }
  impl_->nudge();
}

void X11Screen::showNow(Frame frame) {
  std::unique_lock lock(impl_->mutex);
  if (impl_->disconnected) return;
  impl_->pending[frame.window] = std::move(frame);
  const std::uint64_t ticket = ++impl_->handedOver;
  impl_->nudge();
  // Bounded: a server that stopped reading must not hold the program.
  impl_->flushedChanged.wait_for(lock, std::chrono::seconds(2), [&] { return impl_->flushed >= ticket; });
}

void X11Screen::stack(std::vector<HWND> topFirst, std::uint64_t placements, HWND active, bool pressed) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    const bool pressedBefore = impl_->pendingStacking && impl_->pendingStacking->pressed;
    impl_->pendingStacking = Impl::Stacking{std::move(topFirst), placements, active, pressed || pressedBefore};
  }
  impl_->nudge();
}

void X11Screen::forget(HWND window) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    impl_->pending.erase(window);
    impl_->gone.push_back(window);
  }
  impl_->nudge();
}

void X11Screen::showTray(TrayFrame frame) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    impl_->pendingTrays[{frame.owner, frame.id}] = std::move(frame);
  }
  impl_->nudge();
}

void X11Screen::forgetTray(HWND owner, UINT id) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    impl_->pendingTrays.erase({owner, id});
    impl_->goneTrays.push_back({owner, id});
  }
  impl_->nudge();
}

SIZE X11Screen::size() const { return impl_->screenSize; }

bool X11Screen::connected() const { return !impl_->disconnected; }

void X11Screen::bell() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->disconnected) return;
    ++impl_->bells;
  }
  impl_->nudge();
}

}  // namespace platform::display
