// The layer's windows on a real X server (an Xvfb of the test's own), as a
// person sees and touches them: a program of the layer's windows
// (programs/display-scene.cpp) plays a scene on the server, and the test
// reads what the server holds (places and sizes with the frame, stacking
// order, WM_TRANSIENT_FOR, pixels) and acts through XTest.
#include <gtest/gtest.h>
#include <platform/machine.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_display.h"

namespace {

using namespace xtest;

// A window manager of the test's own, on a connection and a thread of its
// own, in one of two kinds. One that refuses restacking frames no window and
// keeps the stacking its own: it maps the windows that ask and places and
// sizes them as they ask, but refuses every restacking, answering with a
// synthetic ConfigureNotify as such a window manager does, and counts the
// refusals. One that frames puts each window that asks to be mapped into a
// frame of its own with a 20-pixel title bar, made and mapped on top of the
// others as twm does, restacks the frames as their windows ask, and lets a
// window that unmaps itself go back to the root window without its frame.
// Either raises a window when told, as on a click.
class WindowManager {
 public:
  enum class Kind { RefusesRestacking, Frames };
  WindowManager(const std::string& name, Kind kind) : display_(XOpenDisplay(name.c_str())), kind_(kind) {
    if (!display_ || pipe2(wake_, O_CLOEXEC) != 0) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    thread_ = std::thread([this] { Serve(); });
  }
  ~WindowManager() {
    if (thread_.joinable()) {
      stopping_ = true;
      Nudge();
      thread_.join();
    }
    for (int fd : wake_)
      if (fd >= 0) close(fd);
    if (display_) XCloseDisplay(display_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool running() const { return thread_.joinable(); }
  int refused() const { return refused_; }
  // Raises the window (its frame, if it has one) on the manager's thread.
  void raise(Window window) {
    toRaise_ = window;
    Nudge();
  }

 private:
  static constexpr int kTitle = 20;

  void Nudge() {
    const char one = 1;
    [[maybe_unused]] auto written = write(wake_[1], &one, 1);
  }

  void Serve() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stopping_) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest) Map(event.xmaprequest.window);
        if (event.type == ConfigureRequest) Configure(event.xconfigurerequest);
        if (event.type == UnmapNotify && event.xunmap.event != event.xunmap.window) Unframe(event.xunmap.window);
        if (event.type == DestroyNotify && event.xdestroywindow.event != event.xdestroywindow.window)
          Unframe(event.xdestroywindow.window);
      }
      if (const Window window = toRaise_.exchange(0)) XRaiseWindow(display_, Outer(window));
      XFlush(display_);
      poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        char drained[16];
        [[maybe_unused]] auto got = read(wake_[0], drained, sizeof drained);
      }
    }
  }

  Window Outer(Window window) const {
    const auto frame = frames_.find(window);
    return frame != frames_.end() ? frame->second : window;
  }

  void Map(Window window) {
    if (kind_ == Kind::RefusesRestacking || frames_.count(window)) {
      XMapWindow(display_, window);
      return;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return;
    const Window frame = XCreateSimpleWindow(display_, DefaultRootWindow(display_), attributes.x, attributes.y,
                                             static_cast<unsigned>(attributes.width),
                                             static_cast<unsigned>(attributes.height + kTitle), 0, 0, 0);
    XSelectInput(display_, frame, SubstructureRedirectMask | SubstructureNotifyMask);
    XReparentWindow(display_, window, frame, 0, kTitle);
    frames_[window] = frame;
    XMapWindow(display_, window);
    XMapWindow(display_, frame);
  }

  // A window that unmapped itself or went: back to the root window, where
  // its frame was, and the frame gone.
  void Unframe(Window window) {
    const auto frame = frames_.find(window);
    if (frame == frames_.end()) return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, frame->second, &attributes);
    XReparentWindow(display_, window, DefaultRootWindow(display_), attributes.x, attributes.y);
    XDestroyWindow(display_, frame->second);
    frames_.erase(frame);
  }

  void Configure(const XConfigureRequestEvent& request) {
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    const Window outer = Outer(request.window);
    if (outer != request.window) {
      // Framed: the frame goes where the window asks, and is stacked as it asks.
      changes.height += kTitle;
      changes.sibling = Outer(request.above);
      XConfigureWindow(display_, outer, request.value_mask & (CWX | CWY | CWWidth | CWHeight | CWSibling | CWStackMode),
                       &changes);
      changes.height = request.height;
      XConfigureWindow(display_, request.window, request.value_mask & (CWWidth | CWHeight), &changes);
      return;
    }
    const unsigned placing = request.value_mask & (CWX | CWY | CWWidth | CWHeight);
    if (kind_ == Kind::Frames || !(request.value_mask & CWStackMode)) {
      XConfigureWindow(display_, request.window, request.value_mask & ~CWBorderWidth, &changes);
      return;
    }
    if (placing) XConfigureWindow(display_, request.window, placing, &changes);
    ++refused_;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, request.window, &attributes);
    XEvent answer{};
    answer.xconfigure.type = ConfigureNotify;
    answer.xconfigure.event = answer.xconfigure.window = request.window;
    answer.xconfigure.x = attributes.x;
    answer.xconfigure.y = attributes.y;
    answer.xconfigure.width = attributes.width;
    answer.xconfigure.height = attributes.height;
    XSendEvent(display_, request.window, False, StructureNotifyMask, &answer);
  }

  Display* display_ = nullptr;
  const Kind kind_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<Window> toRaise_{0};
  std::atomic<int> refused_{0};
  std::map<Window, Window> frames_;  // the frame of each window framed; the manager's thread's own
};

class DisplayTest : public ::testing::Test {
 protected:
  void TearDown() override { Finish(); }

