// What the on-screen tests share (the layer's display tests and Tavrin's):
// an X server of the test's own (Xvfb), programs started on it with an
// environment of their own, and what the server shows and does, read from
// the server itself: its windows (by title, their place and size with the
// frame, their stacking order, WM_TRANSIENT_FOR), their pixels, and the
// user's mouse and keys through XTest, the cursor shown through XFIXES. Header-only; a test program that
// includes it links X11, Xtst and Xfixes, and includes it after its other headers
// (Xlib's macros must not meet them).
#pragma once

#include <platform/draw.h>
#include <win/gdi.h>
#include <win/user.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

extern char** environ;

namespace xtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where a top-level window's client area starts in its picture and X window:
// the frame and caption bar the layer draws.
constexpr POINT kClientInPicture{3, 23};

// Polls the condition in real time until it holds; false when it never did.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program, started with extra environment (less the `drop` variables), its
// output in a file (its standard error too, unless `errors` names a file of
// their own), when given in a working folder of its own, and its standard
// input a pipe the test writes lines to (say).
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::vector<std::string>& environment, const fs::path& output,
          const std::vector<std::string>& drop = {}, const fs::path& workingFolder = {}, const fs::path& errors = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = std::find(drop.begin(), drop.end(), name) != drop.end();
      for (const auto& extra : environment) replaced = replaced || extra.starts_with(name + "=");
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int input[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors.empty())
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    input_ = input[1];
  }
  ~Process() {
    endInput();
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!waitEnd(5s)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  // Writes a line to the program's standard input.
  bool say(const std::string& line) {
    const std::string text = line + "\n";
    return input_ >= 0 && write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void endInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Whether it ended (within the time given) and how.
  std::optional<int> waitEnd(std::chrono::milliseconds timeout) {
    int status = 0;
    const bool ended = waitFor(
        [&] {
          if (pid_ <= 0) return true;
          if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
          pid_ = -1;
          return true;
        },
        timeout);
    if (!ended) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// An Xvfb of the test's own, its screen `size` ("1024x768"), on the first
// display number from 90 up that nobody holds (Xvfb's lock file decides),
// listening on no TCP port.
class XServer {
 public:
  explicit XServer(const std::string& size = "1024x768") {
    const std::string screen = size + "x24";
    for (int number = 90; number < 140 && display_.empty(); ++number) {
      const std::string tag = std::to_string(number);
      if (fs::exists("/tmp/.X" + tag + "-lock") || fs::exists("/tmp/.X11-unix/X" + tag)) continue;
      // Claimed while this server runs, also against tests in other network
      // namespaces (where the server's abstract socket does not clash).
      const int claim = open(("/tmp/.orvan-xvfb-" + tag + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (claim < 0) continue;
      if (flock(claim, LOCK_EX | LOCK_NB) != 0) {
        close(claim);
        continue;
      }
      const std::string name = ":" + tag;
      // -noreset: the server would otherwise start over (and refuse clients
      // meanwhile) each time its last client leaves, such as the probe below.
      const char* argv[] = {"Xvfb",    name.c_str(), "-nolisten",    "tcp",  "-noreset",
                            "-screen", "0",          screen.c_str(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = -1;
      const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
      posix_spawn_file_actions_destroy(&actions);
      // Up once it takes a client; a server that cannot take the number ends.
      bool ended = false;
      const bool up = spawned &&
                      waitFor(
                          [&] {
                            ended = waitpid(pid, nullptr, WNOHANG) == pid;
                            if (ended) return true;
                            Display* probe = XOpenDisplay(name.c_str());
                            if (probe) XCloseDisplay(probe);
                            return probe != nullptr;
                          },
                          20s) &&
                      !ended;
      if (up) {
        pid_ = pid;
        display_ = name;
        number_ = tag;
        claim_ = claim;
        continue;
      }
      if (spawned && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      close(claim);
    }
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

  // The server stops answering its clients without closing their
  // connections, as a wedged one does (a server stopped, SIGSTOP), until it
  // is stopped for good.
  void wedge() const {
    if (pid_ > 0) kill(pid_, SIGSTOP);
  }

  // Ends the server, as a session's end or a restart does (SIGTERM), or at
  // once (SIGKILL), also once wedged: every client's connection breaks.
  void stop(int signal = SIGTERM) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    kill(pid_, SIGCONT);  // a wedged server takes SIGTERM once it runs again
    waitpid(pid_, nullptr, 0);
    removeLeftovers();
    close(claim_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  // A server killed at once leaves its lock file and socket behind, which
  // would keep every later server from its display number: they go, as the
  // server's own end removes them, while the number is still claimed.
  void removeLeftovers() const {
    const std::string lock = "/tmp/.X" + number_ + "-lock";
    pid_t owner = 0;
    std::ifstream(lock) >> owner;
    if (owner != pid_) return;
    std::error_code ignored;
    fs::remove("/tmp/.X11-unix/X" + number_, ignored);
    fs::remove(lock, ignored);
  }

  int claim_ = -1;
  std::string display_, number_;
};

// A window's place on the screen and its size, as the X server has them:
// the whole window the user sees, frame and caption bar included.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  POINT centre() const { return {x + width / 2, y + height / 2}; }
};

inline std::string describe(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
         std::to_string(g.y);
}

// The desktop's window manager, openbox, on the server, with a home folder
// of its own that goes with it; the test waits for it to manage the screen
// (Desktop::windowManagerRuns).
class Openbox {
 public:
  Openbox(const std::string& display, const fs::path& home) : home_(home) {
    fs::create_directories(home);
    process_.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                     std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home.string(),
                                              "XDG_CONFIG_HOME=" + (home / "config").string(),
                                              "XDG_CACHE_HOME=" + (home / "cache").string()},
                     home / "openbox.log");
  }
  ~Openbox() {
    process_.reset();
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

  bool started() const { return process_->started(); }
  std::string log() const { return readFile(home_ / "openbox.log"); }

 private:
  fs::path home_;
  std::optional<Process> process_;
};

// The test's own connection to the server: what it shows, and the user.
class Desktop {
 public:
  explicit Desktop(const std::string& name) {
    // A window that went away meanwhile is an answer here, not a fatal error.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(name.c_str());
    // The test's font cursors are the server's own (the cursor theme
    // "core"), as the scenes' are: a theme's watch is animated, and the
    // server tells each of its pictures in turn as the cursor it shows.
    if (!display_) return;
    XrmInitialize();
    resources_ = XrmGetStringDatabase("Xcursor.theme: core");
    XrmSetDatabase(display_, resources_);
  }
  ~Desktop() {
    if (display_) XCloseDisplay(display_);
    if (resources_) XrmDestroyDatabase(resources_);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Display* display() const { return display_; }
  SIZE size() const {
    return {DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
  }

  // The top-level windows, bottom of the stacking order first.
  std::vector<Window> stacking() const { return childrenOf(DefaultRootWindow(display_)); }

  // Whether `upper` lies above `lower` in the stacking order.
  bool above(Window upper, Window lower) const {
    const std::vector<Window> order = stacking();
    const auto up = std::find(order.begin(), order.end(), upper), low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up > low;
  }

  std::string title(Window window) const {
    char* name = nullptr;
    std::string text;
    if (XFetchName(display_, window, &name) && name) text = name;
    if (name) XFree(name);
    return text;
  }

  bool viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }

  // A window's children, bottom of their stacking order first.
  std::vector<Window> childrenOf(Window window) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, window, &root, &parent, &children, &count);
    std::vector<Window> windows(children, children + count);
    if (children) XFree(children);
    return windows;
  }

  // The top-level window that holds `window`: itself, or the frame a window
  // manager put it in.
  Window outer(Window window) const {
    for (;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (!parent || parent == root) return window;
      window = parent;
    }
  }

  // The viewable window whose title has `title` (or is `title`, when
  // `whole`), once there is one, also in a window manager's frame; 0 when
  // none came.
  Window findWindow(const std::string& title, bool whole = false, std::chrono::milliseconds timeout = 30s) const {
    Window found = 0;
    waitFor(
        [&] {
          auto consider = [&](Window window) {
            const std::string name = this->title(window);
            if (viewable(window) && (whole ? name == title : name.find(title) != std::string::npos)) found = window;
          };
          for (Window top : stacking()) {
            consider(top);
            for (Window framed : childrenOf(top)) consider(framed);
          }
          return found != 0;
        },
        timeout);
    return found;
  }

  Geometry geometry(Window window) const {
    XWindowAttributes attributes{};
    Geometry g;
    if (!XGetWindowAttributes(display_, window, &attributes)) return g;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
  }

  Window transientFor(Window window) const {
    Window owner = 0;
    return XGetTransientForHint(display_, window, &owner) ? owner : 0;
  }

  // What the server shows, for a failure's message: each top-level window,
  // top of the stacking order first, with its title, place and size (frame
  // included), the windows a window manager's frame holds, and whether it
  // is unmapped, override-redirect (a dropped list) or transient for
  // another window.
  std::string tree() const {
    std::ostringstream text;
    text << "the X server's windows, top first:\n";
    const std::vector<Window> order = stacking();
    for (auto window = order.rbegin(); window != order.rend(); ++window) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_, *window, &attributes)) continue;
      text << "  0x" << std::hex << *window << std::dec << " \"" << title(*window) << "\" "
           << describe(geometry(*window));
      for (Window framed : childrenOf(*window))
        text << " framing 0x" << std::hex << framed << std::dec << " \"" << title(framed) << "\"";
      if (attributes.map_state != IsViewable) text << " unmapped";
      if (attributes.override_redirect) text << " override-redirect";
      if (const Window owner = transientFor(*window)) text << " transient-for 0x" << std::hex << owner << std::dec;
      text << "\n";
    }
    return text.str();
  }

  // From now on the server's notices of the top-level windows (made,
  // stacked, circulated, mapped, unmapped, gone) are kept, so that a test
  // can tell where each window lay at the very moment it came up.
  void watchStacking() {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    watchedOrder_ = stacking();
    watchedMapped_.clear();
    for (Window window : watchedOrder_)
      if (viewable(window)) watchedMapped_.push_back(window);
  }

  // Each moment, by the notices kept since watchStacking (read here), at
  // which `lower` was mapped above a mapped `upper`; empty when there was
  // none.
  std::string mappedAbove(Window lower, Window upper) {
    XSync(display_, False);
    std::vector<Window>& order = watchedOrder_;  // bottom first
    std::vector<Window>& mapped = watchedMapped_;
    auto at = [&](Window window) { return std::find(order.begin(), order.end(), window); };
    auto isMapped = [&](Window window) { return std::find(mapped.begin(), mapped.end(), window) != mapped.end(); };
    std::string found;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify) {
        order.push_back(event.xcreatewindow.window);
      } else if (event.type == DestroyNotify) {
        std::erase(order, event.xdestroywindow.window);
        std::erase(mapped, event.xdestroywindow.window);
      } else if (event.type == ConfigureNotify) {
        const Window window = event.xconfigure.window;
        std::erase(order, window);
        order.insert(event.xconfigure.above ? at(event.xconfigure.above) + 1 : order.begin(), window);
      } else if (event.type == CirculateNotify) {
        const Window window = event.xcirculate.window;
        std::erase(order, window);
        order.insert(event.xcirculate.place == PlaceOnTop ? order.end() : order.begin(), window);
      } else if (event.type == MapNotify) {
        mapped.push_back(event.xmap.window);
      } else if (event.type == UnmapNotify) {
        std::erase(mapped, event.xunmap.window);
      } else {
        continue;
      }
      if (isMapped(lower) && isMapped(upper) && at(lower) > at(upper))
        found += "\"" + title(lower) + "\" lay above \"" + title(upper) + "\" after notice " +
                 std::to_string(event.type) + "\n";
    }
    return found;
  }

  // The viewable windows on the screen that do not lie wholly inside it,
  // each with its place; empty when every one does.
  std::string windowsOffTheScreen() const {
    const SIZE screen = size();
    std::string off;
    for (Window window : stacking()) {
      if (!viewable(window)) continue;
      const Geometry g = geometry(window);
      if (g.x >= 0 && g.y >= 0 && g.right() <= screen.cx && g.bottom() <= screen.cy) continue;
      off += "\"" + title(window) + "\" at " + describe(g) + "\n";
    }
    return off;
  }

  // The colours X shows over the whole of a window, row by row, each as a
  // COLORREF; empty when there is no such window.
  std::vector<COLORREF> colours(Window window) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return {};
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<COLORREF> shown;
    shown.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        shown.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
      }
    }
    XDestroyImage(image);
    return shown;
  }

  // The colour X shows at a point of a window, as 0x00RRGGBB.
  unsigned long pixel(Window window, POINT at) const {
    XImage* image = XGetImage(display_, window, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long shown = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return shown;
  }

  // The middle of the first block of `size` pixels all of `colour`
  // (0x00RRGGBB) in an area of a window (its own coordinates), row by row
  // from the top: a field, where a line of the colour (a frame's highlight)
  // is none; nothing when there is none.
  std::optional<POINT> findBlock(Window window, RECT area, unsigned long colour, SIZE size) const {
    const int width = area.right - area.left, height = area.bottom - area.top;
    XImage* image = XGetImage(display_, window, area.left, area.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    // Per column, how many pixels of the colour end at the current row.
    std::vector<int> tall(static_cast<std::size_t>(width), 0);
    std::optional<POINT> found;
    for (int y = 0; !found && y < height; ++y) {
      int run = 0;
      for (int x = 0; !found && x < width; ++x) {
        int& column = tall[static_cast<std::size_t>(x)];
        column = (XGetPixel(image, x, y) & 0xFFFFFF) == colour ? column + 1 : 0;
        run = column >= size.cy ? run + 1 : 0;
        if (run == size.cx) found = POINT{area.left + x - size.cx / 2, area.top + y - size.cy / 2};
      }
    }
    XDestroyImage(image);
    return found;
  }

  // The list a combo box dropped: a viewable top-level window of the
  // layer's that the window manager neither frames nor places
  // (override-redirect); 0 when none is.
  Window droppedList() const {
    for (Window window : stacking()) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable &&
          attributes.override_redirect && className(window) == "orvan")
        return window;
    }
    return 0;
  }

  // A window's class (WM_CLASS's name); empty when it has none.
  std::string className(Window window) const {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return "";
    const std::string name = hint.res_name ? hint.res_name : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
  }

  // Whether a dropped list shows `rows` rows of `rowHeight` pixels: the
  // highlight across row `current` (none for -1), dark text on white in the
  // others; a scroll bar at the right when `scrolls`.
  bool listShowsItems(Window list, int rows, int rowHeight, bool scrolls, int current, std::string& why) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, list, &a)) return false;
    XImage* image = XGetImage(display_, list, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    auto colour = [&](int x, int y) {
      const unsigned long p = XGetPixel(image, x, y);
      return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const int right = a.width - 4 - (scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const bool highlighted =
        current < 0 || colour(right, 1 + current * rowHeight + rowHeight / 2) == GetSysColor(COLOR_HIGHLIGHT);
    int ink = 0, paper = 0;
    for (int item = 0; item < rows; ++item) {
      if (item == current) continue;
      for (int x = 2; x < a.width / 2; ++x) {
        const COLORREF c = colour(x, 1 + item * rowHeight + rowHeight / 2);
        ink += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
        paper += c == GetSysColor(COLOR_WINDOW);
      }
    }
    XDestroyImage(image);
    why = "highlight " + std::to_string(highlighted) + ", text pixels " + std::to_string(ink) + ", white " +
          std::to_string(paper);
    const bool others = rows > (current >= 0 ? 1 : 0);  // a list of one item shows its highlight alone
    return highlighted && (!others || (ink > 0 && paper > ink));
  }

  // Whether the X window shows exactly the layer's picture of it.
  bool matchesPicture(Window window, const fs::path& png, std::string& why) const {
    HBITMAP picture = platform::readPng(png);
    if (!picture) {
      why = "no picture " + png.string();
      return false;
    }
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    const bool sameSize = attributes.width == info.bmWidth && attributes.height == info.bmHeight;
    why = sameSize ? "" : "sizes differ";
    const bool same = sameSize && shows(
                                      window, {0, 0}, {info.bmWidth, info.bmHeight},
                                      [&](int x, int y) { return platform::bitmapPixel(picture, x, y); }, why);
    DeleteObject(picture);
    return same;
  }

  // Whether the X window shows, from `at` on (its own coordinates), an area
  // of `size` exactly as `drawn` gives each of its pixels.
  bool shows(Window window, POINT at, SIZE size, const std::function<COLORREF(int x, int y)>& drawn,
             std::string& why) const {
    XImage* image = XGetImage(display_, window, at.x, at.y, static_cast<unsigned>(size.cx),
                              static_cast<unsigned>(size.cy), AllPlanes, ZPixmap);
    if (!image) {
      why = "no image";
      return false;
    }
    bool same = true;
    for (int y = 0; same && y < size.cy; ++y) {
      for (int x = 0; same && x < size.cx; ++x) {
        const unsigned long shown = XGetPixel(image, x, y);
        const COLORREF colour = drawn(x, y);
        same = ((shown >> 16) & 0xFF) == GetRValue(colour) && ((shown >> 8) & 0xFF) == GetGValue(colour) &&
               (shown & 0xFF) == GetBValue(colour);
        if (!same) {
          char colours[64];
          std::snprintf(colours, sizeof colours, ": shown %06lX, drawn %06lX", shown & 0xFFFFFF,
                        static_cast<unsigned long>(RGB(GetBValue(colour), GetGValue(colour), GetRValue(colour))));
          why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs" + colours;
        }
      }
    }
    XDestroyImage(image);
    return same;
  }

  // The user clicks a point of an X window, in its own coordinates.
  void click(Window window, POINT at) const {
    press(window, at);
    release();
  }

  // The user clicks a point of a window's client area (as the layer lays it out).
  void clickClient(Window window, POINT client) const {
    click(window, {kClientInPicture.x + client.x, kClientInPicture.y + client.y});
  }

  void key(KeySym sym) const {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

  void type(const std::string& text) const {
    for (char c : text) {
      if (c == '-')
        key(XK_minus);
      else if (c == '.')
        key(XK_period);
      else
        key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }

  // Keys held together, as Ctrl+Shift+Tab: pressed in order, released in
  // the reverse order.
  void chord(const std::vector<KeySym>& keys) const {
    for (KeySym sym : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), True, CurrentTime);
    for (auto sym = keys.rbegin(); sym != keys.rend(); ++sym)
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *sym), False, CurrentTime);
    XSync(display_, False);
  }

  // The user moves the pointer to a point of the screen.
  void pointAt(POINT at) const {
    XTestFakeMotionEvent(display_, -1, at.x, at.y, CurrentTime);
    XSync(display_, False);
  }

  // The cursor the server shows now where the pointer is: its size, hot
  // spot and pixels (empty without the XFIXES extension).
  std::vector<unsigned long> cursorShown() const {
    int event = 0, error = 0, major = 6, minor = 0;
    if (!XFixesQueryExtension(display_, &event, &error) || !XFixesQueryVersion(display_, &major, &minor)) return {};
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (!image) return {};
    std::vector<unsigned long> shown{image->width, image->height, image->xhot, image->yhot};
    shown.insert(shown.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return shown;
  }

  // The cursor the server shows for the font cursor `shape` (XC_watch...),
  // as cursorShown gives it: over a small window of the test's own in the
  // screen's top left corner, the pointer moved onto it.
  std::vector<unsigned long> fontCursor(unsigned shape) const {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window probe = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    const Cursor cursor = XCreateFontCursor(display_, shape);
    XDefineCursor(display_, probe, cursor);
    XMapRaised(display_, probe);
    pointAt({4, 4});
    std::vector<unsigned long> shown = cursorShown();
    XDestroyWindow(display_, probe);
    XFreeCursor(display_, cursor);
    XSync(display_, False);
    return shown;
  }

  // The window that has the keyboard's input focus (PointerRoot: 1, none: 0).
  Window focus() const {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    return window;
  }

  // Gives a window the keyboard's input focus, as the client that owns it
  // does when the user turns to it.
  void focusOn(Window window) const {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

  // Moves a window as a window manager or `xdotool windowmove` does.
  void move(Window window, int x, int y) const {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }

  // Moves a window and raises it over every other in one request, as a
  // window manager that places the window it brings forward does: the
  // server tells both in one notice.
  void moveRaised(Window window, int x, int y) const {
    XWindowChanges changes{};
    changes.x = x;
    changes.y = y;
    changes.stack_mode = Above;
    XConfigureWindow(display_, window, CWX | CWY | CWStackMode, &changes);
    XSync(display_, False);
  }

  // Unmaps a window as a window manager iconifying it or `xdotool
  // windowunmap` does.
  void unmap(Window window) const {
    XUnmapWindow(display_, window);
    XSync(display_, False);
  }

  // Raises a window over every other, as `xdotool windowraise` (or a
  // window manager that ignores WM_TRANSIENT_FOR) does.
  void raise(Window window) const {
    XRaiseWindow(display_, window);
    XSync(display_, False);
  }

  // Lowers a window under every other, as another client may.
  void lower(Window window) const {
    XLowerWindow(display_, window);
    XSync(display_, False);
  }

  // Stacks windows in this order, top first, as another client may
  // (XRestackWindows: each goes just under the one before it).
  void restack(std::vector<Window> topFirst) const {
    XRestackWindows(display_, topFirst.data(), static_cast<int>(topFirst.size()));
    XSync(display_, False);
  }

  // Circulates the top-level windows, as another client or a window manager
  // may: up raises the lowest window that another covers, down lowers the
  // highest that covers another (the server tells their clients with a
  // CirculateNotify, not a ConfigureNotify).
  void circulate(bool up) const {
    if (up)
      XCirculateSubwindowsUp(display_, DefaultRootWindow(display_));
    else
      XCirculateSubwindowsDown(display_, DefaultRootWindow(display_));
    XSync(display_, False);
  }

  // Asks a window to close as a window manager's close button does
  // (WM_DELETE_WINDOW).
  void askToClose(Window window) const {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &close);
    XSync(display_, False);
  }

  // The user presses the first button at a point of an X window (its own
  // coordinates) and holds it, or lets it go.
  void press(Window window, POINT at) const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), at.x, at.y, &x, &y, &child);
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
  }
  void release() const {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

  // A viewable top-level window of the class (WM_CLASS's name), also in a
  // window manager's frame; 0 when there is none.
  Window windowOfClass(const std::string& name) const {
    Window found = 0;
    auto consider = [&](Window window) {
      if (!found && viewable(window) && className(window) == name) found = window;
    };
    for (Window top : stacking()) {
      consider(top);
      for (Window framed : childrenOf(top)) consider(framed);
    }
    return found;
  }

  // Whether a window manager of the desktop's standards has started on the
  // screen: the window its _NET_SUPPORTING_WM_CHECK on the root window names
  // exists, and it has published its list of clients (_NET_CLIENT_LIST), the
  // last of its start (a window mapped before then may be lost to it).
  bool windowManagerRuns() const {
    const Window root = DefaultRootWindow(display_);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success)
      return false;
    const Window check = data && format == 32 && count == 1 ? *reinterpret_cast<Window*>(data) : 0;
    if (data) XFree(data);
    XWindowAttributes attributes{};
    if (!check || !XGetWindowAttributes(display_, check, &attributes)) return false;
    int properties = 0;
    Atom* names = XListProperties(display_, root, &properties);
    const Atom clients = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    const bool listed = names && std::find(names, names + properties, clients) != names + properties;
    if (names) XFree(names);
    return listed;
  }

  // A window of another client (the test's own, white), mapped over every
  // other at `place`; it goes with the connection.
  Window cover(const Geometry& place) const {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), place.x, place.y, static_cast<unsigned>(place.width),
                            static_cast<unsigned>(place.height), 0, 0, WhitePixel(display_, DefaultScreen(display_)));
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
  }

 private:
  Display* display_ = nullptr;
  XrmDatabase resources_ = nullptr;                   // the connection's, which Xlib leaves to its maker
  std::vector<Window> watchedOrder_, watchedMapped_;  // by the notices kept, bottom first
};

}  // namespace xtest
