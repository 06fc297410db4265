// Tavrin in real X windows: an X server (Xvfb) started and ended here, the
// simulated device and the real `tavrin` program, driven from outside the
// process through XTest as a person at the mouse and keyboard would. What the
// program's windows then hold is read from the layer's mirror of them
// (PLATFORM_SCREEN_DIR: each changed text dump on its output, each picture
// as a PNG), and what the X server shows is compared with those pictures.
// A small dialog of the layer's tests (combo-probe) shows what its combo
// boxes tell it.
#include "resource.h"

#include <scan-dialog/res/resource.h>

#include <devsim/testing.h>

#include <platform/draw.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/gdi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// Xlib last: its macros must not meet the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program, started with extra environment (less the `drop` variables), its
// output in a file and, when given, in a working folder of its own.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::vector<std::string>& environment, const fs::path& output,
          const std::vector<std::string>& drop = {}, const fs::path& workingFolder = {}) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!waitEnd(5s)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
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
};

// An Xvfb of the test's own, on the first display number from 90 up that
// nobody holds (Xvfb's lock file decides), listening on no TCP port.
class XServer {
 public:
  XServer() {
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
      const char* argv[] = {"Xvfb",    name.c_str(), "-nolisten",   "tcp",  "-noreset",
                            "-screen", "0",          "1024x768x24", nullptr};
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
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(claim_);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int claim_ = -1;
  std::string display_;
};

// The dialog unit rectangle of a control, in pixels of the layer's dialog font.
RECT dialogPixels(RECT units) { return platform::dialogUnitsToPixels(units, platform::dialogBaseUnits(nullptr)); }

POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Where a top-level window's client area starts in its picture (the frame
// and caption bar the layer draws).
constexpr POINT kClientInPicture{3, 23};

// The items of the control whose dump line has `marker`, in the newest dump
// that has it (the lines below the control's, "[i] text (data n) selected"),
// and which one is selected (-1: none); with the control's state ("hidden",
// "disabled" after its text).
struct ShownItems {
  std::vector<std::string> texts;
  int selected = -1;
  std::string state;
};
ShownItems ItemsOf(const std::string& dump, const std::string& marker) {
  ShownItems items;
  const std::size_t at = dump.find(marker);
  if (at == std::string::npos) return items;
  std::istringstream lines(dump.substr(at));
  std::string line;
  std::getline(lines, line);
  items.state = line.substr(line.rfind('"') + 1);
  while (std::getline(lines, line) && line.find("    [") != std::string::npos) {
    std::string text = line.substr(line.find("] ") + 2);
    if (text.ends_with(" selected")) {
      items.selected = static_cast<int>(items.texts.size());
      text.resize(text.size() - std::string(" selected").size());
    }
    if (const std::size_t data = text.rfind(" (data "); data != std::string::npos && text.ends_with(")"))
      text.resize(data);
    items.texts.push_back(text);
  }
  return items;
}

// Where the items of a tab control of `area` (dialog pixels) with these
// labels lie, as the layer lays them out: on a twin of it.
std::vector<RECT> TabItems(const RECT& area, const std::vector<std::string>& labels) {
  HWND twin = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_POPUP, 0, 0, area.right - area.left, area.bottom - area.top,
                              nullptr, nullptr, nullptr, nullptr);
  HFONT font = platform::createDialogFont(L"MS Shell Dlg", 8);
  SendMessageW(twin, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::wstring label(labels[i].begin(), labels[i].end());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = label.data();
    SendMessageW(twin, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  std::vector<RECT> items(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i)
    SendMessageW(twin, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&items[i]));
  DestroyWindow(twin);
  DeleteObject(font);
  return items;
}

// The height of a list's item in the dialogs' font.
int ListItemHeight() {
  HFONT font = platform::createDialogFont(L"MS Shell Dlg", 8);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return metrics.tmHeight;
}

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) GTEST_SKIP() << "Xvfb could not start";
    bin_ = fs::read_symlink("/proc/self/exe").parent_path();
    folder_ = fs::temp_directory_path() / ("tavrin-on-screen-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    machine_ = folder_ / "machine";
    screen_ = folder_ / "screen";
    programLog_ = folder_ / "tavrin.log";
    fs::create_directories(machine_);
    environment_ = {"PLATFORM_MACHINE_DIR=" + machine_.string(), "PLATFORM_SCREEN_DIR=" + screen_.string(),
                    "DISPLAY=" + server_.display()};
    // A window that went away meanwhile is an answer here, not a fatal error.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(display_, nullptr) << server_.display();
  }

  void TearDown() override {
    tavrin_.reset();
    device_.reset();
    if (display_) XCloseDisplay(display_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The simulated device (a model with a scanner) on the loopback network
  // this test process claimed (the tests run side by side, and beside other
  // runs' tests, on the device's fixed ports), and the machine set up to
  // watch it, its network the device's loopback network, as the demo does
  // (scripts/demo-monitor).
  void StartDeviceAndTavrin() {
    const std::string address = devsim::testing::testAddress(7);
    address_ = address;
    fs::create_directories(machine_ / "ipnet");
    std::ofstream(machine_ / "ipnet" / "adapters") << "ORVAN-ADAPTERS 1\n"
                                                   << address.substr(0, address.rfind('.')) << ".1/24\n";
    device_ = std::make_unique<Process>(
        std::vector<std::string>{(bin_ / "orvan-devsim").string(), "--address", address, "--profile", "model=7"},
        environment_, folder_ / "devsim.log");
    ASSERT_TRUE(waitFor([&] { return readFile(folder_ / "devsim.log").find("udp " + address) != std::string::npos; }))
        << readFile(folder_ / "devsim.log");
    Process setup({(bin_ / "tavrin-demo-setup").string(), "--address", address}, environment_, folder_ / "setup.log");
    ASSERT_EQ(setup.waitEnd(30s), 0) << readFile(folder_ / "setup.log");
    tavrin_ = std::make_unique<Process>(std::vector<std::string>{(bin_ / "tavrin").string()}, environment_,
                                        folder_ / "tavrin.log", std::vector<std::string>{"PLATFORM_HEADLESS"});
    ASSERT_TRUE(tavrin_->started());
  }

  // The demo as its user starts it (scripts/demo), on the device's address
  // of this test, the build folder given absolutely (one of the test's own
  // whose bin/ is this build's) from a working folder of its own, which the
  // demo must leave as it found it. The device keeps its ready status.
  void StartDemo() {
    address_ = devsim::testing::testAddress(7);
    const fs::path build = folder_ / "build";
    fs::create_directories(build);
    fs::create_directory_symlink(bin_, build / "bin");
    machine_ = build / "demo" / "machine";
    screen_ = build / "demo";
    working_ = folder_ / "working";
    fs::create_directories(working_);
    tavrin_ = std::make_unique<Process>(
        std::vector<std::string>{"/bin/bash", ORVAN_SOURCE_DIR "/scripts/demo", build.string()},
        std::vector<std::string>{"DISPLAY=" + server_.display(), "DEMO_ADDRESS=" + address_, "DEMO_CYCLE_SECONDS=3600"},
        folder_ / "tavrin.log",
        std::vector<std::string>{"PLATFORM_HEADLESS", "PLATFORM_MACHINE_DIR", "PLATFORM_SCREEN_DIR"}, working_);
    ASSERT_TRUE(tavrin_->started());
  }

  // The newest text dump the layer printed of a window that has `marker`.
  std::string LatestDump(const std::string& marker) {
    const std::string log = readFile(programLog_);
    std::size_t end = log.size();
    while (end > 0) {
      std::size_t start = log.rfind("----\n", end - 1);
      if (start == std::string::npos) return {};
      const std::string dump = log.substr(start, end - start);
      if (dump.find(marker) != std::string::npos) return dump;
      if (start == 0) break;
      end = start;
    }
    return {};
  }

  // The text of the control whose dump line has `marker`, as the newest dump shows it.
  std::string ShownText(const std::string& marker) {
    const std::string dump = LatestDump(marker);
    const std::size_t at = dump.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    return dump.substr(open + 1, close - open - 1);
  }

  bool DumpShows(const std::string& marker, const std::string& fragment) {
    return waitFor([&] { return LatestDump(marker).find(fragment) != std::string::npos; });
  }

  // Once the device has answered, clicks the User Tools tab of the main
  // window (after checking that the X server shows the layer's picture of
  // it): the main window and where the page's client area starts in it.
  void OpenUserTools(Window& main, POINT& page) {
    const std::string tabsMarker = "SysTabControl32 id=" + std::to_string(IDC_TABS);
    // The device answered: the Status tab leads, User Tools is the last.
    ASSERT_TRUE(DumpShows(tabsMarker, "[0] Status selected")) << readFile(folder_ / "tavrin.log");
    const ShownItems tabs = ItemsOf(LatestDump(tabsMarker), tabsMarker);
    main = FindWindow(address_);
    ASSERT_NE(main, 0u);
    const auto userTools = std::find(tabs.texts.begin(), tabs.texts.end(), "User Tools");
    ASSERT_NE(userTools, tabs.texts.end()) << LatestDump(tabsMarker);
    const RECT tabArea = dialogPixels({7, 100, 7 + 326, 100 + 106});
    const std::vector<RECT> items = TabItems(tabArea, tabs.texts);
    const RECT first = items.front(), tab = items[static_cast<std::size_t>(userTools - tabs.texts.begin())];

    // What the X server shows is the layer's own picture, pixel for pixel.
    std::string why;
    EXPECT_TRUE(waitFor([&] { return ScreenMatchesPicture(main, screen_ / "dialog-103.png", why); })) << why;

    // A click on the User Tools tab selects it, as the scripted user's choice would.
    const POINT tabCentre = centre(tab);
    Click(main, {tabArea.left + tabCentre.x, tabArea.top + tabCentre.y});
    ASSERT_TRUE(DumpShows(tabsMarker, "] User Tools selected")) << LatestDump(tabsMarker);
    page = {tabArea.left + first.left, tabArea.top + first.bottom + 1};
  }

  // The viewable X window of the program whose title has `title` (or is
  // `title`, when `whole`).
  Window FindWindow(const std::string& title, bool whole = false) {
    Window found = 0;
    waitFor([&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display_, children[i], &name) && name) {
          if (whole ? name == title : std::string(name).find(title) != std::string::npos) found = children[i];
          XFree(name);
        }
      }
      if (children) XFree(children);
      return found != 0;
    });
    return found;
  }

  // The viewable windows on the screen that do not lie wholly inside it,
  // each with its place; empty when every one does.
  std::string WindowsOffTheScreen() {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    std::string off;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      if (a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height) continue;
      char* name = nullptr;
      XFetchName(display_, children[i], &name);
      off += "\"" + std::string(name ? name : "") + "\" at " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
             std::to_string(a.width) + "x" + std::to_string(a.height) + "\n";
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return off;
  }

  // Every window the user sees lies inside the screen.
  void ExpectAllOnTheScreen() {
    EXPECT_TRUE(waitFor([&] { return WindowsOffTheScreen().empty(); })) << WindowsOffTheScreen();
  }

  // Clicks a point of a window's client area (as the layer lays it out).
  void Click(Window window, POINT client) {
    ClickInWindow(window, {kClientInPicture.x + client.x, kClientInPicture.y + client.y});
  }

  // Clicks a point of an X window, in its own coordinates.
  void ClickInWindow(Window window, POINT at) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), at.x, at.y, &x, &y, &child);
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

  // The demo's user opens the scan dialog: User Tools, Scan. Its X window,
  // found by the title its dump gives (the main window's begins with the
  // same model name), inside the screen.
  Window OpenScanDialog() {
    StartDemo();
    if (HasFatalFailure()) return 0;
    Window main = 0;
    POINT page{};
    OpenUserTools(main, page);
    if (HasFatalFailure()) return 0;
    const RECT scanButton = dialogPixels({212, 28, 312, 42});
    Click(main, {page.x + centre(scanButton).x, page.y + centre(scanButton).y});
    const std::string previewMarker = "Button id=" + std::to_string(mirvo::res::IDC_PREVIEW_BUTTON);
    EXPECT_TRUE(DumpShows(previewMarker, "#32770 \"")) << readFile(folder_ / "tavrin.log");
    const std::string dump = LatestDump(previewMarker);
    const std::size_t titleAt = dump.find("#32770 \"") + 8;
    const Window scanDialog = FindWindow(dump.substr(titleAt, dump.find('"', titleAt) - titleAt), true);
    EXPECT_NE(scanDialog, 0u) << dump;
    ExpectAllOnTheScreen();
    return scanDialog;
  }

  // The list a combo box dropped: a viewable window that the window
  // manager neither frames nor places (override-redirect); 0 when none is.
  Window DroppedList() {
    Window found = 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  // Whether a dropped list of `rows` rows shows its items: the highlight
  // across row `current` (none for -1), dark text on white in the others;
  // a scroll bar at the right when `scrolls`.
  bool ListShowsItems(Window list, int rows, bool scrolls, int current, std::string& why) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, list, &a)) return false;
    XImage* image = XGetImage(display_, list, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    auto colour = [&](int x, int y) {
      const unsigned long p = XGetPixel(image, x, y);
      return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const int row = ListItemHeight(), right = a.width - 4 - (scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const bool highlighted = current < 0 || colour(right, 1 + current * row + row / 2) == GetSysColor(COLOR_HIGHLIGHT);
    int ink = 0, paper = 0;
    for (int item = 0; item < rows; ++item) {
      if (item == current) continue;
      for (int x = 2; x < a.width / 2; ++x) {
        const COLORREF c = colour(x, 1 + item * row + row / 2);
        ink += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96;
        paper += c == GetSysColor(COLOR_WINDOW);
      }
    }
    XDestroyImage(image);
    why = "highlight " + std::to_string(highlighted) + ", text pixels " + std::to_string(ink) + ", white " +
          std::to_string(paper);
    return highlighted && ink > 0 && paper > ink;
  }

  // A click on the arrow of the combo box at `combo` (client pixels of
  // `window`; the template's height is its list's) drops its list of
  // `count` items: right below the combo box (above it, where the screen
  // ends), inside the screen, one item high a row, the current item
  // highlighted, the others' texts dark on white. Returns the list.
  Window DropList(Window window, const RECT& combo, int count, int current) {
    const int row = ListItemHeight(), fieldHeight = row + 8, rows = std::min(count, 30);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), kClientInPicture.x + combo.left,
                          kClientInPicture.y + combo.top, &left, &top, &child);
    Click(window, {combo.right - 8, combo.top + fieldHeight / 2});
    Window list = 0;
    std::string why = "no list";
    EXPECT_TRUE(waitFor(
        [&] {
          list = DroppedList();
          return list && ListShowsItems(list, rows, count > rows, current, why);
        },
        60s))
        << why;
    if (!list) return 0;
    XWindowAttributes a{};
    XGetWindowAttributes(display_, list, &a);
    EXPECT_EQ(a.height, rows * row + 2);
    EXPECT_GE(a.width, combo.right - combo.left);
    EXPECT_EQ(a.x, left);
    EXPECT_TRUE(a.y == top + fieldHeight || a.y + a.height == top) << a.y << " for a combo box at " << top;
    EXPECT_TRUE(WindowsOffTheScreen().empty()) << WindowsOffTheScreen();
    return list;
  }

  // A click on item `index` of a dropped list (one that needs no scrolling).
  void ChooseFromList(Window list, int index) {
    const int row = ListItemHeight();
    ClickInWindow(list, {6, 1 + index * row + row / 2});
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }

  // The test as the desktop's tray: a window of its own that owns the
  // screen's tray selection.
  Window BecomeTrayManager() {
    const Window tray = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 900, 0, 24, 24, 0, 0, 0xFFFFFF);
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False), tray, CurrentTime);
    XMapWindow(display_, tray);
    XSync(display_, False);
    return tray;
  }

  // The icon window that asks the tray to dock it; 0 when none does.
  Window AwaitDockRequest() {
    const Atom opcode = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
    constexpr long kRequestDock = 0;
    Window icon = 0;
    waitFor([&] {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == opcode &&
            event.xclient.data.l[1] == kRequestDock)
          icon = static_cast<Window>(event.xclient.data.l[2]);
      }
      return icon != 0;
    });
    return icon;
  }

  // Embeds an icon that asks (XEmbed) to be mapped once embedded.
  void Embed(Window icon, Window tray) {
    const Atom xembedInfo = XInternAtom(display_, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* info = nullptr;
    ASSERT_EQ(
        XGetWindowProperty(display_, icon, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &items, &after, &info),
        Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(info)[1] & 1, 1);
    XFree(info);
    XReparentWindow(display_, icon, tray, 0, 0);
    XMapWindow(display_, icon);
    XSync(display_, False);
    ASSERT_TRUE(waitFor([&] { return Viewable(icon); }));
  }

  // Once the device has answered, a click on the tray icon minimizes the
  // main window that is in front, and the next click brings it back.
  void ClickingTheTrayIconMinimizesAndRestores(Window icon) {
    ASSERT_TRUE(DumpShows("SysTabControl32 id=" + std::to_string(IDC_TABS), "[0] Status selected"))
        << readFile(folder_ / "tavrin.log");
    const Window main = FindWindow(address_);
    ASSERT_NE(main, 0u);
    ClickInWindow(icon, {12, 12});
    EXPECT_TRUE(waitFor([&] { return !Viewable(main); })) << readFile(folder_ / "tavrin.log");
    ClickInWindow(icon, {12, 12});
    EXPECT_TRUE(waitFor([&] { return Viewable(main); })) << readFile(folder_ / "tavrin.log");
  }

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

  void Type(const std::string& text) {
    for (char c : text) {
      if (c == '-')
        Key(XK_minus);
      else if (c == '.')
        Key(XK_period);
      else
        Key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }

  // Whether the X window shows exactly the layer's picture of it.
  bool ScreenMatchesPicture(Window window, const fs::path& png, std::string& why) {
    HBITMAP picture = platform::readPng(png);
    if (!picture) {
      why = "no picture " + png.string();
      return false;
    }
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    bool same = attributes.width == info.bmWidth && attributes.height == info.bmHeight;
    why = same ? "" : "sizes differ";
    if (same) {
      XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
      for (int y = 0; same && y < attributes.height; ++y) {
        for (int x = 0; same && x < attributes.width; ++x) {
          const unsigned long shown = XGetPixel(image, x, y);
          const COLORREF drawn = platform::bitmapPixel(picture, x, y);
          same = ((shown >> 16) & 0xFF) == GetRValue(drawn) && ((shown >> 8) & 0xFF) == GetGValue(drawn) &&
                 (shown & 0xFF) == GetBValue(drawn);
          if (!same) why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        }
      }
      XDestroyImage(image);
    }
    DeleteObject(picture);
    return same;
  }

  XServer server_;
  fs::path bin_, folder_, machine_, screen_, working_;
  fs::path programLog_;  // the output of the program whose dumps are read
  std::vector<std::string> environment_;
  std::string address_;
  Display* display_ = nullptr;
  std::unique_ptr<Process> device_, tavrin_;
};

TEST_F(OnScreen, TavrinIsUsedWithMouseAndKeyboardInRealWindows) {
  StartDeviceAndTavrin();
  Window main = 0;
  POINT page{};
  OpenUserTools(main, page);
  if (HasFatalFailure()) return;

  // IP Address opens its dialog in a window of its own, over the disabled main window.
  const RECT button = dialogPixels({212, 48, 312, 62});
  Click(main, {page.x + centre(button).x, page.y + centre(button).y});
  const Window dialog = FindWindow("IP Address Setting");
  ASSERT_NE(dialog, 0u) << readFile(folder_ / "tavrin.log");
  ExpectAllOnTheScreen();
  const std::string macMarker = "Edit id=" + std::to_string(IDC_MAC_ADDRESS);
  ASSERT_TRUE(DumpShows(macMarker, "#32770 \"IP Address Setting\""));

  // Typing into the fields: the filters run on the keys as they arrive.
  Click(dialog, centre(dialogPixels({158, 8, 258, 20})));
  Type("0123-45z6789a");
  EXPECT_TRUE(DumpShows(macMarker, macMarker + " \"0123-456789a\" focus")) << LatestDump(macMarker);
  const RECT ip = dialogPixels({158, 24, 258, 36});
  Click(dialog, {ip.left + 4, centre(ip).y});
  Type("192.168.1.20");
  EXPECT_TRUE(DumpShows(macMarker, "\"192.168.1.20\"")) << LatestDump(macMarker);

  // Escape cancels the dialog; the main window takes input again.
  Key(XK_Escape);
  EXPECT_TRUE(waitFor([&] { return !Viewable(dialog); }));

  // Printer Configuration opens the configuration sheet once the device
  // sent its settings; Escape cancels it.
  const RECT configuration = dialogPixels({212, 8, 312, 22});
  Click(main, {page.x + centre(configuration).x, page.y + centre(configuration).y});
  const Window sheet = FindWindow("Printer Configuration");
  ASSERT_NE(sheet, 0u) << readFile(folder_ / "tavrin.log");
  ExpectAllOnTheScreen();
  Key(XK_Escape);
  EXPECT_TRUE(waitFor([&] { return !Viewable(sheet); }));

  // Close ends the program.
  Click(main, centre(dialogPixels({271, 212, 333, 226})));
  EXPECT_EQ(tavrin_->waitEnd(30s), 0) << readFile(folder_ / "tavrin.log");
}

TEST_F(OnScreen, TheTrayIconDocksInTheDesktopsTrayAndAClickReachesTavrin) {
  // The test plays the desktop's tray and embeds what asks to dock.
  const Window tray = BecomeTrayManager();
  StartDeviceAndTavrin();
  const Window icon = AwaitDockRequest();
  ASSERT_NE(icon, 0u) << readFile(folder_ / "tavrin.log");
  Embed(icon, tray);
  ClickingTheTrayIconMinimizesAndRestores(icon);
}

TEST_F(OnScreen, WithoutATrayTheIconHasAWindowOfItsOwn) {
  StartDeviceAndTavrin();
  Window icon = 0;
  ASSERT_TRUE(waitFor([&] {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !icon; ++i) {
      XClassHint hint{};
      if (!XGetClassHint(display_, children[i], &hint)) continue;
      if (std::string(hint.res_name) == "orvan-tray" && Viewable(children[i])) icon = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (children) XFree(children);
    return icon != 0;
  })) << readFile(folder_ / "tavrin.log");
  ClickingTheTrayIconMinimizesAndRestores(icon);

  // A tray that starts later announces itself: the icon moves into it.
  const Window tray = BecomeTrayManager();
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = DefaultRootWindow(display_);
  announce.xclient.message_type = XInternAtom(display_, "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False));
  announce.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(display_, DefaultRootWindow(display_), False, StructureNotifyMask, &announce);
  XSync(display_, False);
  ASSERT_EQ(AwaitDockRequest(), icon);
  Embed(icon, tray);
  ClickingTheTrayIconMinimizesAndRestores(icon);
}

// Tavrin's Refresh list in real X windows: a click on its arrow drops the
// list, a click on an item chooses it; Escape, a click elsewhere in the
// window and one beyond every window close it, keeping the choice.
TEST_F(OnScreen, TavrinsRefreshListDropsOnTheScreenAndAClickChoosesAnInterval) {
  StartDeviceAndTavrin();
  const std::string marker = "ComboBox id=" + std::to_string(IDC_REFRESH_LIST);
  ASSERT_TRUE(DumpShows(marker, marker + " \"3s\"")) << readFile(folder_ / "tavrin.log");
  EXPECT_EQ(ItemsOf(LatestDump(marker), marker).texts, (std::vector<std::string>{"1s", "2s", "3s", "4s", "5s"}));
  const Window main = FindWindow(address_);
  ASSERT_NE(main, 0u);
  const RECT combo = dialogPixels({144, 76, 184, 156});

  Window list = DropList(main, combo, 5, 2);
  ASSERT_NE(list, 0u);
  ChooseFromList(list, 0);
  EXPECT_TRUE(DumpShows(marker, marker + " \"1s\"")) << LatestDump(marker);
  EXPECT_TRUE(waitFor([&] { return !Viewable(list); }));

  const std::vector<std::pair<std::string, std::function<void()>>> closings{
      {"Escape", [&] { Key(XK_Escape); }},
      {"a click on the label beside it",
       [&] {
         Click(main, centre(dialogPixels({112, 78, 142, 88})));
       }},
      {"a click beyond every window",
       [&] {
         ClickInWindow(DefaultRootWindow(display_), {2, 2});
       }},
  };
  for (const auto& [name, close] : closings) {
    SCOPED_TRACE(name);
    list = DropList(main, combo, 5, 0);
    ASSERT_NE(list, 0u);
    close();
    EXPECT_TRUE(waitFor([&] { return !Viewable(list); }));
  }
  EXPECT_EQ(ItemsOf(LatestDump(marker), marker).selected, 0) << LatestDump(marker);
  // Tavrin still takes clicks: the list dropped again, and closed.
  list = DropList(main, combo, 5, 0);
  ASSERT_NE(list, 0u);
  ChooseFromList(list, 4);
  EXPECT_TRUE(DumpShows(marker, marker + " \"5s\"")) << LatestDump(marker);
}

// The layer's combo boxes on the screen, in a dialog of the layer's tests
// (combo-probe) that writes each notice its combo boxes send: a choice is
// told once, in the order a program hears it, and a list closed without one
// says so; a long list that the screen's bottom edge would cut opens above
// its combo box, and its scroll bar scrolls it.
TEST_F(OnScreen, ComboBoxesTellEachChoiceOnceAndLongListsOpenAboveTheScreensEdge) {
  const fs::path log = programLog_ = folder_ / "probe.log";
  Process probe({(bin_ / "combo-probe").string()}, environment_, log, {"PLATFORM_HEADLESS"});
  ASSERT_TRUE(probe.started());
  const Window dialog = FindWindow("Combo probe", true);
  ASSERT_NE(dialog, 0u) << readFile(log);
  // The notices of the lists, without the focus's coming and going.
  auto notices = [&] {
    std::vector<std::string> lines;
    std::istringstream text(readFile(log));
    for (std::string line; std::getline(text, line);) {
      const bool focus =
          line.ends_with(" " + std::to_string(CBN_SETFOCUS)) || line.ends_with(" " + std::to_string(CBN_KILLFOCUS));
      if (line.starts_with("notice ") && !focus) lines.push_back(line.substr(7));
    }
    return lines;
  };
  auto said = [](int id, std::initializer_list<WORD> codes) {
    std::vector<std::string> lines;
    for (WORD code : codes) lines.push_back(std::to_string(id) + " " + std::to_string(code));
    return lines;
  };
  constexpr int kPaper = 10, kItems = 11;
  const std::string paperMarker = "ComboBox id=" + std::to_string(kPaper);
  const std::string itemsMarker = "ComboBox id=" + std::to_string(kItems);
  const RECT paper = dialogPixels({50, 7, 150, 87}), items = dialogPixels({50, 95, 150, 175});

  // A click on Legal: the list's four notices, once.
  Window list = DropList(dialog, paper, 3, 1);
  ASSERT_NE(list, 0u);
  ChooseFromList(list, 2);
  ASSERT_TRUE(DumpShows(paperMarker, paperMarker + " \"Legal\"")) << readFile(log);
  EXPECT_EQ(notices(), said(kPaper, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  // Escape: closed without a choice.
  list = DropList(dialog, paper, 3, 2);
  ASSERT_NE(list, 0u);
  Key(XK_Escape);
  EXPECT_TRUE(waitFor([&] { return !Viewable(list); }));
  std::vector<std::string> expected = said(
      kPaper, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP});
  EXPECT_TRUE(waitFor([&] { return notices() == expected; })) << readFile(log);

  // The long list opens above, thirty items high, and scrolls three items
  // down by its scroll bar's arrow; the first item shown is then Item 4.
  int top = 0, left = 0;
  Window child = 0;
  XTranslateCoordinates(display_, dialog, DefaultRootWindow(display_), 0, kClientInPicture.y + items.top, &left, &top,
                        &child);
  list = DropList(dialog, items, 40, 0);
  ASSERT_NE(list, 0u);
  XWindowAttributes a{};
  XGetWindowAttributes(display_, list, &a);
  EXPECT_EQ(a.y + a.height, top);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  for (int i = 0; i < 3; ++i) ClickInWindow(list, {a.width - 1 - bar / 2, a.height - 1 - bar / 2});
  ChooseFromList(list, 0);
  ASSERT_TRUE(DumpShows(itemsMarker, itemsMarker + " \"Item 4\"")) << readFile(log);
  for (const std::string& line : said(kItems, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}))
    expected.push_back(line);
  EXPECT_EQ(notices(), expected);
}

}  // namespace

// The scan dialog's unit list on the screen: it drops below its combo box at
// a click on its arrow, and a click on another unit chooses it, which the
// dialog follows: the size fields show their figures in the new unit.
TEST_F(OnScreen, TheScanDialogsUnitListDropsAndTheSizeFieldsFollowAChoice) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  namespace r = mirvo::res;
  const RECT tabs = dialogPixels({12, 16, 180, 256});
  const POINT page{tabs.left + 1, tabs.top + 21};  // where the dialog puts its pages in the tab control
  const RECT units = dialogPixels({60, 172, 160, 272});
  const RECT combo{page.x + units.left, page.y + units.top, page.x + units.right, page.y + units.bottom};
  const std::string marker = "ComboBox id=" + std::to_string(r::IDC_UNIT_COMBO);
  const std::string widthMarker = "Edit id=" + std::to_string(r::IDC_WIDTH_EDIT);
  const ShownItems items = ItemsOf(LatestDump(marker), marker);
  ASSERT_EQ(items.texts.size(), 3u) << LatestDump(marker);
  const std::string width = ShownText(widthMarker);

  const Window list = DropList(scanDialog, combo, 3, items.selected);
  ASSERT_NE(list, 0u);
  const int choice = items.selected == 0 ? 1 : 0;
  // Each action the X server reports waits until the dialog's thread is
  // idle, up to 10 s; under the sanitizers the preview's 100 ms timer seldom
  // lets it idle while it draws, so the click may take half a minute.
  ChooseFromList(list, choice);
  EXPECT_TRUE(waitFor([&] { return !Viewable(list); }, 120s));
  EXPECT_TRUE(DumpShows(marker, marker + " \"" + items.texts[static_cast<std::size_t>(choice)] + "\""))
      << LatestDump(marker);
  EXPECT_TRUE(waitFor([&] { return ShownText(widthMarker) != width; })) << "the width stays " << width;
}