  // Ends the scene, the server and the test's connection to it.
  void Finish() {
    scene_.reset();
    openbox_.reset();
    manager_.reset();
    desktop_.reset();
    server_.reset();
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  // Starts the test's X server with a screen of `size` and connects to it;
  // false when it could not (the test skipped when no X server could start,
  // failed otherwise).
  bool StartServer(const std::string& size = "1024x768") {
    server_ = std::make_unique<XServer>(size);
    if (server_->display().empty()) {
      [] { GTEST_SKIP() << "Xvfb could not start"; }();
      return false;
    }
    desktop_ = std::make_unique<Desktop>(server_->display());
    if (!desktop_->display()) {
      ADD_FAILURE() << "no connection to " << server_->display();
      return false;
    }
    desktop_->watchStacking();
    return true;
  }

  // Starts the scene on a screen of `size` (on the server started already,
  // if one was); false when it could not, as StartServer.
  // `screen` names a screen of the server other than its first; none: the
  // scene is given no DISPLAY.
  bool Play(const std::string& scene, const std::string& size = "1024x768",
            const std::optional<std::string>& screen = "") {
    if (!server_ && !StartServer(size)) return false;
    folder_ = fs::temp_directory_path() / ("display-scene-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    platform::makePrivateFolders(folder_ / "machine");
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "display-scene.exe";
    // The layer's trace too, in the scene's output. The server's own cursors
    // (the cursor theme "core"), as the test's are.
    std::vector<std::string> environment = {"PLATFORM_MACHINE_DIR=" + (folder_ / "machine").string(),
                                            "PLATFORM_TRACE=1", "XCURSOR_THEME=core"};
    if (screen) environment.push_back("DISPLAY=" + server_->display() + *screen);
    scene_ = std::make_unique<Process>(std::vector<std::string>{program.string(), scene}, environment,
                                       folder_ / "scene.log", std::vector<std::string>{"PLATFORM_HEADLESS", "DISPLAY"});
    EXPECT_TRUE(scene_->started()) << program << " did not start";
    return scene_->started();
  }

  // The display goes away under the scene: the server ends (the test's own
  // connection first, which Xlib would otherwise end the test with).
  void EndDisplay() {
    desktop_.reset();
    server_->stop();
  }

  // Whether the scene has handled everything that came before.
  bool Synced() {
    scene_->say("sync");
    return Said("synced");
  }

  // Whether, besides, the owner's picture reached the server and the scene
  // handled the server's answers: the exposure its mapping brought, which
  // paints it all again, is past.
  bool ScreenSynced() {
    scene_->say("screen-sync");
    return Said("screen synced");
  }

  // The handler scene's list, dropped by a click on its combo box's arrow;
  // 0 when none came.
  Window DropHandlerList(Window window) {
    desktop_->clickClient(window, {20 + 150 - 8, 20 + 6});
    Window list = 0;
    waitFor([&] { return (list = desktop_->droppedList()) != 0; });
    return list;
  }

  // In the handler scene, the user drops the list and clicks item `index`;
  // true once the scene chose it and handled all that came of it.
  bool ChooseInHandlerScene(int index) {
    const Window window = desktop_->findWindow("Handler", true);
    const Window list = window ? DropHandlerList(window) : 0;
    if (!list) return false;
    const int row = (desktop_->geometry(list).height - 2) / 5;
    desktop_->click(list, {10, 1 + index * row + row / 2});
    return Said("chose " + std::to_string(index)) && Synced();
  }

  std::string Output() const { return readFile(folder_ / "scene.log"); }

  // A black mark of 10 x 10 pixels drawn by the test on the window's pixels
  // on the server, past the program: it stays until the program's picture
  // is painted there again. Whether it shows.
  bool MarkOnTheServer(Window window, POINT at) {
    Display* x = desktop_->display();
    GC gc = XCreateGC(x, window, 0, nullptr);
    XSetForeground(x, gc, 0x000000u);
    XFillRectangle(x, window, gc, at.x, at.y, 10, 10);
    XFreeGC(x, gc);
    XSync(x, False);
    return desktop_->pixel(window, at) == 0x000000u;
  }

  // Whether no window titled `title` shows on the server once the scene's
  // window "Other", shown after, does: what was handed over before it has
  // reached the server by then.
  bool GoneFromTheServer(const std::string& title) {
    scene_->say("other");
    return desktop_->findWindow("Other", true) != 0 && desktop_->findWindow(title, true, 0ms) == 0;
  }

  // The handler scene's dropped list closes, its combo box telling of a
  // cancelled selection and of the close, with nothing chosen.
  void ExpectClosedWithoutAChoice(Window list) {
    EXPECT_TRUE(waitFor([&] { return !desktop_->viewable(list); })) << Seen();
    EXPECT_TRUE(Said("notice " + std::to_string(CBN_SELENDCANCEL))) << Seen();
    EXPECT_TRUE(Said("notice " + std::to_string(CBN_CLOSEUP))) << Seen();
    EXPECT_EQ(Output().find("chose"), std::string::npos) << Seen();
  }

  // The "owned" scene played: its owner and box, once shown (false after a
  // failure); under a window manager of the test's own, when one is given.
  bool PlayOwned(Window& owner, Window& box, std::optional<WindowManager::Kind> manager = std::nullopt) {
    if (manager) {
      if (!StartServer()) return false;
      manager_ = std::make_unique<WindowManager>(server_->display(), *manager);
      EXPECT_TRUE(manager_->running());
    }
    if (!Play("owned")) return false;
    owner = desktop_->findWindow("Owner", true);
    box = desktop_->findWindow("Owned box", true);
    EXPECT_NE(owner, 0u) << Seen();
    EXPECT_NE(box, 0u) << Seen();
    return owner && box;
  }

  // Escape, wherever the pointer is, cancels the scene's message box.
  void CancelWithEscape() {
    desktop_->key(XK_Escape);
    EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
  }

  // What the server shows (while the test is connected to it).
  std::string Tree() const { return desktop_ ? desktop_->tree() : "the display has gone\n"; }

  // What the scene said and what the server shows, for a failure's message.
  std::string Seen() const { return "the scene said:\n" + Output() + Tree(); }

  // Whether the scene said the line (waiting for it).
  bool Said(const std::string& line) {
    return waitFor([&] { return ("\n" + Output()).find("\n" + line + "\n") != std::string::npos; });
  }

  // The `count` numbers the scene said last after `word` ("cancel 120
  // 80"); none when it said fewer.
  std::vector<LONG> SaidNumbers(const std::string& word, std::size_t count) {
    std::vector<LONG> numbers;
    waitFor([&] {
      const std::string output = "\n" + Output();
      const std::size_t at = output.rfind("\n" + word + " ");
      if (at == std::string::npos || output.find('\n', at + 1) == std::string::npos) return false;
      std::istringstream line(output.substr(at + word.size() + 2));
      LONG n = 0;
      while (numbers.size() < count && line >> n) numbers.push_back(n);
      return true;
    });
    if (numbers.size() < count) numbers.clear();
    return numbers;
  }

  std::optional<POINT> SaidPoint(const std::string& word) {
    const std::vector<LONG> n = SaidNumbers(word, 2);
    if (n.empty()) return std::nullopt;
    return POINT{n[0], n[1]};
  }

  std::optional<RECT> SaidRect(const std::string& word) {
    const std::vector<LONG> n = SaidNumbers(word, 4);
    if (n.empty()) return std::nullopt;
    return RECT{n[0], n[1], n[2], n[3]};
  }

  // The desks a table of cases plays on: a bare X server, and one under
  // openbox, the common window manager, which frames the windows it maps.
  enum class Desk { Bare, Openbox };
  static constexpr Desk kDesks[] = {Desk::Bare, Desk::Openbox};
  static const char* NameOf(Desk desk) { return desk == Desk::Bare ? "without a window manager" : "under openbox"; }

  // Starts the test's X server with a screen of `size`, with openbox
  // managing it on that desk; false as StartServer, or when openbox could
  // not start (the test failed).
  bool StartDesk(Desk desk, const std::string& size = "1024x768") {
    if (!StartServer(size)) return false;
    if (desk == Desk::Bare) return true;
    openbox_ = std::make_unique<Openbox>(server_->display(),
                                         fs::temp_directory_path() / ("display-openbox-" + std::to_string(getpid())));
    if (!openbox_->started() || !waitFor([&] { return desktop_->windowManagerRuns(); })) {
      ADD_FAILURE() << "openbox did not come up (scripts/install-deps installs it):\n" << openbox_->log();
      return false;
    }
    return true;
  }

  // Whether a window's middle lies within a pixel of the middle of `around`.
  static bool CentredOn(const Geometry& window, const Geometry& around) {
    const POINT a = window.centre(), b = around.centre();
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
  }

  Geometry Whole() const {
    const SIZE size = desktop_->size();
    return {0, 0, size.cx, size.cy};
  }

  static bool Inside(const Geometry& window, const Geometry& area) {
    return window.x >= area.x && window.y >= area.y && window.right() <= area.right() &&
           window.bottom() <= area.bottom();
  }

  std::unique_ptr<XServer> server_;
  std::unique_ptr<WindowManager> manager_;
  std::unique_ptr<Openbox> openbox_;
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<Process> scene_;
  fs::path folder_;
};

// An owner in the screen's far corner: its box, centred on it, is moved onto
// the screen whole as X draws it (frame and caption bar included), and its
// button row takes a real click.
TEST_F(DisplayTest, ABoxOnAnOwnerInTheFarCornerLiesWhollyOnTheScreen) {
  if (!Play("far-corner", "1280x1024")) return;
  const Window box = desktop_->findWindow("Far corner", true);
  ASSERT_NE(box, 0u) << Seen();
  EXPECT_TRUE(Inside(desktop_->geometry(box), Whole())) << describe(desktop_->geometry(box)) << "\n" << Seen();
  const std::optional<POINT> cancel = SaidPoint("cancel");
  ASSERT_TRUE(cancel) << Seen();
  desktop_->clickClient(box, *cancel);
  EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
}

// Without an owner, a window centred by CenterWindow and a message box are
// centred on the screen.
TEST_F(DisplayTest, WithoutAnOwnerCenterWindowAndAMessageBoxCentreOnTheScreen) {
  if (!Play("unowned")) return;
  const Window window = desktop_->findWindow("Owner", true);
  const Window box = desktop_->findWindow("No owner", true);
  ASSERT_NE(window, 0u) << Seen();
  ASSERT_NE(box, 0u) << Seen();
  EXPECT_TRUE(CentredOn(desktop_->geometry(window), Whole())) << describe(desktop_->geometry(window)) << "\n" << Seen();
  EXPECT_TRUE(CentredOn(desktop_->geometry(box), Whole())) << describe(desktop_->geometry(box)) << "\n" << Seen();
  desktop_->key(XK_Escape);
  EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
}

// An owned box lies above its owner on the server (and names it its
// transient-for owner): shown in the same refresh, after the owner is
// minimized and restored, and after the program brings the owner forward.
TEST_F(DisplayTest, AnOwnedBoxStaysAboveItsOwner) {
  if (!Play("owned")) return;
  const Window owner = desktop_->findWindow("Owner", true);
  const Window box = desktop_->findWindow("Owned box", true);
  ASSERT_NE(owner, 0u) << Seen();
  ASSERT_NE(box, 0u) << Seen();
  EXPECT_EQ(desktop_->transientFor(box), owner) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << "shown together\n" << Seen();

  scene_->say("minimize");
  ASSERT_TRUE(waitFor([&] { return !desktop_->viewable(owner); })) << Seen();
  scene_->say("restore");
  ASSERT_TRUE(waitFor([&] { return desktop_->viewable(owner); })) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << "after the owner was restored\n" << Seen();

  scene_->say("forward");
  ASSERT_TRUE(Said("forward done")) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << "after the owner was brought forward\n"
                                                                    << Seen();
}

// A disabled owner (its box open) takes no focus when the program brings it
// forward: Escape still reaches the box. A click on the owner brings the box
// forward, over another window that had come up, with the focus.
TEST_F(DisplayTest, ADisabledOwnerTakesNoFocusAndAClickOnItBringsItsBoxForward) {
  if (!Play("owned")) return;
  const Window owner = desktop_->findWindow("Owner", true);
  const Window box = desktop_->findWindow("Owned box", true);
  ASSERT_NE(box, 0u) << Seen();

  scene_->say("forward");
  ASSERT_TRUE(Said("forward done")) << Seen();
  scene_->say("other");
  ASSERT_TRUE(Said("other focused")) << Seen();
  const Window other = desktop_->findWindow("Other", true);
  ASSERT_NE(other, 0u) << Seen();
  ASSERT_TRUE(waitFor([&] { return desktop_->above(other, box); })) << Seen();

  // The owner's strip left of the other window.
  const Geometry ownerPlace = desktop_->geometry(owner), otherPlace = desktop_->geometry(other);
  ASSERT_GT(otherPlace.x - ownerPlace.x, 20) << describe(ownerPlace) << " " << describe(otherPlace) << "\n" << Seen();
  desktop_->click(owner, {10, ownerPlace.height / 2});
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, other); })) << Seen();
  desktop_->key(XK_Escape);
  EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
}