// The demo's user scans: User Tools, Scan opens the scan dialog on the
// device's address; Preview shows the device's page in colour, and Scan
// writes it to Documents, through the real engine and the files the build
// ships beside the programs: what the demo sets up is what Tavrin uses.
TEST_F(OnScreen, TheDemosUserPreviewsAndScansFromUserTools) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  const std::string previewMarker = "Button id=" + std::to_string(mirvo::res::IDC_PREVIEW_BUTTON);

  // Preview: the page's bands of red, green and blue in the dialog's picture.
  const fs::path picture = screen_ / ("dialog-" + std::to_string(mirvo::res::IDD_SCAN_DIALOG) + ".png");
  Click(scanDialog, centre(dialogPixels({68, 270, 118, 284})));
  auto showsTheBands = [&] {
    HBITMAP bitmap = platform::readPng(picture);
    if (!bitmap) return false;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < info.bmHeight; y += 2) {
      for (int x = 0; x < info.bmWidth; x += 2) {
        const COLORREF c = platform::bitmapPixel(bitmap, x, y);
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        red += r > 200 && g < 60 && b < 60;
        green += g > 200 && r < 60 && b < 60;
        blue += b > 200 && r < 60 && g < 60;
      }
    }
    DeleteObject(bitmap);
    return red > 100 && green > 100 && blue > 100;
  };
  EXPECT_TRUE(waitFor(showsTheBands)) << LatestDump(previewMarker);

  // Scan: the whole page, a JPEG to its end marker, in the user's Documents.
  // (The test ends here: until the job's end shows, a click on Exit could
  // come while the dialog still waits for the page, and would be lost.)
  Click(scanDialog, centre(dialogPixels({12, 270, 62, 284})));
  auto scanned = [&] {
    for (const auto& entry : fs::recursive_directory_iterator(machine_)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().parent_path().filename() != "Documents" || !name.starts_with("Scan_") || !name.ends_with(".jpg"))
        continue;
      const std::string jpeg = readFile(entry.path());
      return jpeg.size() > 1000 && jpeg.starts_with("\xFF\xD8") && jpeg.ends_with("\xFF\xD9");
    }
    return false;
  };
  EXPECT_TRUE(waitFor(scanned)) << readFile(folder_ / "tavrin.log");
  // The demo's machine state is all in its folder, none where it started.
  EXPECT_TRUE(fs::is_empty(working_));
}