// Another client raises the owner over its box and over a window of its own
// (as `xdotool windowraise` does, with no window manager to keep the box
// above it): the box comes up with it, above it, and stays there.
TEST_F(DisplayTest, AnOwnerRaisedOnTheServerBringsItsBoxUpAboveIt) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  ASSERT_TRUE(waitFor([&] { return desktop_->above(box, owner); }));
  const Window other = desktop_->cover(desktop_->geometry(owner));
  ASSERT_TRUE(desktop_->above(other, box));

  desktop_->raise(owner);
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner) && desktop_->above(owner, other); }));
  desktop_->raise(owner);
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner) && desktop_->above(owner, other); })) << "raised again";
  CancelWithEscape();
}

// Another client restacks an owner and its box in each way the server
// allows (the owner raised, the box lowered, the two restacked together, the
// windows circulated up and down, which the server tells with a
// CirculateNotify rather than a ConfigureNotify): each time the owner lay
// above its box, and the box comes back above it.
TEST_F(DisplayTest, EveryRestackingByAnotherClientBringsTheBoxBackAboveItsOwner) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  ASSERT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << Seen();
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"the owner raised", [&] { desktop_->raise(owner); }},
      {"the box lowered", [&] { desktop_->lower(box); }},
      {"both restacked", [&] { desktop_->restack({owner, box}); }},
      {"circulated up", [&] { desktop_->circulate(true); }},
      {"circulated down", [&] { desktop_->circulate(false); }},
  };
  for (const auto& [way, restack] : ways) {
    SCOPED_TRACE(way);
    desktop_->mappedAbove(owner, box);  // the notices until now
    restack();
    EXPECT_NE(desktop_->mappedAbove(owner, box), "") << "the owner never lay above its box\n" << Seen();
    EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << Seen();
  }
  CancelWithEscape();
}

// Another client moves a window and raises it over the program's other
// window in one request, and the program opens a window as it hears of the
// move: so the new window is in the program's order before the program
// follows the raise, which the screen read back from the server before the
// new window was there. The new window comes up above both, unowned or
// owned by the window that went under, and the raised window stays above
// the other.
TEST_F(DisplayTest, AWindowOpenedWhileAnotherClientRestacksComesUpAboveTheRestackedWindows) {
  for (const char* scene : {"moved-opens-unowned", "moved-opens-owned"}) {
    SCOPED_TRACE(scene);
    scene_.reset();
    if (!Play(scene)) return;
    const Window owner = desktop_->findWindow("Owner", true), other = desktop_->findWindow("Other", true);
    ASSERT_NE(owner, 0u) << Seen();
    ASSERT_NE(other, 0u) << Seen();
    ASSERT_TRUE(waitFor([&] { return desktop_->above(other, owner); })) << Seen();

    desktop_->moveRaised(owner, 150, 120);
    ASSERT_TRUE(Said("made")) << Seen();
    const Window made = desktop_->findWindow("New", true);
    ASSERT_NE(made, 0u) << Seen();
    EXPECT_TRUE(waitFor([&] {
      return desktop_->above(made, owner) && desktop_->above(made, other) && desktop_->above(owner, other);
    })) << Seen();
  }
}

// Another client moves and raises a window, and the program, as it hears
// of the move, brings forward a window the screen read back with the raise
// (put on top, activated, or through its box, each with the boxes it owns):
// the program's placement, the later, holds, and the raise reorders only
// the windows the program left in place. Windows it hides or destroys then
// leave the raise to the others.
TEST_F(DisplayTest, AWindowTheProgramBringsForwardWhileAnotherClientRestacksStaysForward) {
  const struct {
    const char* scene;
    std::vector<const char*> topFirst;  // as the server stacks them after
  } cases[] = {
      {"moved-brings-raise", {"Inner", "Box", "Third", "Owner", "Other"}},
      {"moved-brings-activate", {"Inner", "Box", "Third", "Owner", "Other"}},
      {"moved-brings-activate-box", {"Inner", "Box", "Owner", "Other", "Third"}},
      {"moved-brings-hide", {"Owner", "Other", "Inner", "Box"}},
      {"moved-brings-destroy-box", {"Owner", "Other", "Third"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    scene_.reset();
    if (!Play(c.scene)) return;
    std::map<std::string, Window> windows;
    for (const char* title : {"Owner", "Third", "Box", "Inner", "Other"}) {
      windows[title] = desktop_->findWindow(title, true);
      ASSERT_NE(windows[title], 0u) << title << "\n" << Seen();
    }
    auto stackedAs = [&](const std::vector<const char*>& order) {
      for (std::size_t i = 1; i < order.size(); ++i)
        if (!desktop_->above(windows[order[i - 1]], windows[order[i]])) return false;
      return true;
    };
    ASSERT_TRUE(waitFor([&] { return stackedAs({"Other", "Inner", "Box", "Third", "Owner"}); })) << Seen();

    desktop_->moveRaised(windows["Owner"], 150, 120);
    ASSERT_TRUE(Said("brought")) << Seen();
    EXPECT_TRUE(waitFor([&] { return stackedAs(c.topFirst); })) << Seen();
    for (const auto& gone : windows) {
      if (std::find(c.topFirst.begin(), c.topFirst.end(), gone.first) != c.topFirst.end()) continue;
      EXPECT_TRUE(waitFor([&] { return !desktop_->viewable(gone.second); })) << gone.first << " still shown\n"
                                                                             << Seen();
    }
  }
}

// Under a window manager that frames no window and refuses every
// restacking (the windows stay as it stacks them), the layer follows the
// order the manager keeps and asks for its own once more, and leaves it at
// that: a refusal is no restacking by another client to follow again, where
// each was taken for one, followed and asked again, without end. The box
// still takes the keys.
TEST_F(DisplayTest, AWindowManagerThatRefusesTheLayersStackingIsNotAskedWithoutEnd) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box, WindowManager::Kind::RefusesRestacking)) return;
  manager_->raise(owner);
  ASSERT_TRUE(waitFor([&] { return desktop_->above(owner, box) && manager_->refused() > 0; })) << Seen();
  // A few refusals at most, however long the layer is left to itself.
  EXPECT_FALSE(waitFor([&] { return manager_->refused() > 20; }, 2s)) << manager_->refused() << " refusals";
  CancelWithEscape();
}

// Under a window manager that frames the windows, putting each frame it
// maps on top, as twm does (and keeps no owned window above its owner by
// itself), an owned box comes up above its owner, when the two are shown
// together and when the owner is minimized and restored; the box keeps the
// keys.
TEST_F(DisplayTest, UnderAWindowManagerThatFramesThemAnOwnedBoxStaysAboveItsOwner) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box, WindowManager::Kind::Frames)) return;
  auto boxOnTop = [&] {
    const Window boxFrame = desktop_->outer(box), ownerFrame = desktop_->outer(owner);
    return boxFrame != box && ownerFrame != owner && desktop_->above(boxFrame, ownerFrame);
  };
  EXPECT_TRUE(waitFor(boxOnTop)) << "shown together\n" << Seen();

  scene_->say("minimize");
  ASSERT_TRUE(waitFor([&] { return !desktop_->viewable(owner); })) << Seen();
  scene_->say("restore");
  ASSERT_TRUE(waitFor([&] { return desktop_->viewable(owner); })) << Seen();
  EXPECT_TRUE(waitFor(boxOnTop)) << "after the owner was restored\n" << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();
  CancelWithEscape();
}

// Another client's window over half of a box and of its owner: a click on
// the box's uncovered half brings it over that window, and so does, once
// that window is raised again, a click on the disabled owner's uncovered
// strip; the box keeps the keys.
TEST_F(DisplayTest, APressBringsItsWindowOrTheBoxOfADisabledOwnerOverAnotherClientsWindow) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  const Geometry ownerPlace = desktop_->geometry(owner), boxPlace = desktop_->geometry(box);
  const int half = boxPlace.x + boxPlace.width / 2;
  const Window other = desktop_->cover({half, ownerPlace.y, ownerPlace.right() - half, ownerPlace.height});
  ASSERT_TRUE(desktop_->above(other, box));

  desktop_->click(box, {boxPlace.width / 4, kClientInPicture.y + 8});
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, other); })) << "after a click on the box";

  desktop_->raise(other);
  ASSERT_TRUE(desktop_->above(other, box));
  desktop_->click(owner, {10, ownerPlace.height / 2});
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, other) && desktop_->above(box, owner); }))
      << "after a click on the owner";
  CancelWithEscape();
}

// The window the layer activates has the X input focus: the keys reach it
// wherever the pointer is, with no window manager to give the focus.
TEST_F(DisplayTest, TheActivatedWindowHasTheKeysWhereverThePointerIs) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  desktop_->pointAt({2, 2});  // over no window
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();

  // Another window of the program comes forward and takes the focus: the X focus follows it.
  scene_->say("other");
  ASSERT_TRUE(Said("other focused")) << Seen();
  const Window other = desktop_->findWindow("Other", true);
  ASSERT_NE(other, 0u) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == other; })) << desktop_->focus();

  // A click on the disabled owner's strip left of the other window brings
  // the box forward with the focus; the pointer leaves, and Escape still
  // reaches the box.
  desktop_->click(owner, {10, desktop_->geometry(owner).height / 2});
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();
  desktop_->pointAt({2, 2});
  CancelWithEscape();
}

// While another client's window has the keys, a window the program brings
// forward of itself does not take them (as Windows keeps the foreground
// from a program the user is not using); a press on one of its windows
// does.
TEST_F(DisplayTest, AWindowTheProgramBringsForwardLeavesTheKeysWithAnotherClient) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  const Window other = desktop_->cover({700, 600, 100, 100});
  desktop_->focusOn(other);
  scene_->say("other");
  ASSERT_TRUE(Said("other focused")) << Seen();
  const Window shown = desktop_->findWindow("Other", true);
  ASSERT_NE(shown, 0u) << Seen();
  // Done once a later change of the program's windows reached the server.
  scene_->say("raise");
  ASSERT_TRUE(waitFor([&] { return desktop_->above(owner, shown); })) << Seen();
  EXPECT_EQ(desktop_->focus(), other);

  desktop_->click(box, {desktop_->geometry(box).width / 2, kClientInPicture.y + 8});
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();
  CancelWithEscape();
}

// Once its box is closed from the keyboard, the owner, activated again, has
// the X input focus: the keys reach it wherever the pointer is, where they
// went to the window under the pointer, or nowhere.
TEST_F(DisplayTest, TheOwnerOfABoxClosedHasTheKeysAgain) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  desktop_->pointAt({2, 2});  // over no window
  ASSERT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();
  CancelWithEscape();
  EXPECT_TRUE(waitFor([&] { return desktop_->focus() == owner; })) << desktop_->focus() << "\n" << Seen();
}

// A box whose focus went to another window of the program, brought forward
// by a click on its disabled owner, gives the keys to the button that had
// them: Space presses OK.
TEST_F(DisplayTest, ABoxBroughtForwardGivesTheKeysBackToItsButton) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  scene_->say("other");
  ASSERT_TRUE(Said("other focused")) << Seen();
  desktop_->click(owner, {10, desktop_->geometry(owner).height / 2});
  ASSERT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus();
  desktop_->pointAt({2, 2});
  desktop_->key(XK_space);
  EXPECT_TRUE(Said("answer " + std::to_string(IDOK))) << Seen();
}

// A box another client gives the keys to (as a window manager does when the
// user turns to it from the keyboard) takes the key pressed next, there
// and then, not the window of the program that had the focus before: Space
// presses its OK.
TEST_F(DisplayTest, ABoxAnotherClientGivesTheKeysTakesTheNextKey) {
  Window owner = 0, box = 0;
  if (!PlayOwned(owner, box)) return;
  scene_->say("other");
  ASSERT_TRUE(Said("other focused")) << Seen();
  ASSERT_TRUE(waitFor([&] { return desktop_->focus() != box; })) << desktop_->focus();
  desktop_->pointAt({2, 2});
  desktop_->focusOn(box);
  desktop_->key(XK_space);
  EXPECT_TRUE(Said("answer " + std::to_string(IDOK))) << Seen();
}

// A person's keys on the server answer a Yes/No box by the letters its
// buttons underline, alone or with Alt, with a window manager (openbox)
// and without.
TEST_F(DisplayTest, AYesNoBoxTakesItsUnderlinedLettersFromTheKeyboard) {
  struct Case {
    std::vector<KeySym> keys;
    int answer;
  };
  const Case cases[] = {{{XK_n}, IDNO}, {{XK_Alt_L, XK_y}, IDYES}};
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk) || !Play("windowless")) return;
    ASSERT_TRUE(Said("ready")) << Seen();
    scene_->say("owner");
    for (const Case& c : cases) {
      scene_->say("yes-no");
      const Window box = desktop_->findWindow("Yes or no", true);
      ASSERT_NE(box, 0u) << Seen();
      // The keys reach the program (openbox may give them to the box's owner
      // window), where they go to the box, the window the layer activated.
      const Window owner = desktop_->findWindow("Owner", true);
      ASSERT_TRUE(waitFor([&] { return desktop_->focus() == box || desktop_->focus() == owner; }))
          << desktop_->focus() << "\n"
          << Seen();
      desktop_->chord(c.keys);
      EXPECT_TRUE(Said("answer " + std::to_string(c.answer))) << Seen();
      ASSERT_TRUE(waitFor([&] { return !desktop_->viewable(box); })) << Seen();
    }
    Finish();
  }
}

// UpdateWindow shows the window on the server while its thread works on
// without going back to its loop (as Quorra's search notice): mapped, in
// its own colour, and centred on the screen (CenterWindow without owner).
TEST_F(DisplayTest, UpdateWindowShowsAWindowWhileItsThreadWorks) {
  if (!Play("update")) return;
  ASSERT_TRUE(Said("working")) << Seen();
  const Window window = desktop_->findWindow("Owner", true);
  ASSERT_NE(window, 0u) << Seen();
  const Geometry place = desktop_->geometry(window);
  const POINT middle{place.width / 2, kClientInPicture.y + (place.height - kClientInPicture.y) / 2};
  EXPECT_TRUE(waitFor([&] { return desktop_->pixel(window, middle) == 0x0080FFu; }))
      << std::hex << desktop_->pixel(window, middle) << std::dec << "\n"
      << Seen();
  EXPECT_TRUE(CentredOn(place, Whole())) << describe(place) << "\n" << Seen();
}

// A window whose program repaints a small square of it, again and again: the
// square shows each new colour and the rest of the window is left as it is
// on the server, not drawn again (a mark the test made on the window's
// pixels, away from the square, outlives the repaints).
TEST_F(DisplayTest, ARepaintedSquareReachesTheServerAloneEachTime) {
  if (!Play("flash")) return;
  const Window window = desktop_->findWindow("Owner", true);
  ASSERT_NE(window, 0u) << Seen();
  const POINT square{kClientInPicture.x + 120, kClientInPicture.y + 120};
  const POINT mark{kClientInPicture.x + 300, kClientInPicture.y + 200};
  ASSERT_TRUE(waitFor([&] { return desktop_->pixel(window, mark) == 0x0080FFu; })) << Seen();
  auto flashShows = [&](unsigned long colour) {
    scene_->say("flash");
    return waitFor([&] { return desktop_->pixel(window, square) == colour; });
  };
  // Two flashes first: by the second the screen has handled what the
  // window's mapping brought (its exposure, which repaints it all).
  ASSERT_TRUE(flashShows(0xFF0000u)) << Seen();
  ASSERT_TRUE(flashShows(0x00A000u)) << Seen();
  ASSERT_TRUE(MarkOnTheServer(window, mark));
  for (const unsigned long colour : {0xFF0000u, 0x00A000u, 0xFF0000u}) {
    ASSERT_TRUE(flashShows(colour)) << std::hex << colour << std::dec << "\n" << Seen();
    EXPECT_EQ(desktop_->pixel(window, mark), 0x000000u) << "the whole window was drawn again";
    EXPECT_EQ(desktop_->pixel(window, {square.x + 30, square.y}), 0x0080FFu);  // beside the square
  }
}

// A frame that flashes at each tick of a timer, its four edges invalidated,
// as the scan dialog's preview flashes its scan area: the window paints once
// a tick, in the picture the screen shows, and the server is sent the edges
// alone (a mark the test made on the window's pixels inside the frame
// outlives the ticks); with a window manager and without.
TEST_F(DisplayTest, AFlashingFrameIsPaintedOnceATickAndReachesTheServerAsItsEdges) {
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk) || !Play("flash")) return;
    const Window window = desktop_->findWindow("Owner", true);
    ASSERT_NE(window, 0u) << Seen();
    const POINT inside{kClientInPicture.x + 300, kClientInPicture.y + 225};
    const POINT edge{kClientInPicture.x + 300, kClientInPicture.y + 150};
    ASSERT_TRUE(waitFor([&] { return desktop_->pixel(window, inside) == 0x0080FFu; })) << Seen();
    ASSERT_TRUE(ScreenSynced()) << Seen();
    ASSERT_TRUE(MarkOnTheServer(window, inside));
    scene_->say("frame-ticks 5");
    EXPECT_EQ(SaidNumbers("tick-paints", 1), std::vector<LONG>{5}) << Seen();
    EXPECT_TRUE(waitFor([&] { return desktop_->pixel(window, edge) == 0xFF0000u; })) << Seen();
    EXPECT_EQ(desktop_->pixel(window, inside), 0x000000u) << "the frame's inside was drawn again";
    Finish();
  }
}

// UpdateWindow called on another thread shows the window on the server as
// the window paints it on its own thread: the picture handed over is not a
// blank one that stays until the window changes again.
TEST_F(DisplayTest, AWindowUpdatedFromAnotherThreadShowsWhatItPaints) {
  if (!Play("flash")) return;
  const Window window = desktop_->findWindow("Owner", true);
  ASSERT_NE(window, 0u) << Seen();
  const POINT inside{kClientInPicture.x + 300, kClientInPicture.y + 200};
  ASSERT_TRUE(waitFor([&] { return desktop_->pixel(window, inside) == 0x0080FFu; })) << Seen();
  scene_->say("update-elsewhere");
  ASSERT_TRUE(Said("updated elsewhere")) << Seen();
  ASSERT_TRUE(Synced()) << Seen();
  EXPECT_EQ(desktop_->pixel(window, inside), 0x0080FFu) << Seen();
}

// A window that destroys itself while painting for its picture leaves the
// server: the picture taken meanwhile is not handed over after the window
// went, to stay on the screen for good.
TEST_F(DisplayTest, AWindowGoneWhilePaintingForItsPictureLeavesTheScreen) {
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk) || !Play("flash")) return;
    ASSERT_NE(desktop_->findWindow("Owner", true), 0u) << Seen();
    scene_->say("go-in-paint");
    ASSERT_TRUE(Said("gone in paint")) << Seen();
    EXPECT_TRUE(GoneFromTheServer("Owner")) << Seen();
    Finish();
  }
}

// A window whose thread ends without destroying it goes with the thread,
// from the server too.
TEST_F(DisplayTest, AWindowWhoseThreadEndsLeavesTheScreen) {
  if (!Play("flash")) return;
  scene_->say("thread-window");
  ASSERT_TRUE(Said("thread shows")) << Seen();
  ASSERT_NE(desktop_->findWindow("Threaded", true), 0u) << Seen();
  scene_->say("end-thread");
  ASSERT_TRUE(Said("thread ended")) << Seen();
  EXPECT_TRUE(GoneFromTheServer("Threaded")) << Seen();
}

// A window's thread held up by a lock another program holds (here: the
// test, on the scene's settings file) shows the wait cursor over its window
// while it waits, and the cursor it had once the save went through, with a
// window manager (openbox) and without.
TEST_F(DisplayTest, AWindowWhoseThreadWaitsForALockShowsTheWaitCursorOverIt) {
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk) || !Play("saver")) return;
    const Window window = desktop_->findWindow("Owner", true);
    ASSERT_NE(window, 0u) << Seen();
    std::string file;
    ASSERT_TRUE(waitFor([&] {
      const std::string output = "\n" + Output();
      const std::size_t at = output.find("\nfile ");
      const std::size_t end = at == std::string::npos ? at : output.find('\n', at + 1);
      if (end == std::string::npos) return false;
      file = output.substr(at + 6, end - at - 6);
      return true;
    })) << Seen();
    const std::vector<unsigned long> watch = desktop_->fontCursor(XC_watch);
    ASSERT_FALSE(watch.empty()) << "the server shows no cursor (XFIXES)";
    desktop_->pointAt(desktop_->geometry(window).centre());
    const std::vector<unsigned long> before = desktop_->cursorShown();
    ASSERT_NE(before, watch);

    struct Holder {
      int fd;
      ~Holder() { ::close(fd); }
    } holder{::open(file.c_str(), O_RDWR | O_CLOEXEC)};
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder.fd, F_OFD_SETLK, &whole), 0) << file;
    scene_->say("save");
    EXPECT_TRUE(waitFor([&] { return desktop_->cursorShown() == watch; })) << Seen();
    EXPECT_EQ(Output().find("saved"), std::string::npos) << Seen();
    whole.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(holder.fd, F_OFD_SETLK, &whole), 0);
    EXPECT_TRUE(Said("saved")) << Seen();
    EXPECT_TRUE(waitFor([&] { return desktop_->cursorShown() == before; })) << Seen();
    Finish();
  }
}

// A window moved on the server (by the user or a window manager, here as
// `xdotool windowmove` does) is where the server has it: the program hears
// WM_MOVE, and a box on it is centred on its new place.
TEST_F(DisplayTest, AWindowMovedOnTheServerIsWhereTheServerHasIt) {
  if (!Play("moves")) return;
  const Window owner = desktop_->findWindow("Owner", true);
  ASSERT_NE(owner, 0u) << Seen();
  desktop_->move(owner, 400, 300);
  ASSERT_TRUE(Said("moved 400 300")) << Seen();
  scene_->say("box");
  const Window box = desktop_->findWindow("On the owner", true);
  ASSERT_NE(box, 0u) << Seen();
  EXPECT_TRUE(CentredOn(desktop_->geometry(box), desktop_->geometry(owner)))
      << describe(desktop_->geometry(box)) << " on " << describe(desktop_->geometry(owner)) << "\n"
      << Seen();
  desktop_->key(XK_Escape);
  EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
}

// A window moved on the server whose WM_MOVE handler shows a message box:
// the box takes the user's keys, and the program hears the next move (the
// X side's input waited for ever on the handler, which waited for the user).
TEST_F(DisplayTest, ABoxOpenedAsAWindowMovesOnTheServersWordTakesTheUsersKeys) {
  if (!Play("moves")) return;
  const Window owner = desktop_->findWindow("Owner", true);
  ASSERT_NE(owner, 0u) << Seen();
  scene_->say("box-on-move");
  ASSERT_TRUE(Synced()) << Seen();
  desktop_->move(owner, 400, 300);
  ASSERT_NE(desktop_->findWindow("Moved", true), 0u) << Seen();
  CancelWithEscape();
  desktop_->move(owner, 300, 200);
  EXPECT_TRUE(Said("moved 300 200")) << Seen();
}

// A window comes up on the server in its place: an owner shown after its
// box (each brought to the screen at once, as UpdateWindow does) never lies
// above the box, not for a moment, by the server's own notices in their
// order. Mapped first and stacked after, it did while its picture was
// painted, and a click then reached the owner instead of the box.
TEST_F(DisplayTest, AnOwnerShownAfterItsBoxComesUpBelowIt) {
  if (!Play("owner-after-box")) return;
  ASSERT_TRUE(Said("shown")) << Seen();
  const Window owner = desktop_->findWindow("Owner", true), box = desktop_->findWindow("Owned", true);
  ASSERT_NE(owner, 0u) << Seen();
  ASSERT_NE(box, 0u) << Seen();
  ASSERT_EQ(desktop_->transientFor(box), owner) << Seen();
  EXPECT_EQ(desktop_->mappedAbove(owner, box), "") << Seen();
}

// A list dropped from a combo box of a framed window in the screen's far
// corner: on the screen whole, right above its combo box as X draws it (no
// room below), over the part of the screen the combo box lies on; above its
// window and that window's owner, also once the program raises the owner;
// where the layer has it (its own notices of the server are no user's move).
// The owner brought forward, or a click on the disabled owner, closes it
// without a choice and leaves the combo box working.
TEST_F(DisplayTest, AListDroppedInTheFarCornerLiesOnTheScreenAboveItsWindow) {
  if (!Play("combo")) return;
  const Window owner = desktop_->findWindow("Owner", true), box = desktop_->findWindow("Combo", true);
  ASSERT_NE(owner, 0u) << Seen();
  ASSERT_NE(box, 0u) << Seen();
  ASSERT_TRUE(Inside(desktop_->geometry(box), Whole())) << describe(desktop_->geometry(box)) << "\n" << Seen();
  const Geometry place = desktop_->geometry(box);
  const POINT field{place.x + kClientInPicture.x + 150, place.y + kClientInPicture.y + 90};
  auto drop = [&] {
    desktop_->clickClient(box, {150 + 140 - 8, 90 + 6});
    Window list = 0;
    waitFor([&] { return (list = desktop_->droppedList()) != 0; });
    return list;
  };
  auto listAbove = [&](Window list) { return desktop_->above(list, box) && desktop_->above(box, owner); };

  Window list = drop();
  ASSERT_NE(list, 0u) << Seen();
  const Geometry dropped = desktop_->geometry(list);
  EXPECT_TRUE(Inside(dropped, Whole())) << describe(dropped) << "\n" << Seen();
  EXPECT_EQ(dropped.bottom(), field.y) << describe(dropped) << "\n" << Seen();
  EXPECT_EQ(dropped.width, 200) << Seen();
  EXPECT_LE(dropped.x, field.x) << describe(dropped) << "\n" << Seen();
  EXPECT_GE(dropped.right(), field.x + 140) << describe(dropped) << "\n" << Seen();
  EXPECT_TRUE(waitFor([&] { return listAbove(list); })) << Seen();
  const std::string where = "list " + std::to_string(dropped.x) + " " + std::to_string(dropped.y) + " " +
                            std::to_string(dropped.right()) + " " + std::to_string(dropped.bottom());
  scene_->say("list");
  EXPECT_TRUE(Said(where)) << Seen();

  // The owner raised without activation: all restacked, the list still open on
  // top.
  scene_->say("raise");
  ASSERT_TRUE(Said("raised")) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << Seen();
  EXPECT_TRUE(desktop_->viewable(list) && listAbove(list)) << "after the owner was raised\n" << Seen();
  // Brought forward as Tavrin brings its main window forward: the box comes
  // up with it, and the list closes without a choice, as a list does when
  // another window is activated.
  scene_->say("forward");
  ASSERT_TRUE(Said("forward done")) << Seen();
  EXPECT_TRUE(waitFor([&] { return !desktop_->viewable(list) && desktop_->above(box, owner); })) << Seen();
  scene_->say("list");
  EXPECT_TRUE(Said("no list")) << Seen();

  list = drop();
  ASSERT_NE(list, 0u) << Seen();

  const Geometry ownerPlace = desktop_->geometry(owner);
  desktop_->click(owner, {10, ownerPlace.height / 2});
  EXPECT_TRUE(waitFor([&] { return !desktop_->viewable(list); })) << Seen();
  EXPECT_TRUE(waitFor([&] { return desktop_->above(box, owner); })) << Seen();

  list = drop();
  ASSERT_NE(list, 0u) << Seen();
  desktop_->click(list, {6, desktop_->geometry(list).height - 6});
  EXPECT_TRUE(Said("chose 4")) << Seen();
  EXPECT_EQ(Output().find("chose 0"), std::string::npos) << Seen();
}

// A click on an item of a dropped list whose combo box's CBN_SELCHANGE
// handler destroys the combo box or its window, or replaces it by a new one
// of the same id: nothing more comes from the list (no CBN_SELENDOK or
// CBN_CLOSEUP, from the combo box gone nor from the new one, which never
// dropped), and the layer reads nothing of the combo box gone (the
// sanitizer build stops the scene at such a read).
TEST_F(DisplayTest, AComboBoxGoneInItsSelectionHandlerHearsNoMoreOfItsList) {
  for (const std::string action : {"destroy", "destroy-dialog", "replace"}) {
    SCOPED_TRACE(action);
    if (!Play("handler-" + action)) return;
    ASSERT_TRUE(ChooseInHandlerScene(2)) << Seen();
    const std::string output = Output();
    EXPECT_EQ(output.find("notice", output.find("chose 2")), std::string::npos) << output << Tree();
    EXPECT_TRUE(waitFor([&] { return desktop_->droppedList() == 0; })) << output << Tree();
    Finish();
  }
}

// A combo box whose CBN_DROPDOWN handler asks it to drop its list
// (CB_SHOWDROPDOWN) drops it once, and the list takes a choice.
TEST_F(DisplayTest, AComboBoxAskedToDropFromItsDropDownHandlerDropsOnce) {
  if (!Play("handler-redrop")) return;
  ASSERT_TRUE(ChooseInHandlerScene(3)) << Seen();
  const std::string output = "\n" + Output(), dropDown = "\nnotice " + std::to_string(CBN_DROPDOWN) + "\n";
  const std::size_t first = output.find(dropDown);
  EXPECT_NE(first, std::string::npos) << output << Tree();
  EXPECT_EQ(output.find(dropDown, first + 1), std::string::npos) << output << Tree();
}

// A list dropped from a window that the X side then moves (the user, a
// window manager, `xdotool windowmove`) closes without a choice rather than
// stay where it opened, and drops again below its combo box at the window's
// new place.
TEST_F(DisplayTest, AListClosesWhenItsWindowIsMovedOnTheServer) {
  if (!Play("handler-none")) return;
  const Window window = desktop_->findWindow("Handler", true);
  ASSERT_NE(window, 0u) << Seen();
  Window list = DropHandlerList(window);
  ASSERT_NE(list, 0u) << Seen();
  desktop_->move(window, 400, 300);
  ExpectClosedWithoutAChoice(list);

  list = DropHandlerList(window);
  ASSERT_NE(list, 0u) << Seen();
  const Geometry place = desktop_->geometry(window), dropped = desktop_->geometry(list);
  EXPECT_EQ(dropped.x, place.x + kClientInPicture.x + 20) << describe(dropped) << " below " << describe(place) << "\n"
                                                          << Seen();
  EXPECT_GT(dropped.y, place.y + kClientInPicture.y + 20) << describe(dropped) << " below " << describe(place) << "\n"
                                                          << Seen();
}

// A list dropped from a window that then leaves the screen, taken by the X
// side (a window manager iconifying it, `xdotool windowunmap`) or hidden by
// the program, closes without a choice rather than stay on the screen alone;
// also when the combo box's handler of the close destroys the window, which
// then tells nothing more.
TEST_F(DisplayTest, AListClosesWhenItsWindowIsUnmappedOnTheServer) {
  struct Case {
    const char* action;  // of the handler scene
    bool byProgram;      // hidden by the program, else unmapped by the server
    bool closeUp;        // CBN_CLOSEUP comes (not from a combo box gone at CBN_SELENDCANCEL)
  };
  for (const Case c : {Case{"none", false, true}, Case{"none", true, true}, Case{"cancel-destroy", false, false},
                       Case{"closeup-destroy", false, true}}) {
    SCOPED_TRACE(std::string(c.action) + (c.byProgram ? " hidden by the program" : " unmapped on the server"));
    if (!Play(std::string("handler-") + c.action)) return;
    const Window window = desktop_->findWindow("Handler", true);
    ASSERT_NE(window, 0u) << Seen();
    const Window list = DropHandlerList(window);
    ASSERT_NE(list, 0u) << Seen();
    if (c.byProgram)
      scene_->say("hide");
    else
      desktop_->unmap(window);
    EXPECT_TRUE(waitFor([&] { return !desktop_->viewable(list); })) << Seen();
    const std::string cancelled = "notice " + std::to_string(CBN_SELENDCANCEL);
    EXPECT_TRUE(Said(cancelled)) << Seen();
    ASSERT_TRUE(Synced()) << Seen();
    const std::string output = Output();
    EXPECT_EQ(output.find("chose"), std::string::npos) << Seen();
    const std::size_t closeUp = output.find("notice " + std::to_string(CBN_CLOSEUP), output.find(cancelled));
    EXPECT_EQ(closeUp != std::string::npos, c.closeUp) << Seen();
    if (std::string(c.action) != "none") {
      const auto gone = [&] {
        const std::vector<Window> windows = desktop_->stacking();
        return std::ranges::find(windows, window) == windows.end();
      };
      EXPECT_TRUE(waitFor(gone)) << Seen();
    }
    Finish();
  }
}

// A list that closes because its window moved or left the screen on the
// server, whose combo box's handler of the close opens a message box: the
// box takes the X input focus and the user's keys (the X side's input
// waited for ever on the handler, which waited for the user). The user types
// once the box has the keys: with its owner unmapped they went back to the
// pointer's window (none here) until the layer gave them to the box, which
// it can only do once the box is mapped.
TEST_F(DisplayTest, ABoxOpenedAsAListClosesOnTheServersWordTakesTheUsersKeys) {
  for (const bool unmap : {true, false}) {
    SCOPED_TRACE(unmap ? "unmapped" : "moved");
    if (!Play("handler-closeup-box")) return;
    const Window window = desktop_->findWindow("Handler", true);
    ASSERT_NE(window, 0u) << Seen();
    ASSERT_NE(DropHandlerList(window), 0u) << Seen();
    if (unmap)
      desktop_->unmap(window);
    else
      desktop_->move(window, 400, 300);
    const Window box = desktop_->findWindow("Closed up", true);
    ASSERT_NE(box, 0u) << Seen();
    ASSERT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << "the focus: " << desktop_->focus() << "\n"
                                                                   << Seen();
    CancelWithEscape();
    ASSERT_TRUE(Synced()) << Seen();
    Finish();
  }
}

// The display goes away (its server ends) under a program with no window
// on the screen, as an installer's: the program goes on, and ends its own
// way, with its own exit code.
TEST_F(DisplayTest, AProgramWithoutWindowsOnTheScreenOutlivesItsDisplay) {
  if (!Play("windowless")) return;
  ASSERT_TRUE(Said("ready")) << Seen();
  EndDisplay();
  ASSERT_TRUE(Said("[platform] the display went away; the program goes on without one")) << Seen();
  ASSERT_TRUE(Synced()) << Seen();
  scene_->say("exit 5");
  EXPECT_EQ(scene_->waitEnd(30s), 5) << Seen();
}

// A window that never reached the screen before the display went away
// (shown while the program started, before its loop first ran, or shown
// after the display went), or that a display named but not to be opened (a
// screen the server lacks) could never show, or that no display named
// (DISPLAY not set, PLATFORM_HEADLESS neither) could, could never be seen
// or answered: the program's session ends once it shows one (a message box
// before any loop too, which no one could ever answer), and it ends its own
// way, with its own exit code (a host of a library's windows goes on: its
// calls fail).
TEST_F(DisplayTest, AWindowShownWhereNoDisplayIsEndsTheSession) {
  struct Case {
    const char* scene;
    const char* screen;  // of the display named to the scene; null: none named
    const char* before;  // what the scene says once set, if anything
    const char* trace;   // what the layer says of the display
    const char* after;   // then said to the scene, if anything
  };
  const std::string ends = "[platform] no display shows its windows; the session of its windows ends";
  const char* const cannotOpen = "[platform] the display cannot be opened; the program goes on without one";
  const char* const noneNamed = "[platform] no display is named (DISPLAY); the program goes on without one";
  const Case cases[] = {
      {"unseen", "", "shown", "", "go"},
      {"windowless", "", "ready", "[platform] the display went away; the program goes on without one", "owner"},
      {"windowless", ".9", "ready", cannotOpen, "owner"},
      {"unseen", ".9", "shown", cannotOpen, "go"},
      {"session", ".9", "", cannotOpen, ""},
      {"windowless", nullptr, "ready", noneNamed, "owner"},
      {"session", nullptr, "", noneNamed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.screen ? " on screen '" + std::string(c.screen) + "'" : " without DISPLAY"));
    if (!Play(c.scene, "1024x768", c.screen ? std::optional<std::string>(c.screen) : std::nullopt)) return;
    if (*c.before) {
      ASSERT_TRUE(Said(c.before)) << Seen();
    }
    if (c.screen && !*c.screen) EndDisplay();
    ASSERT_TRUE(Said(*c.trace ? c.trace : ends)) << Seen();
    if (*c.after) scene_->say(c.after);
    EXPECT_EQ(scene_->waitEnd(30s), 4) << Seen();
    EXPECT_TRUE(Said(ends)) << Seen();
    const std::string output = "\n" + Output();
    std::size_t at = 0;
    for (const std::string line : {"query", "end 1", "destroyed"}) {
      at = output.find("\n" + line, at);
      ASSERT_NE(at, std::string::npos) << line << " after what came before:\n" << output;
    }
    Finish();
  }
}

// The display goes away while a message box a handler opened is up: the box
// ends unanswered (0) and the handler resumes on its window, which is still
// there, where a box it opens now ends at once; then, back in the outermost
// loop, the windows hear that the session ends and are destroyed.
TEST_F(DisplayTest, ABoxOpenedInAHandlerEndsUnansweredBeforeTheSessionEndsItsWindows) {
  if (!Play("windowless")) return;
  ASSERT_TRUE(Said("ready")) << Seen();
  scene_->say("owner");
  scene_->say("nested");
  ASSERT_NE(desktop_->findWindow("Nested box", true), 0u) << Seen();
  EndDisplay();
  EXPECT_EQ(scene_->waitEnd(30s), 4) << Seen();
  const std::string output = "\n" + Output();
  std::size_t at = 0;
  for (const std::string line : {"answer 0", "alive 1", "answer 0", "query", "end 1", "destroyed", "told 0"}) {
    at = output.find("\n" + line + "\n", at);
    ASSERT_NE(at, std::string::npos) << line << " after what came before:\n" << output;
    ++at;
  }
}

// The display goes away under a program with windows on the screen (a
// window and its message box): they hear that the user's session ends, the
// window's WM_DESTROY runs (and the box it shows there, which no one could
// answer, goes too), and the program ends its own way, with its own exit
// code.
TEST_F(DisplayTest, AProgramWithWindowsOnTheScreenEndsItsSessionWhenItsDisplayGoes) {
  if (!Play("session")) return;
  ASSERT_NE(desktop_->findWindow("Session box", true), 0u) << Seen();
  EndDisplay();
  EXPECT_EQ(scene_->waitEnd(30s), 4) << Seen();
  const std::string output = "\n" + Output();
  std::size_t at = 0;
  for (const std::string line : {"query", "end 1", "destroyed", "told"}) {
    at = output.find("\n" + line, at);
    ASSERT_NE(at, std::string::npos) << line << " after what came before:\n" << output;
  }
  EXPECT_EQ(output.find("\nquery", output.find("\nquery") + 1), std::string::npos) << output;
}

// The X server is killed under a program with a window on the screen, at
// once or after it stopped answering without closing the connection (a
// wedged server, stopped as the program opens a box, whose map and focus its
// X thread then waits on the server for), with a window manager or without:
// the connection's end reaches the program, which hears that its user's
// session ends and ends its own way, with its own exit code, promptly.
TEST_F(DisplayTest, AProgramEndsItsSessionWhenItsServerIsKilledAlsoOnceWedged) {
  for (const Desk desk : kDesks) {
    for (const bool wedged : {false, true}) {
      SCOPED_TRACE(std::string(NameOf(desk)) + (wedged ? ", wedged, then killed" : ", killed"));
      if (!StartDesk(desk) || !Play("windowless")) return;
      ASSERT_TRUE(Said("ready")) << Seen();
      scene_->say("owner");
      ASSERT_NE(desktop_->findWindow("Owner", true), 0u) << Seen();
      desktop_.reset();  // the test's own connection first, which Xlib would otherwise end the test with
      if (wedged) {
        server_->wedge();
        scene_->say("nested");
        ASSERT_TRUE(Synced()) << Seen();  // in the box's loop, the box handed to the X thread
      }
      server_->stop(SIGKILL);
      EXPECT_EQ(scene_->waitEnd(30s), 4) << Seen();
      const std::string output = "\n" + Output();
      std::size_t at = 0;
      for (const std::string line : {"query", "end 1", "destroyed", "told 0"}) {
        at = output.find("\n" + line + "\n", at);
        ASSERT_NE(at, std::string::npos) << line << " after what came before:\n" << output;
      }
      Finish();
    }
  }
}

// With a window manager or without, each window shows one title bar, the
// caption the layer draws, the same as on a bare server (no band of a
// frame's own above it, which would show a second title and a second idea
// of which window is active), and tells a window manager what it needs: a
// box of a fixed size (its minimum and maximum), its owner
// (WM_TRANSIENT_FOR), and WM_DELETE_WINDOW, which answers the box as its
// close box does.
TEST_F(DisplayTest, EachWindowShowsOneTitleBarAndTellsAWindowManagerItsSizeOwnerAndClose) {
  std::vector<COLORREF> bareCaption;
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk)) return;
    Window owner = 0, box = 0;
    if (!PlayOwned(owner, box)) return;
    EXPECT_TRUE(waitFor([&] { return desktop_->focus() == box; })) << desktop_->focus() << "\n" << Seen();
    const Geometry place = desktop_->geometry(box), framed = desktop_->geometry(desktop_->outer(box));
    EXPECT_LE(place.y - framed.y, 2) << describe(place) << " in " << describe(framed) << "\n" << Seen();
    EXPECT_LE(framed.bottom() - place.bottom(), 2) << describe(place) << " in " << describe(framed) << "\n" << Seen();
    auto caption = [&] {
      std::vector<COLORREF> rows = desktop_->colours(box);
      rows.resize(std::min(rows.size(), static_cast<std::size_t>(place.width * kClientInPicture.y)));
      return rows;
    };
    if (desk == Desk::Bare)
      bareCaption = caption();
    else
      EXPECT_TRUE(waitFor([&] { return caption() == bareCaption; })) << Seen();

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(desktop_->display(), box, &hints, &supplied)) << Seen();
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, place.width);
    EXPECT_EQ(hints.max_width, place.width);
    EXPECT_EQ(hints.min_height, place.height);
    EXPECT_EQ(hints.max_height, place.height);
    EXPECT_EQ(desktop_->transientFor(box), owner) << Seen();

    desktop_->askToClose(box);
    EXPECT_TRUE(Said("answer " + std::to_string(IDCANCEL))) << Seen();
    Finish();
  }
}

// A dropped list opens at its field as the server shows it, with a window
// manager's frame around the window or without: right below it, and right
// above it in a window near the screen's bottom; the layer's place of the
// field is the server's.
TEST_F(DisplayTest, ADroppedListOpensAtItsFieldWhereTheServerShowsIt) {
  struct Case {
    const char* scene;
    const char* window;
    POINT field;  // in the client area
    int width;
    bool above;  // no room below
  };
  for (const Desk desk : kDesks) {
    for (const Case c :
         {Case{"handler-none", "Handler", {20, 20}, 150, false}, Case{"combo", "Combo", {150, 90}, 140, true}}) {
      SCOPED_TRACE(std::string(NameOf(desk)) + ", " + c.scene);
      if (!StartDesk(desk) || !Play(c.scene)) return;
      const Window window = desktop_->findWindow(c.window, true);
      ASSERT_NE(window, 0u) << Seen();
      // Once the window manager has placed the window, the layer has it
      // where the server shows it.
      const Geometry place = desktop_->geometry(window);
      const POINT shown{place.x + kClientInPicture.x + c.field.x, place.y + kClientInPicture.y + c.field.y};
      std::optional<RECT> field;
      EXPECT_TRUE(waitFor([&] {
        scene_->say("field");
        field = SaidRect("field");
        return field && field->left + kClientInPicture.x == shown.x && field->top + kClientInPicture.y == shown.y;
      })) << describe(place)
          << "\n"
          << Seen();
      ASSERT_TRUE(field) << Seen();

      desktop_->clickClient(window, {c.field.x + c.width - 8, c.field.y + 6});
      Window list = 0;
      ASSERT_TRUE(waitFor([&] { return (list = desktop_->droppedList()) != 0; })) << Seen();
      const Geometry dropped = desktop_->geometry(list);
      if (c.above)
        EXPECT_EQ(dropped.bottom(), shown.y) << describe(dropped) << "\n" << Seen();
      else
        EXPECT_EQ(dropped.y, shown.y + (field->bottom - field->top)) << describe(dropped) << "\n" << Seen();
      EXPECT_TRUE(Inside(dropped, Whole())) << describe(dropped) << "\n" << Seen();
      Finish();
    }
  }
}

// A press on the layer's caption bar under a window manager moves the
// window with the pointer, as a title bar does, and the program hears its
// new place.
TEST_F(DisplayTest, UnderAWindowManagerTheCaptionBarMovesTheWindow) {
  if (!StartDesk(Desk::Openbox) || !Play("moves")) return;
  const Window owner = desktop_->findWindow("Owner", true);
  ASSERT_NE(owner, 0u) << Seen();
  const Geometry start = desktop_->geometry(owner);
  const POINT grip{start.x + 60, start.y + 10};
  desktop_->press(owner, {60, 10});
  // Once the manager holds the pointer, each motion moves the window.
  int step = 0;
  const bool moving = waitFor([&] {
    desktop_->pointAt({grip.x + 100 + step++ % 2, grip.y + 50});
    return desktop_->geometry(owner).x != start.x;
  });
  desktop_->pointAt({grip.x + 100, grip.y + 50});
  const bool moved = moving && waitFor([&] {
                       const Geometry now = desktop_->geometry(owner);
                       return now.x == start.x + 100 && now.y == start.y + 50;
                     });
  desktop_->release();
  ASSERT_TRUE(moved) << describe(desktop_->geometry(owner)) << " from " << describe(start) << "\n" << Seen();
  EXPECT_TRUE(Said("moved " + std::to_string(start.x + 100) + " " + std::to_string(start.y + 50))) << Seen();
}

// Without a tray, a notification-area icon's own window lies whole on the
// screen, in its bottom-right corner, and unframed, also under a window
// manager (which framed it and pushed the frame off the screen).
TEST_F(DisplayTest, WithoutATrayAnIconsWindowLiesWholeOnTheScreenUnframed) {
  for (const Desk desk : kDesks) {
    SCOPED_TRACE(NameOf(desk));
    if (!StartDesk(desk, "1920x1080") || !Play("tray")) return;
    ASSERT_TRUE(Said("icon")) << Seen();
    Window icon = 0;
    ASSERT_TRUE(waitFor([&] { return (icon = desktop_->windowOfClass("orvan-tray")) != 0; })) << Seen();
    EXPECT_EQ(desktop_->outer(icon), icon) << Seen();
    const Geometry place = desktop_->geometry(icon);
    EXPECT_TRUE(Inside(place, Whole())) << describe(place) << "\n" << Seen();
    EXPECT_EQ(place.right(), 1920) << describe(place);
    EXPECT_EQ(place.bottom(), 1080) << describe(place);
    Finish();
  }
}

}  // namespace
