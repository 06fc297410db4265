// Tavrin in real X windows: an X server (Xvfb) started and ended here, the
// simulated device and the real `tavrin` program, driven from outside the
// process through XTest as a person at the mouse and keyboard would. What the
// program's windows then hold is read from the layer's mirror of them
// (PLATFORM_SCREEN_DIR: each changed text dump on its output, each picture
// as a PNG), and what the X server shows is compared with those pictures.
// A small dialog of the layer's tests (combo-probe) shows what its combo
// boxes tell it.
#include "ConfigDialogs.h"
#include "resource.h"

#include <scan-dialog/res/resource.h>

#include <devsim/testing.h>

#include <platform/draw.h>
#include <platform/machine.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/afxdlgs.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/gdi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

// Xlib last: its macros must not meet the other headers.
#include <platform/tests/display/x_display.h>

namespace {

using namespace xtest;

// The dialog unit rectangle of a control, in pixels of the layer's dialog font.
RECT dialogPixels(RECT units) { return platform::dialogUnitsToPixels(units, platform::dialogBaseUnits(nullptr)); }

POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Buttons of the User Tools page, in dialog units.
constexpr RECT kConfigurationButton{212, 8, 312, 22};
constexpr RECT kScanButton{212, 28, 312, 42};
constexpr RECT kIpAddressButton{212, 48, 312, 62};

// The configuration sheet's pages as their templates lay them out.
std::optional<platform::res::DialogTemplate> PageTemplate(const std::wstring& caption) {
  static const int tag = 0;  // the templates' own module handle
  const auto module = reinterpret_cast<HMODULE>(const_cast<int*>(&tag));
  static const platform::res::Registration pages(module, [] {
    platform::res::ResourceTable table;
    AddConfigDialogs(table, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
    return table;
  }());
  for (UINT id : {IDD_PAPER_INPUT, IDD_MAINTENANCE, IDD_SYSTEM, IDD_NETWORK1, IDD_NETWORK2, IDD_NETWORK3, IDD_PRINTER,
                  IDD_IPV6, IDD_WIRELESS}) {
    auto page = platform::res::loadDialog(module, MAKEINTRESOURCEW(id));
    if (page && page->caption == caption) return page;
  }
  return std::nullopt;
}

// The first field (an edit or a combo box) of the shown page named
// `caption` that the user can use, as the sheet's dump lists it: its dump
// line's start ("Edit id=1565") and its rectangle in the page, in dialog units.
std::optional<std::pair<std::string, RECT>> UsableField(const std::string& dump, const std::wstring& caption) {
  const auto page = PageTemplate(caption);
  const std::string pageLine = "  #32770 id=0 \"" + std::string(caption.begin(), caption.end()) + "\"\n";
  const std::size_t at = dump.find(pageLine);
  if (!page || at == std::string::npos) return std::nullopt;
  std::istringstream lines(dump.substr(at + pageLine.size()));
  // Up to the sheet's next child ("  Button..."); a text's further lines
  // start without indentation.
  for (std::string line; std::getline(lines, line) && !(line.starts_with("  ") && line[2] != ' ');) {
    std::istringstream words(line);
    std::string kind, id;
    words >> kind >> id;
    if ((kind != "Edit" && kind != "ComboBox") || id == "id=0" || line.find("\" disabled") != std::string::npos ||
        line.find("\" hidden") != std::string::npos)
      continue;
    for (const auto& item : page->items)
      if ("id=" + std::to_string(item.id) == id)
        return std::pair{kind + " " + id, RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}};
  }
  return std::nullopt;
}

// The line of a window's dump that has the focus, when it is a control on a
// page of the window (two levels down: "    Class id=..."); empty otherwise.
std::string FocusOnAPage(const std::string& dump) {
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const bool onPage = line.starts_with("    ") && line.size() > 4 && line[4] != ' ' && line[4] != '[';
    if (onPage && (line.ends_with(" focus") || line.find(" focus ") != std::string::npos)) return line;
  }
  return {};
}

// The items of the control whose dump line has `marker` in `dump` (the
// lines below the control's, "[i] text (data n) selected"), which one is
// selected (-1: none), and the control's state ("hidden", "disabled" after
// its text).
struct ShownItems {
  std::vector<std::string> texts;
  int selected = -1;
  std::string state;
};
ShownItems ItemsOf(const std::string& dump, const std::string& marker) {
  ShownItems items;
  const std::size_t at = dump.find(marker);
  if (at == std::string::npos) return items;
  const std::size_t lineStart = dump.rfind('\n', at) + 1;
  std::istringstream lines(dump.substr(at));
  std::string line;
  std::getline(lines, line);
  items.state = line.substr(line.rfind('"') + 1);
  const std::string itemIndent = std::string(at - lineStart, ' ') + "    [";
  while (std::getline(lines, line) && line.starts_with(itemIndent)) {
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
    platform::makePrivateFolders(machine_);
    environment_ = {"PLATFORM_MACHINE_DIR=" + machine_.string(), "PLATFORM_SCREEN_DIR=" + screen_.string(),
                    "DISPLAY=" + server_.display()};
    x_ = std::make_unique<Desktop>(server_.display());
    ASSERT_NE(x_->display(), nullptr) << server_.display();
  }

  void TearDown() override {
    tavrin_.reset();
    device_.reset();
    x_.reset();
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
    platform::makePrivateFolders(machine_ / "ipnet");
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
  // demo must leave as it found it, under a umask that gives new folders to
  // the group (002, the default of many systems: the layer refuses a machine
  // folder that others may write to). The device keeps its ready status.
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
        std::vector<std::string>{"/bin/bash", "-c", "umask 002 && exec /bin/bash \"$0\" \"$1\"",
                                 ORVAN_SOURCE_DIR "/scripts/demo", build.string()},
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

  // The text of the control whose dump line has `marker`, as the newest dump
  // shows it, and its state (" disabled", " focus"...: what follows the text
  // on the line where the text ends).
  std::string ShownText(const std::string& marker, std::string* state = nullptr) {
    const std::string dump = LatestDump(marker);
    const std::size_t at = dump.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    if (state) *state = dump.substr(close + 1, dump.find('\n', close) - close - 1);
    return dump.substr(open + 1, close - open - 1);
  }

  bool DumpShows(const std::string& marker, const std::string& fragment) {
    return waitFor([&] { return LatestDump(marker).find(fragment) != std::string::npos; });
  }

  // The labels of a tab control whose dump line has `marker`, in its window's newest dump.
  std::vector<std::wstring> TabLabels(const std::string& marker) {
    std::vector<std::wstring> tabs;
    for (const std::string& label : ItemsOf(LatestDump(marker), marker).texts)
      tabs.emplace_back(label.begin(), label.end());
    return tabs;
  }

  // Where a tab control with these labels (in the dialog font) lays out
  // item `index`, in its own client coordinates: as a twin of it does.
  static RECT TabItem(std::vector<std::wstring> labels, int index) {
    HWND twin = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_POPUP, 0, 0, 2000, 400, nullptr, nullptr, nullptr, nullptr);
    HFONT font = platform::createDialogFont(L"MS Shell Dlg", 8);
    SendMessageW(twin, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = labels[i].data();
      SendMessageW(twin, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    RECT r{};
    SendMessageW(twin, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    DestroyWindow(twin);
    DeleteObject(font);
    return r;
  }

  // Once the device has answered, clicks the User Tools tab of the main
  // window (after checking that the X server shows the layer's picture of
  // it): the main window and where the page's client area starts in it.
  void OpenUserTools(Window& main, POINT& page) {
    const std::string tabsMarker = "SysTabControl32 id=" + std::to_string(IDC_TABS);
    // The device answered: the Status tab leads, User Tools is the last.
    ASSERT_TRUE(DumpShows(tabsMarker, "[0] Status selected")) << readFile(folder_ / "tavrin.log");
    const std::vector<std::wstring> tabs = TabLabels(tabsMarker);
    main = x_->findWindow(address_);
    ASSERT_NE(main, 0u) << Seen();
    const auto userTools = std::find(tabs.begin(), tabs.end(), L"User Tools");
    ASSERT_NE(userTools, tabs.end()) << LatestDump(tabsMarker);
    const RECT first = TabItem(tabs, 0), tab = TabItem(tabs, static_cast<int>(userTools - tabs.begin()));

    // What the X server shows is the layer's own picture, pixel for pixel.
    std::string why;
    EXPECT_TRUE(waitFor([&] { return x_->matchesPicture(main, screen_ / "dialog-103.png", why); })) << why << "\n"
                                                                                                    << Seen();

    // A click on the User Tools tab selects it, as the scripted user's choice would.
    const RECT tabArea = dialogPixels({7, 100, 7 + 326, 100 + 106});
    const POINT tabCentre = centre(tab);
    x_->clickClient(main, {tabArea.left + tabCentre.x, tabArea.top + tabCentre.y});
    ASSERT_TRUE(DumpShows(tabsMarker, "] User Tools selected")) << LatestDump(tabsMarker);
    page = {tabArea.left + first.left, tabArea.top + first.bottom + 1};
  }

  // Clicks a button of the User Tools page (its rectangle in dialog units).
  void ClickUserTool(Window main, POINT page, RECT button) {
    const POINT middle = centre(dialogPixels(button));
    x_->clickClient(main, {page.x + middle.x, page.y + middle.y});
  }

  // Tavrin watching the device, its configuration sheet opened from User
  // Tools: the sheet's X window (0 after a failure) and the main window's.
  Window OpenConfigurationSheet(Window& main) {
    StartDeviceAndTavrin();
    POINT page{};
    if (!HasFatalFailure()) OpenUserTools(main, page);
    if (HasFatalFailure()) return 0;
    ClickUserTool(main, page, kConfigurationButton);
    const Window sheet = x_->findWindow("Printer Configuration");
    EXPECT_NE(sheet, 0u) << Seen();
    return sheet;
  }

  // The dump line of the configuration sheet's tab control.
  static inline const std::string kSheetTabs = "SysTabControl32 id=" + std::to_string(AFX_IDC_TAB_CONTROL);

  // The configuration sheet opened (0 after a failure) and the labels of
  // its pages, once its first page (Paper Input) shows the device's values:
  // until then the sheet waits for them and takes no other page.
  Window OpenConfigurationPages(std::vector<std::wstring>& pages) {
    Window main = 0;
    const Window sheet = OpenConfigurationSheet(main);
    const std::string defaultTray = "ComboBox id=" + std::to_string(IDC_PAPER_DEFAULT_TRAY) + " ";
    if (!sheet || !DumpShows(kSheetTabs, "[0] ") ||
        !waitFor([&] { return !ItemsOf(LatestDump(defaultTray), defaultTray).texts.empty(); })) {
      ADD_FAILURE() << readFile(folder_ / "tavrin.log");
      return 0;
    }
    pages = TabLabels(kSheetTabs);
    return sheet;
  }

  // What the X server shows and how the program's output ends, for a
  // failure's message.
  std::string Seen() const {
    const std::string log = readFile(programLog_);
    constexpr std::size_t kTail = 4000;
    return x_->tree() + "tavrin's output ends:\n" + (log.size() > kTail ? log.substr(log.size() - kTail) : log);
  }

  // Escape closes the window that has the keys.
  void CloseWithEscape(Window window) {
    x_->key(XK_Escape);
    EXPECT_TRUE(waitFor([&] { return !x_->viewable(window); })) << Seen();
  }

  // Every window the user sees lies inside the screen.
  void ExpectAllOnTheScreen() {
    EXPECT_TRUE(waitFor([&] { return x_->windowsOffTheScreen().empty(); })) << x_->windowsOffTheScreen() << Seen();
  }

  // The X window of the dialog whose newest dump has `marker`, found by the
  // title its dump gives (the main window's may begin with the same words).
  Window DialogShowing(const std::string& marker) {
    const std::string dump = LatestDump(marker);
    const std::size_t titleAt = dump.find("#32770 \"") + 8;
    const Window dialog = x_->findWindow(dump.substr(titleAt, dump.find('"', titleAt) - titleAt), true);
    EXPECT_NE(dialog, 0u) << dump;
    return dialog;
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
    ClickUserTool(main, page, kScanButton);
    const std::string previewMarker = "Button id=" + std::to_string(mirvo::res::IDC_PREVIEW_BUTTON);
    EXPECT_TRUE(DumpShows(previewMarker, "#32770 \"")) << readFile(folder_ / "tavrin.log");
    const Window scanDialog = DialogShowing(previewMarker);
    ExpectAllOnTheScreen();
    return scanDialog;
  }

  // A click on the arrow of the combo box at `combo` (client pixels of
  // `window`, the height its template gives: its height with the list
  // dropped) drops its list of `count` items: right below the combo box
  // (above it, where the screen ends), inside the screen, as many rows as
  // the given height holds below the field, the current item highlighted,
  // the others' texts dark on white. Returns the list.
  Window DropList(Window window, const RECT& combo, int count, int current) {
    ClickArrow(window, combo);
    return DroppedList(window, combo, count, current);
  }

  void ClickArrow(Window window, const RECT& combo) {
    x_->clickClient(window, {combo.right - 8, combo.top + (ListItemHeight() + 8) / 2});
  }

  // The list ClickArrow dropped, as DropList checks it.
  Window DroppedList(Window window, const RECT& combo, int count, int current) {
    const int row = ListItemHeight(), fieldHeight = row + 8;
    const int rows = std::min(count, (combo.bottom - combo.top - fieldHeight - 2) / row);
    const Geometry shown = x_->geometry(window);
    const int left = shown.x + kClientInPicture.x + combo.left, top = shown.y + kClientInPicture.y + combo.top;
    Window list = 0;
    std::string why = "no list";
    EXPECT_TRUE(waitFor(
        [&] {
          list = x_->droppedList();
          return list && x_->listShowsItems(list, rows, row, count > rows, current, why);
        },
        60s))
        << why << "\n"
        << Seen();
    if (!list) return 0;
    const Geometry dropped = x_->geometry(list);
    EXPECT_EQ(dropped.height, rows * row + 2);
    EXPECT_GE(dropped.width, combo.right - combo.left);
    EXPECT_EQ(dropped.x, left);
    EXPECT_TRUE(dropped.y == top + fieldHeight || dropped.bottom() == top)
        << describe(dropped) << " for a combo box at " << top;
    EXPECT_TRUE(x_->windowsOffTheScreen().empty()) << x_->windowsOffTheScreen() << Seen();
    return list;
  }

  // A click on item `index` of a dropped list (one that needs no scrolling).
  void ChooseFromList(Window list, int index) {
    const int row = ListItemHeight();
    x_->click(list, {6, 1 + index * row + row / 2});
  }

  // One combo box of a window the user reaches: its id, where it lies
  // (client pixels of the window's X window, the height its template or
  // program gives it: its height with the list dropped) and, for one the
  // user cannot use in that state, why.
  struct ComboCase {
    int id;
    RECT place;
    const char* unusable = nullptr;
    std::function<void()> answer = {};  // what the user does when the program asks after a choice
  };

  // Each usable combo box of `combos` in `window`, in turn: a real click on
  // its arrow drops its list on the screen (DropList), a click on an item
  // other than the current one chooses it, the list closes and the combo box
  // shows the choice. An unusable one is disabled or hidden, as the table says.
  void ChooseInEachCombo(Window window, const std::vector<ComboCase>& combos, const std::string& scope = {}) {
    // The newest dump of the window from `scope` on.
    auto dumpOf = [&](const std::string& marker) {
      const std::string dump = LatestDump(marker);
      return dump.substr(std::min(dump.size(), dump.find(scope)));
    };
    const int row = ListItemHeight(), fieldHeight = row + 8;
    for (const ComboCase& combo : combos) {
      const std::string marker = "ComboBox id=" + std::to_string(combo.id) + " ";
      SCOPED_TRACE(marker);
      // The page may still wait for the device's values: a list shows its
      // items (or is out of use) once they came.
      ShownItems items;
      const bool filled = waitFor([&] {
        items = ItemsOf(dumpOf(marker), marker);
        return !items.texts.empty() || items.state.find("disabled") != std::string::npos ||
               items.state.find("hidden") != std::string::npos;
      });
      const bool usable =
          items.state.find("disabled") == std::string::npos && items.state.find("hidden") == std::string::npos;
      if (combo.unusable) {
        EXPECT_FALSE(usable) << "usable now: " << LatestDump(marker);
        continue;
      }
      if (!filled || !usable) {
        ADD_FAILURE() << "unusable: " << LatestDump(marker);
        continue;
      }
      // A program may fill its list anew as it takes the focus (Tavrin's
      // report list follows the device's printer languages): the items are
      // those the dump shows once the list is dropped, as many as it shows.
      const int rowsHeld = (combo.place.bottom - combo.place.top - fieldHeight - 2) / row;
      ClickArrow(window, combo.place);
      Window list = 0;
      waitFor([&] {
        list = x_->droppedList();
        items = ItemsOf(dumpOf(marker), marker);
        const int count = static_cast<int>(items.texts.size());
        return list && x_->geometry(list).height == std::min(count, rowsHeld) * row + 2;
      });
      const int count = static_cast<int>(items.texts.size());
      // The list shows the current item: scrolled to end with it when it lies below its rows.
      const int rows = std::min(count, rowsHeld);
      const int top = std::max(0, items.selected - rows + 1);
      const int current = items.selected < 0 ? -1 : items.selected - top;
      // Another item where there is one (a single one is chosen again).
      const int choice = count < 2 ? 0 : current == 0 ? 1 : 0;
      list = DroppedList(window, combo.place, count, current);
      if (!list) continue;
      ChooseFromList(list, choice);
      EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); }, 120s)) << Seen();
      const std::string chosen = items.texts[static_cast<std::size_t>(top + choice)];
      EXPECT_TRUE(waitFor([&] { return dumpOf(marker).find(marker + "\"" + chosen + "\"") != std::string::npos; }))
          << dumpOf(marker);
      if (combo.answer) combo.answer();
    }
  }

  // Every combo box of the configuration sheet's pages `first` to `last`
  // (tab indexes; -1: the last page), through ChooseInEachCombo: where the page's template
  // lays it out, or where the page moves it (the System page places some
  // of its lists in pixels, beside its print controls, when the device takes
  // a printer language, as the simulated one does).
  void ChooseInEachComboOfPages(int first, int last) {
    const std::map<int, RECT> moved{{IDC_SYS_ENERGY_SAVER1, {225, 55, 325, 175}},
                                    {IDC_SYS_ENERGY_SAVER2, {225, 100, 325, 220}},
                                    {IDC_SYS_LOW_HUMIDITY, {420, 55, 520, 175}},
                                    {IDC_SYS_ERROR_PAGE, {420, 145, 520, 265}}};
    // The combo boxes out of use with the simulated device as it starts (a
    // page and an id: pages share ids), and why.
    const char* const noWireless = "disabled: the device has no wireless interface";
    const std::map<std::pair<std::wstring, int>, const char*> unusable{
        {{L"Paper Input", IDC_PAPER_TRAY1_UNIT}, "disabled until Tray 1's Custom Paper Size is checked"},
        {{L"Paper Input", IDC_PAPER_BYPASS_UNIT}, "disabled until the bypass tray's Custom Paper Size is checked"},
        {{L"Network 1", IDC_NET1_WIRELESS}, noWireless},
        {{L"Network 1", IDC_NET1_WIFI_TYPE}, noWireless},
        {{L"Network 2", IDC_NET2_IPSEC}, "hidden: the device offers no IPsec"},
        {{L"Wireless", IDC_WL_COMM_MODE}, noWireless},
        {{L"Wireless", IDC_WL_ADHOC_CHANNEL}, "hidden: shown in ad hoc mode only"},
        {{L"Wireless", IDC_WL_AUTHENTICATION}, noWireless},
        {{L"Wireless", IDC_WL_ENCRYPTION}, noWireless},
        {{L"Wireless", IDC_WL_WEP_LENGTH}, noWireless},
        {{L"Wireless", IDC_WL_WEP_KEY_ID}, noWireless},
        {{L"Wireless", IDC_WL_WEP_FORMAT}, noWireless},
    };
    std::vector<std::wstring> pages;
    const Window sheet = OpenConfigurationPages(pages);
    if (!sheet) return;
    const std::string tabMarker = kSheetTabs;
    if (last < 0) last = static_cast<int>(pages.size()) - 1;
    ASSERT_GT(static_cast<int>(pages.size()), std::max(first, last)) << LatestDump(tabMarker);
    const RECT tabCorner = dialogPixels({7, 7, 8, 8}), pageCorner = dialogPixels({11, 25, 12, 26});
    for (int i = first; i <= last; ++i) {
      const std::wstring& caption = pages[static_cast<std::size_t>(i)];
      const std::string label(caption.begin(), caption.end());
      SCOPED_TRACE(label);
      const RECT item = TabItem(pages, i);
      x_->clickClient(sheet, {tabCorner.left + centre(item).x, tabCorner.top + centre(item).y});
      ASSERT_TRUE(DumpShows(tabMarker, "[" + std::to_string(i) + "] " + label + " selected")) << LatestDump(tabMarker);
      const auto page = PageTemplate(caption);
      ASSERT_TRUE(page) << label;
      std::vector<ComboCase> combos;
      for (const auto& control : page->items) {
        if (control.className != L"ComboBox") continue;
        RECT place = dialogPixels({control.x, control.y, control.x + control.cx, control.y + control.cy});
        if (const auto at = moved.find(control.id); at != moved.end() && caption == L"System") place = at->second;
        const auto why = unusable.find({caption, control.id});
        combos.push_back({control.id,
                          {pageCorner.left + place.left, pageCorner.top + place.top, pageCorner.left + place.right,
                           pageCorner.top + place.bottom},
                          why == unusable.end() ? nullptr : why->second});
      }
      // Pages share control ids: each is looked up below its page's line.
      // IPv6's own list disables the page's DHCP list when turned off: it goes last.
      std::stable_partition(combos.begin(), combos.end(), [&](const ComboCase& combo) {
        return !(combo.id == IDC_IPV6_ENABLE && caption == L"IPv6");
      });
      // Protection by an access code asks for the device's code: the user cancels, and it stays off.
      for (ComboCase& combo : combos)
        if (combo.id == IDC_SYS_ACCESS_CODE && caption == L"System")
          combo.answer = [&] {
            const std::string code = "Edit id=" + std::to_string(IDC_CODE);
            ASSERT_TRUE(DumpShows(code, code)) << readFile(programLog_);
            x_->key(XK_Escape);
            EXPECT_TRUE(waitFor([&] {
              return LatestDump(tabMarker).find("\"Printer Configuration\" disabled") == std::string::npos &&
                     ItemsOf(LatestDump(tabMarker), "ComboBox id=" + std::to_string(IDC_SYS_ACCESS_CODE) + " ")
                             .selected == 0;
            })) << LatestDump(tabMarker);
          };
      ChooseInEachCombo(sheet, combos, "  #32770 id=0 \"" + label + "\"\n");
    }
    CloseWithEscape(sheet);
  }

  // Where the scan dialog puts its pages: in its tab control, in client pixels.
  static POINT ScanDialogPage() {
    const RECT tabs = dialogPixels({12, 16, 180, 270});
    return {tabs.left + 1, tabs.top + 21};
  }

  // A combo box of the scan dialog's pages where the dialog shows it (its
  // page's template in dialog units).
  static ComboCase ScanDialogCombo(int id) {
    namespace r = mirvo::res;
    static const std::map<int, RECT> units{
        {r::IDC_SOURCE_COMBO, {44, 10, 160, 110}},      {r::IDC_MODE_COMBO, {60, 118, 160, 218}},
        {r::IDC_RESOLUTION_COMBO, {60, 136, 160, 236}}, {r::IDC_SIZE_COMBO, {60, 154, 160, 254}},
        {r::IDC_UNIT_COMBO, {60, 172, 160, 272}},       {r::IDC_DUPLEX_COMBO, {6, 220, 160, 320}},
        {r::IDC_FORMAT_COMBO, {50, 88, 160, 188}}};
    const POINT page = ScanDialogPage();
    const RECT place = dialogPixels(units.at(id));
    return {id, {page.x + place.left, page.y + place.top, page.x + place.right, page.y + place.bottom}};
  }

  // The test as the desktop's tray: a window of its own that owns the
  // screen's tray selection.
  Window BecomeTrayManager() {
    const Window tray =
        XCreateSimpleWindow(x_->display(), DefaultRootWindow(x_->display()), 900, 0, 24, 24, 0, 0, 0xFFFFFF);
    XSetSelectionOwner(x_->display(), XInternAtom(x_->display(), "_NET_SYSTEM_TRAY_S0", False), tray, CurrentTime);
    XMapWindow(x_->display(), tray);
    XSync(x_->display(), False);
    return tray;
  }

  // The icon window that asks the tray to dock it; 0 when none does.
  Window AwaitDockRequest() {
    const Atom opcode = XInternAtom(x_->display(), "_NET_SYSTEM_TRAY_OPCODE", False);
    constexpr long kRequestDock = 0;
    Window icon = 0;
    waitFor([&] {
      while (XPending(x_->display())) {
        XEvent event;
        XNextEvent(x_->display(), &event);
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
    const Atom xembedInfo = XInternAtom(x_->display(), "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* info = nullptr;
    ASSERT_EQ(XGetWindowProperty(x_->display(), icon, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &items,
                                 &after, &info),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(info)[1] & 1, 1);
    XFree(info);
    XReparentWindow(x_->display(), icon, tray, 0, 0);
    XMapWindow(x_->display(), icon);
    XSync(x_->display(), False);
    ASSERT_TRUE(waitFor([&] { return x_->viewable(icon); })) << Seen();
  }

  // Once the device has answered, a click on the tray icon minimizes the
  // main window that is in front, and the next click brings it back.
  void ClickingTheTrayIconMinimizesAndRestores(Window icon) {
    ASSERT_TRUE(DumpShows("SysTabControl32 id=" + std::to_string(IDC_TABS), "[0] Status selected"))
        << readFile(folder_ / "tavrin.log");
    const Window main = x_->findWindow(address_);
    ASSERT_NE(main, 0u) << Seen();
    x_->click(icon, {12, 12});
    EXPECT_TRUE(waitFor([&] { return !x_->viewable(main); })) << Seen();
    x_->click(icon, {12, 12});
    EXPECT_TRUE(waitFor([&] { return x_->viewable(main); })) << Seen();
  }

  XServer server_;
  fs::path bin_, folder_, machine_, screen_, working_;
  fs::path programLog_;  // the output of the program whose dumps are read
  std::vector<std::string> environment_;
  std::string address_;
  std::unique_ptr<Desktop> x_;
  std::unique_ptr<Process> device_, tavrin_;
};

TEST_F(OnScreen, TavrinIsUsedWithMouseAndKeyboardInRealWindows) {
  StartDeviceAndTavrin();
  Window main = 0;
  POINT page{};
  OpenUserTools(main, page);
  if (HasFatalFailure()) return;

  // IP Address opens its dialog in a window of its own, over the disabled main window.
  ClickUserTool(main, page, kIpAddressButton);
  const Window dialog = x_->findWindow("IP Address Setting");
  ASSERT_NE(dialog, 0u) << readFile(folder_ / "tavrin.log");
  ExpectAllOnTheScreen();
  const std::string macMarker = "Edit id=" + std::to_string(IDC_MAC_ADDRESS);
  ASSERT_TRUE(DumpShows(macMarker, "#32770 \"IP Address Setting\""));

  // Typing into the fields: the filters run on the keys as they arrive.
  x_->clickClient(dialog, centre(dialogPixels({158, 8, 258, 20})));
  x_->type("0123-45z6789a");
  EXPECT_TRUE(DumpShows(macMarker, macMarker + " \"0123-456789a\" focus")) << LatestDump(macMarker);
  const RECT ip = dialogPixels({158, 24, 258, 36});
  x_->clickClient(dialog, {ip.left + 4, centre(ip).y});
  x_->type("192.168.1.20");
  EXPECT_TRUE(DumpShows(macMarker, "\"192.168.1.20\"")) << LatestDump(macMarker);

  // Escape cancels the dialog; the main window takes input again.
  CloseWithEscape(dialog);

  // Printer Configuration opens the configuration sheet once the device
  // sent its settings; Escape cancels it.
  ClickUserTool(main, page, kConfigurationButton);
  const Window sheet = x_->findWindow("Printer Configuration");
  ASSERT_NE(sheet, 0u) << Seen();
  ExpectAllOnTheScreen();
  CloseWithEscape(sheet);

  // Close ends the program.
  x_->clickClient(main, centre(dialogPixels({271, 212, 333, 226})));
  EXPECT_EQ(tavrin_->waitEnd(30s), 0) << readFile(folder_ / "tavrin.log");
}

// Every page of the Printer Configuration sheet is drawn with its controls
// on the X server, above the sheet's tab control, and a real click on a
// control of the page reaches it (it takes the focus); the keyboard's Tab
// walks from the sheet's buttons into the page's controls.
TEST_F(OnScreen, EveryPageOfThePrinterConfigurationIsDrawnAndTakesClicks) {
  std::vector<std::wstring> pages;
  const Window sheet = OpenConfigurationPages(pages);
  if (!sheet) return;
  const std::string tabMarker = kSheetTabs;
  ASSERT_GE(pages.size(), 3u) << LatestDump(tabMarker);

  const RECT tabCorner = dialogPixels({7, 7, 8, 8});
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    const std::string label(pages[static_cast<std::size_t>(i)].begin(), pages[static_cast<std::size_t>(i)].end());
    SCOPED_TRACE(label);
    const RECT item = TabItem(pages, i);
    x_->clickClient(sheet, {tabCorner.left + centre(item).x, tabCorner.top + centre(item).y});
    ASSERT_TRUE(DumpShows(tabMarker, "[" + std::to_string(i) + "] " + label + " selected")) << LatestDump(tabMarker);
    // The page's fields (white) where the tab control's body would be one grey.
    const Geometry whole = x_->geometry(sheet);
    const RECT body{kClientInPicture.x + tabCorner.left, kClientInPicture.y + tabCorner.top + item.bottom + 4,
                    whole.width - 8, whole.height - 60};
    EXPECT_TRUE(waitFor([&] {
      return x_->findBlock(sheet, body, 0xFFFFFF, {16, 8}).has_value();
    })) << "the page is drawn empty";
    // A click on the page's first usable field gives it the focus.
    const auto field = UsableField(LatestDump(tabMarker), pages[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(field) << LatestDump(tabMarker);
    // Its top: a combo box's template height takes its drop-down list in.
    const RECT top{field->second.left, field->second.top, field->second.right, field->second.top + 10};
    const RECT place = dialogPixels(top), pageCorner = dialogPixels({11, 25, 12, 26});
    x_->clickClient(sheet, {pageCorner.left + centre(place).x, pageCorner.top + centre(place).y});
    EXPECT_TRUE(waitFor([&] { return FocusOnAPage(LatestDump(tabMarker)).starts_with("    " + field->first); }))
        << LatestDump(tabMarker);
    // A combo box dropped its list at the click, which takes the next press
    // to close (as on Windows, the press that closes it goes nowhere else):
    // Escape closes it first.
    if (field->first.starts_with("ComboBox")) {
      Window list = 0;
      EXPECT_TRUE(waitFor([&] { return (list = x_->droppedList()) != 0; })) << Seen();
      x_->key(XK_Escape);
      EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); })) << Seen();
    }
  }

  // From the tab control (a click on the shown page's tab gives it the
  // focus), Tab walks through the sheet's buttons into the page's controls.
  const RECT last = TabItem(pages, static_cast<int>(pages.size()) - 1);
  x_->clickClient(sheet, {tabCorner.left + centre(last).x, tabCorner.top + centre(last).y});
  ASSERT_TRUE(DumpShows(tabMarker, tabMarker + " \"\" focus")) << LatestDump(tabMarker);
  for (int press = 0; press < 6 && FocusOnAPage(LatestDump(tabMarker)).empty(); ++press) {
    const std::string before = LatestDump(tabMarker);
    x_->key(XK_Tab);
    ASSERT_TRUE(waitFor([&] { return LatestDump(tabMarker) != before; })) << before;
  }
  EXPECT_FALSE(FocusOnAPage(LatestDump(tabMarker)).empty()) << LatestDump(tabMarker);
  CloseWithEscape(sheet);
}

// Moved on the server (as a window manager or `xdotool windowmove` moves
// it), Tavrin's main window opens its dialogs centred on its new place.
TEST_F(OnScreen, AMovedTavrinCentresItsDialogsOnItsNewPlace) {
  StartDeviceAndTavrin();
  Window main = 0;
  POINT page{};
  OpenUserTools(main, page);
  if (HasFatalFailure()) return;
  x_->move(main, 400, 300);
  ClickUserTool(main, page, kIpAddressButton);
  const Window dialog = x_->findWindow("IP Address Setting");
  ASSERT_NE(dialog, 0u) << readFile(folder_ / "tavrin.log");
  const Geometry owner = x_->geometry(main), placed = x_->geometry(dialog);
  EXPECT_EQ(owner.x, 400);
  EXPECT_LE(std::abs(placed.centre().x - owner.centre().x), 1) << describe(placed) << " on " << describe(owner);
  EXPECT_LE(std::abs(placed.centre().y - owner.centre().y), 1) << describe(placed) << " on " << describe(owner);
  ExpectAllOnTheScreen();
}

// A device condition that brings Tavrin's main window forward while the
// configuration sheet is open leaves the sheet above it (the sheet names it
// its owner) with the focus: Escape still closes the sheet.
TEST_F(OnScreen, ABroughtForwardMainWindowStaysUnderItsSheetAndTakesNoFocus) {
  Window main = 0;
  const Window sheet = OpenConfigurationSheet(main);
  if (!sheet) return;
  EXPECT_EQ(x_->transientFor(sheet), main) << Seen();

  device_->say("jam");
  const std::string mainMarker = "SysTabControl32 id=" + std::to_string(IDC_TABS);
  ASSERT_TRUE(DumpShows(mainMarker, "Paper Misfeed")) << LatestDump(mainMarker);
  EXPECT_TRUE(waitFor([&] { return x_->above(sheet, main); })) << Seen();
  CloseWithEscape(sheet);
}

// A scanner that does not answer the status on its connection holds the
// scan job (22 s), not the scan dialog: the dialog shows at once that the job
// runs (its buttons disabled), with the job's progress over it from the
// job's start, as the X server shows it. Its Cancel, clicked there, ends the
// wait: the progress goes, and the X server shows the dialog as it painted
// itself, the user's again.
TEST_F(OnScreen, TheScanDialogGoesOnWhileTheScannerDoesNotAnswer) {
  StartDeviceAndTavrin();
  Window main = 0;
  POINT page{};
  if (!HasFatalFailure()) OpenUserTools(main, page);
  if (HasFatalFailure()) return;
  ClickUserTool(main, page, kScanButton);
  const std::string previewMarker = "Button id=" + std::to_string(mirvo::res::IDC_PREVIEW_BUTTON);
  ASSERT_TRUE(DumpShows(previewMarker, "#32770 \"")) << readFile(folder_ / "tavrin.log");
  const Window scanDialog = DialogShowing(previewMarker);
  // The dialog is on the screen as drawn, ready for the click.
  const fs::path picture = screen_ / ("dialog-" + std::to_string(mirvo::res::IDD_SCAN_DIALOG) + ".png");
  std::string why;
  ASSERT_TRUE(waitFor([&] { return x_->matchesPicture(scanDialog, picture, why); })) << why;
  device_->say("scanner-fault silent-data-status");
  ASSERT_TRUE(waitFor([&] { return readFile(folder_ / "devsim.log").find("scanner fault") != std::string::npos; }));

  x_->clickClient(scanDialog, centre(dialogPixels({12, 284, 62, 298})));
  const std::string scanDisabled = "Button id=" + std::to_string(mirvo::res::IDC_SCAN_BUTTON) + " \"Scan\" disabled";
  EXPECT_TRUE(waitFor([&] { return LatestDump(previewMarker).find(scanDisabled) != std::string::npos; }, 10s))
      << LatestDump(previewMarker);

  Window progress = 0;
  ASSERT_TRUE(waitFor([&] {
    for (Window top : x_->stacking())
      if (top != scanDialog && x_->viewable(top) && x_->transientFor(top) == scanDialog) progress = top;
    return progress != 0;
  })) << x_->tree();
  const fs::path progressPicture = screen_ / ("dialog-" + std::to_string(mirvo::res::IDD_PROGRESS) + ".png");
  EXPECT_TRUE(waitFor([&] { return x_->matchesPicture(progress, progressPicture, why); }, 10s)) << why;
  x_->clickClient(progress, centre(dialogPixels({84, 46, 136, 60})));
  EXPECT_TRUE(waitFor([&] { return LatestDump(previewMarker).find(scanDisabled) == std::string::npos; }, 10s))
      << LatestDump(previewMarker);
  EXPECT_TRUE(waitFor([&] { return !x_->viewable(progress); }, 10s)) << x_->tree();
  EXPECT_TRUE(waitFor([&] { return x_->matchesPicture(scanDialog, picture, why); }, 10s)) << why;
}

// Raised over its open configuration sheet on the server (as `xdotool
// windowraise`, or a window manager that ignores WM_TRANSIENT_FOR, raises
// it), Tavrin's main window finds the sheet above it again. Another client's
// window over half of the sheet: a click on one of its tabs brings the
// sheet over that window, showing the page chosen.
TEST_F(OnScreen, TheConfigurationSheetStaysAboveItsRaisedMainWindowAndAClickBringsItForward) {
  std::vector<std::wstring> pages;
  const Window sheet = OpenConfigurationPages(pages);
  if (!sheet) return;
  const Window main = x_->findWindow(address_);
  ASSERT_NE(main, 0u);
  ASSERT_GE(pages.size(), 2u);
  ASSERT_TRUE(waitFor([&] { return x_->above(sheet, main); }));
  x_->raise(main);
  EXPECT_TRUE(waitFor([&] { return x_->above(sheet, main); })) << "after the main window was raised";

  const Geometry place = x_->geometry(sheet);
  const Window other = x_->cover({place.x + place.width / 2, place.y, place.width / 2 + 10, place.height});
  ASSERT_TRUE(x_->above(other, sheet));
  const std::string label(pages[1].begin(), pages[1].end());
  const RECT tabCorner = dialogPixels({7, 7, 8, 8}), item = TabItem(pages, 1);
  x_->clickClient(sheet, {tabCorner.left + centre(item).x, tabCorner.top + centre(item).y});
  EXPECT_TRUE(waitFor([&] { return x_->above(sheet, other) && x_->above(sheet, main); }));
  ASSERT_TRUE(DumpShows(kSheetTabs, "[1] " + label + " selected")) << LatestDump(kSheetTabs);
  // What the server shows is the layer's newest picture of the sheet (the
  // only window it names by handle), its new page included.
  std::string why;
  EXPECT_TRUE(waitFor([&] {
    fs::path newest;
    fs::file_time_type newestTime{};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(screen_, error)) {
      const fs::file_time_type time = entry.last_write_time(error);
      if (!error && entry.path().filename().string().starts_with("window-") && (newest.empty() || time > newestTime))
        newest = entry.path(), newestTime = time;
    }
    return !newest.empty() && x_->matchesPicture(sheet, newest, why);
  })) << why;
  CloseWithEscape(sheet);
}

// The configuration sheet from the keyboard, the pointer over no window
// (the keys reach the window Tavrin activated): Ctrl+Tab and Ctrl+Page Down
// show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the one before, round
// the pages; Tab runs from the tab control into the page shown, Shift+Tab
// back to the tab control.
TEST_F(OnScreen, TheConfigurationSheetsPagesTurnFromTheKeyboard) {
  std::vector<std::wstring> pages;
  const Window sheet = OpenConfigurationPages(pages);
  if (!sheet) return;
  ASSERT_GE(pages.size(), 3u) << LatestDump(kSheetTabs);
  x_->pointAt({2, 2});
  const int last = static_cast<int>(pages.size()) - 1;
  const std::vector<std::pair<std::vector<KeySym>, int>> steps{{{XK_Control_L, XK_Tab}, 1},
                                                               {{XK_Control_L, XK_Next}, 2},
                                                               {{XK_Control_L, XK_Prior}, 1},
                                                               {{XK_Control_L, XK_Shift_L, XK_Tab}, 0},
                                                               {{XK_Control_L, XK_Shift_L, XK_Tab}, last},
                                                               {{XK_Control_L, XK_Tab}, 0}};
  for (const auto& [keys, page] : steps) {
    const std::string label(pages[static_cast<std::size_t>(page)].begin(), pages[static_cast<std::size_t>(page)].end());
    x_->chord(keys);
    ASSERT_TRUE(DumpShows(kSheetTabs, "[" + std::to_string(page) + "] " + label + " selected"))
        << LatestDump(kSheetTabs);
  }
  ASSERT_TRUE(DumpShows(kSheetTabs, kSheetTabs + " \"\" focus")) << LatestDump(kSheetTabs);
  x_->key(XK_Tab);
  EXPECT_TRUE(waitFor([&] { return !FocusOnAPage(LatestDump(kSheetTabs)).empty(); })) << LatestDump(kSheetTabs);
  x_->chord({XK_Shift_L, XK_Tab});
  EXPECT_TRUE(DumpShows(kSheetTabs, kSheetTabs + " \"\" focus")) << LatestDump(kSheetTabs);
  CloseWithEscape(sheet);
}

// The System page beside its print controls (the simulated device takes a
// printer language): the energy saver column's labels and timer field are
// drawn whole on the server, as each draws alone, none painted over by the
// left column's labels.
TEST_F(OnScreen, TheSystemPagesEnergySaverColumnIsDrawnWhole) {
  std::vector<std::wstring> pages;
  const Window sheet = OpenConfigurationPages(pages);
  if (!sheet) return;
  const auto system = std::find(pages.begin(), pages.end(), L"System");
  ASSERT_NE(system, pages.end()) << LatestDump(kSheetTabs);
  const int index = static_cast<int>(system - pages.begin());
  const RECT tabCorner = dialogPixels({7, 7, 8, 8}), item = TabItem(pages, index);
  x_->clickClient(sheet, {tabCorner.left + centre(item).x, tabCorner.top + centre(item).y});
  ASSERT_TRUE(DumpShows(kSheetTabs, "[" + std::to_string(index) + "] System selected")) << LatestDump(kSheetTabs);
  // Once the page shows the device's values (its energy saver list is filled).
  const std::string saver = "ComboBox id=" + std::to_string(IDC_SYS_ENERGY_SAVER1) + " ";
  ASSERT_TRUE(waitFor([&] { return !ItemsOf(LatestDump(saver), saver).texts.empty(); })) << LatestDump(saver);

  // The controls where the page places them beside the print controls, in its pixels.
  struct Control {
    const wchar_t* className;
    int id;
    RECT place;
    DWORD style;
  };
  const Control column[] = {{L"Static", IDC_SYS_ENERGY_SAVER1_LABEL, {225, 35, 405, 50}, SS_LEFT},
                            {L"Static", IDC_SYS_ENERGY_SAVER2_LABEL, {225, 80, 405, 95}, SS_LEFT},
                            {L"Static", IDC_SYS_TIMER_LABEL, {225, 130, 411, 170}, SS_LEFT},
                            {L"Edit", IDC_SYS_TIMER, {225, 172, 310, 192}, WS_BORDER | ES_AUTOHSCROLL},
                            {L"Static", IDC_SYS_COMMENT_LABEL, {225, 195, 465, 225}, SS_LEFT}};
  const RECT pageCorner = dialogPixels({11, 25, 12, 26});
  HFONT font = platform::createDialogFont(L"MS Shell Dlg", 8);
  for (const Control& control : column) {
    const std::string marker = std::string(control.className, control.className + wcslen(control.className)) +
                               " id=" + std::to_string(control.id) + " ";
    SCOPED_TRACE(marker);
    const SIZE size{control.place.right - control.place.left, control.place.bottom - control.place.top};
    const POINT at{kClientInPicture.x + pageCorner.left + control.place.left,
                   kClientInPicture.y + pageCorner.top + control.place.top};
    std::string why;
    // The control drawn alone: a twin of it, with its text and state as the page's newest dump shows them.
    EXPECT_TRUE(waitFor([&] {
      std::string state;
      const std::string text = ShownText(marker, &state);
      const bool disabled = state.find(" disabled") != std::string::npos;
      HWND twin = CreateWindowExW(0, control.className, std::wstring(text.begin(), text.end()).c_str(),
                                  WS_POPUP | control.style | (disabled ? WS_DISABLED : 0), 0, 0, size.cx, size.cy,
                                  nullptr, nullptr, nullptr, nullptr);
      SendMessageW(twin, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      HDC alone = platform::ui::render(twin);
      const bool whole = alone && x_->shows(
                                      sheet, at, size, [&](int x, int y) { return GetPixel(alone, x, y); }, why);
      if (alone) DeleteDC(alone);
      DestroyWindow(twin);
      return whole;
    })) << why
        << "\n"
        << LatestDump(marker);
  }
  DeleteObject(font);
  CloseWithEscape(sheet);
}

// The display goes away (the session ends, the X server restarts) while
// Tavrin shows its configuration sheet: Tavrin hears that the user's
// session ends, its sheet and main window are destroyed (its WM_DESTROY
// stops the readers and gives up the port), and it ends its own way, with
// its own exit code, where Xlib alone ended it with code 1.
TEST_F(OnScreen, TavrinEndsItsOwnWayWhenItsDisplayGoesWithItsSheetOpen) {
  Window main = 0;
  if (!OpenConfigurationSheet(main)) return;
  x_.reset();
  server_.stop();
  EXPECT_EQ(tavrin_->waitEnd(60s), 0) << readFile(programLog_);
}

// Tavrin's X server is killed under it, at once or after it stopped
// answering without closing the connection (a wedged server, stopped while
// a jam brings the main window forward, which Tavrin repaints and restacks
// meanwhile), with a window manager framing its window (openbox) or
// without: the connection's end reaches Tavrin, which ends its own way,
// with its own exit code, promptly.
TEST_F(OnScreen, TavrinEndsItsOwnWayWhenItsServerIsKilledAlsoOnceWedged) {
  for (const bool managed : {false, true}) {
    for (const bool wedged : {false, true}) {
      SCOPED_TRACE(std::string(managed ? "under openbox" : "without a window manager") +
                   (wedged ? ", wedged, then killed" : ", killed"));
      XServer server;
      ASSERT_FALSE(server.display().empty());
      std::optional<Openbox> openbox;
      std::optional<Desktop> desktop(std::in_place, server.display());
      ASSERT_NE(desktop->display(), nullptr);
      if (managed) {
        openbox.emplace(server.display(), folder_ / "openbox");
        ASSERT_TRUE(waitFor([&] { return desktop->windowManagerRuns(); })) << openbox->log();
      }
      environment_.back() = "DISPLAY=" + server.display();
      StartDeviceAndTavrin();
      if (HasFatalFailure()) return;
      const std::string tabsMarker = "SysTabControl32 id=" + std::to_string(IDC_TABS);
      ASSERT_TRUE(DumpShows(tabsMarker, "[0] Status selected")) << readFile(programLog_);
      ASSERT_NE(desktop->findWindow(address_), 0u) << desktop->tree();
      desktop.reset();  // the test's own connection first, which Xlib would otherwise end the test with
      if (wedged) {
        server.wedge();
        device_->say("jam");
        ASSERT_TRUE(DumpShows(tabsMarker, "Paper Misfeed")) << LatestDump(tabsMarker);
      }
      server.stop(SIGKILL);
      EXPECT_EQ(tavrin_->waitEnd(60s), 0) << readFile(programLog_);
      tavrin_.reset();
      device_.reset();
    }
  }
}

// A machine folder that the layer refuses (all users may write to it): Tavrin
// says so in a box that names the folder and why before it shows anything
// else, and once the user has read it, ends with a failure status; with a
// window manager framing the box as without.
TEST_F(OnScreen, WithARefusedMachineFolderTavrinSaysWhyAndEnds) {
  const fs::path windowManager = "/usr/bin/openbox";
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with a window manager" : "without a window manager");
    std::optional<Process> manager;
    if (managed) {
      if (!fs::exists(windowManager)) {
        std::printf("skipped the case with a window manager: no %s\n", windowManager.c_str());
        continue;
      }
      manager.emplace(std::vector<std::string>{windowManager.string(), "--sm-disable"},
                      std::vector<std::string>{"DISPLAY=" + server_.display()}, folder_ / "openbox.log");
      ASSERT_TRUE(manager->started());
      // Up once it frames a window: it owns the screen's selection before
      // it takes the windows mapped meanwhile, and one mapped then stayed
      // unmapped and unframed.
      Display* x = x_->display();
      const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
      XMapWindow(x, probe);
      XSync(x, False);
      const bool framed = waitFor([&] { return x_->outer(probe) != probe; });
      XDestroyWindow(x, probe);
      XSync(x, False);
      ASSERT_TRUE(framed) << readFile(folder_ / "openbox.log");
    }
    ASSERT_EQ(::chmod(machine_.c_str(), 0777), 0);
    tavrin_ = std::make_unique<Process>(std::vector<std::string>{(bin_ / "tavrin").string()}, environment_, programLog_,
                                        std::vector<std::string>{"PLATFORM_HEADLESS"});
    ASSERT_TRUE(tavrin_->started());
    const Window box = x_->findWindow("Tavrin", true);
    ASSERT_NE(box, 0u) << Seen() << readFile(programLog_);
    const std::string why = "Tavrin cannot start: the machine-state folder " + machine_.string() +
                            " is refused: users other than its owner may write to it.";
    EXPECT_TRUE(waitFor([&] { return readFile(programLog_).find(why) != std::string::npos; })) << readFile(programLog_);
    x_->pointAt(x_->geometry(box).centre());  // the keyboard's input goes to the box
    x_->key(XK_Return);
    const auto code = tavrin_->waitEnd(60s);
    ASSERT_TRUE(code) << Seen() << readFile(programLog_);
    EXPECT_EQ(*code, EXIT_FAILURE);
    EXPECT_TRUE(fs::is_empty(machine_));
  }
}

// Where its windows would reach no display (DISPLAY not set, and
// PLATFORM_HEADLESS not asked for; or naming a display that cannot be
// opened, a screen the server lacks), Tavrin says so on stderr, naming the
// display, and ends at once with a failure, having shown nothing (it ran
// unseen for ever, or showed its window and ended silently, code 0). With a
// machine folder it refuses, the line that names the folder and why reaches
// stderr, where the box can be shown to no one (it ended silently, or not at
// all), and the folder is left as it was.
TEST_F(OnScreen, WithoutADisplayTavrinSaysWhyOnStderrAndFails) {
  const std::string unopenable = server_.display() + ".9";
  const std::string refused = "Tavrin: the machine-state folder " + machine_.string() +
                              " is refused: users other than its owner may write to it\n";
  struct Case {
    std::string display;  // empty: DISPLAY not set
    bool refusedFolder;
    std::string said;  // on stderr
  };
  const Case cases[] = {
      {"", false, "tavrin: cannot open display: DISPLAY is not set\n"},
      {unopenable, false, "tavrin: cannot open display " + unopenable + "\n"},
      {"", true, refused},
      {unopenable, true, refused},
  };
  const fs::path errors = folder_ / "tavrin.errors";
  for (const Case& c : cases) {
    SCOPED_TRACE((c.display.empty() ? "no DISPLAY" : "DISPLAY=" + c.display) +
                 (c.refusedFolder ? ", a refused machine folder" : ""));
    ASSERT_EQ(::chmod(machine_.c_str(), c.refusedFolder ? 0777 : 0700), 0);
    std::vector<std::string> environment = {"PLATFORM_MACHINE_DIR=" + machine_.string(),
                                            "PLATFORM_SCREEN_DIR=" + screen_.string()};
    if (!c.display.empty()) environment.push_back("DISPLAY=" + c.display);
    Process tavrin({(bin_ / "tavrin").string()}, environment, programLog_, {"PLATFORM_HEADLESS", "DISPLAY"}, {},
                   errors);
    ASSERT_TRUE(tavrin.started());
    EXPECT_EQ(tavrin.waitEnd(60s), 1) << readFile(errors) << readFile(programLog_);
    EXPECT_NE(readFile(errors).find(c.said), std::string::npos) << readFile(errors);
    if (c.refusedFolder) {
      EXPECT_TRUE(fs::is_empty(machine_));
    } else {
      EXPECT_EQ(readFile(programLog_), "") << "the mirror saw a window";
      EXPECT_TRUE(fs::is_empty(screen_));
    }
  }
}

// The demo's network printer search (Connect Printer, Search Network
// Printer) finds the simulated device on its loopback network.
TEST_F(OnScreen, TheDemosNetworkPrinterSearchFindsTheDevice) {
  StartDemo();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(DumpShows("SysTabControl32 id=" + std::to_string(IDC_TABS), "[0] Status selected"))
      << readFile(folder_ / "tavrin.log");
  const Window main = x_->findWindow(address_);
  ASSERT_NE(main, 0u) << Seen();
  x_->clickClient(main, centre(dialogPixels({258, 75, 258 + 75, 75 + 14})));
  const std::string driverMarker = "ComboBox id=" + std::to_string(IDC_DRIVER_LIST);
  ASSERT_TRUE(DumpShows(driverMarker, "#32770")) << readFile(folder_ / "tavrin.log");
  const Window select = DialogShowing(driverMarker);
  ASSERT_NE(select, 0u);
  x_->clickClient(select, centre(dialogPixels({176, 76, 176 + 94, 76 + 14})));
  const std::string listMarker = "SysListView32 id=" + std::to_string(IDC_PRINTER_LIST);
  EXPECT_TRUE(DumpShows(listMarker, address_)) << LatestDump(listMarker);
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
  ASSERT_TRUE(waitFor([&] { return (icon = x_->windowOfClass("orvan-tray")) != 0; }))
      << readFile(folder_ / "tavrin.log");
  ClickingTheTrayIconMinimizesAndRestores(icon);

  // A tray that starts later announces itself: the icon moves into it.
  const Window tray = BecomeTrayManager();
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = DefaultRootWindow(x_->display());
  announce.xclient.message_type = XInternAtom(x_->display(), "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(XInternAtom(x_->display(), "_NET_SYSTEM_TRAY_S0", False));
  announce.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(x_->display(), DefaultRootWindow(x_->display()), False, StructureNotifyMask, &announce);
  XSync(x_->display(), False);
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
  const Window main = x_->findWindow(address_);
  ASSERT_NE(main, 0u) << Seen();
  const RECT combo = dialogPixels({144, 76, 184, 156});

  Window list = DropList(main, combo, 5, 2);
  ASSERT_NE(list, 0u) << Seen();
  ChooseFromList(list, 0);
  EXPECT_TRUE(DumpShows(marker, marker + " \"1s\"")) << LatestDump(marker);
  EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); })) << Seen();

  const std::vector<std::pair<std::string, std::function<void()>>> closings{
      {"Escape", [&] { x_->key(XK_Escape); }},
      {"a click on the label beside it",
       [&] {
         x_->clickClient(main, centre(dialogPixels({112, 78, 142, 88})));
       }},
      {"a click beyond every window",
       [&] {
         x_->click(DefaultRootWindow(x_->display()), {2, 2});
       }},
  };
  for (const auto& [name, close] : closings) {
    SCOPED_TRACE(name);
    list = DropList(main, combo, 5, 0);
    ASSERT_NE(list, 0u) << Seen();
    close();
    EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); })) << Seen();
  }
  EXPECT_EQ(ItemsOf(LatestDump(marker), marker).selected, 0) << LatestDump(marker);
  // Tavrin still takes clicks: the list dropped again, and closed.
  list = DropList(main, combo, 5, 0);
  ASSERT_NE(list, 0u) << Seen();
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
  Process probe({(bin_ / "combo-probe.exe").string()}, environment_, log, {"PLATFORM_HEADLESS"});
  ASSERT_TRUE(probe.started());
  const Window dialog = x_->findWindow("Combo probe", true);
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
  ASSERT_NE(list, 0u) << Seen();
  ChooseFromList(list, 2);
  ASSERT_TRUE(DumpShows(paperMarker, paperMarker + " \"Legal\"")) << readFile(log);
  EXPECT_EQ(notices(), said(kPaper, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  // Escape: closed without a choice.
  list = DropList(dialog, paper, 3, 2);
  ASSERT_NE(list, 0u) << Seen();
  x_->key(XK_Escape);
  EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); })) << Seen();
  std::vector<std::string> expected = said(
      kPaper, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP});
  EXPECT_TRUE(waitFor([&] { return notices() == expected; })) << readFile(log);

  // The long list opens above, as high as its template says, and scrolls three items
  // down by its scroll bar's arrow; the first item shown is then Item 4.
  const int top = x_->geometry(dialog).y + kClientInPicture.y + items.top;
  list = DropList(dialog, items, 40, 0);
  ASSERT_NE(list, 0u) << Seen();
  const Geometry dropped = x_->geometry(list);
  EXPECT_EQ(dropped.bottom(), top);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  for (int i = 0; i < 3; ++i) x_->click(list, {dropped.width - 1 - bar / 2, dropped.height - 1 - bar / 2});
  ChooseFromList(list, 0);
  ASSERT_TRUE(DumpShows(itemsMarker, itemsMarker + " \"Item 4\"")) << readFile(log);
  for (const std::string& line : said(kItems, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}))
    expected.push_back(line);
  EXPECT_EQ(notices(), expected);
}

// The scan dialog's unit list on the screen: it drops below its combo box at
// a click on its arrow, and a click on another unit chooses it, which the
// dialog follows: the size fields show their figures in the new unit.
TEST_F(OnScreen, TheScanDialogsUnitListDropsAndTheSizeFieldsFollowAChoice) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  namespace r = mirvo::res;
  const RECT tabs = dialogPixels({12, 16, 180, 270});
  const POINT page{tabs.left + 1, tabs.top + 21};  // where the dialog puts its pages in the tab control
  const RECT units = dialogPixels({60, 172, 160, 272});
  const RECT combo{page.x + units.left, page.y + units.top, page.x + units.right, page.y + units.bottom};
  const std::string marker = "ComboBox id=" + std::to_string(r::IDC_UNIT_COMBO);
  const std::string widthMarker = "Edit id=" + std::to_string(r::IDC_WIDTH_EDIT);
  const ShownItems items = ItemsOf(LatestDump(marker), marker);
  ASSERT_EQ(items.texts.size(), 3u) << LatestDump(marker);
  const std::string width = ShownText(widthMarker);

  const Window list = DropList(scanDialog, combo, 3, items.selected);
  ASSERT_NE(list, 0u) << Seen();
  const int choice = items.selected == 0 ? 1 : 0;
  // Each action the X server reports waits until the dialog's thread is
  // idle, up to 10 s; under the sanitizers the preview's 100 ms timer seldom
  // lets it idle while it draws, so the click may take half a minute.
  ChooseFromList(list, choice);
  EXPECT_TRUE(waitFor([&] { return !x_->viewable(list); }, 120s)) << Seen();
  EXPECT_TRUE(DumpShows(marker, marker + " \"" + items.texts[static_cast<std::size_t>(choice)] + "\""))
      << LatestDump(marker);
  EXPECT_TRUE(waitFor([&] { return ShownText(widthMarker) != width; })) << "the width stays " << width;
}

// Every combo box of Tavrin's main window (its Refresh list, the User Tools
// page's report list) and of its Connect Printer dialog (the driver list)
// drops its list on the screen at a click on its arrow and takes a click on
// an item.
TEST_F(OnScreen, EveryComboOfTavrinsMainWindowAndConnectPrinterDropsAndChooses) {
  StartDeviceAndTavrin();
  Window main = 0;
  POINT page{};
  OpenUserTools(main, page);
  if (HasFatalFailure()) return;
  const RECT report = dialogPixels({14, 28, 134, 108});
  ChooseInEachCombo(
      main,
      {{IDC_REFRESH_LIST, dialogPixels({144, 76, 184, 156})},
       {IDC_REPORT_LIST, {page.x + report.left, page.y + report.top, page.x + report.right, page.y + report.bottom}}});

  x_->clickClient(main, centre(dialogPixels({258, 75, 258 + 75, 75 + 14})));
  const std::string driverMarker = "ComboBox id=" + std::to_string(IDC_DRIVER_LIST);
  ASSERT_TRUE(DumpShows(driverMarker, "#32770")) << readFile(folder_ / "tavrin.log");
  const Window select = DialogShowing(driverMarker);
  ASSERT_NE(select, 0u);
  ChooseInEachCombo(select, {{IDC_DRIVER_LIST, dialogPixels({37, 23, 242, 75})}});
  CloseWithEscape(select);
}

// Every combo box of every page of the Printer Configuration sheet drops
// its list and takes a click on an item (in two halves, for time).
TEST_F(OnScreen, EveryComboOfTheFirstConfigurationPagesDropsAndChooses) { ChooseInEachComboOfPages(0, 4); }
TEST_F(OnScreen, EveryComboOfTheLastConfigurationPagesDropsAndChooses) { ChooseInEachComboOfPages(5, -1); }

// Every combo box of both pages of the scan dialog drops its list and takes
// a click on an item (in two runs of the dialog, for time): its scan
// settings' lists; its source, binding and file format lists.
TEST_F(OnScreen, EveryScanSettingsListOfTheScanDialogDropsAndChooses) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  namespace r = mirvo::res;
  ChooseInEachCombo(scanDialog, {ScanDialogCombo(r::IDC_MODE_COMBO), ScanDialogCombo(r::IDC_RESOLUTION_COMBO),
                                 ScanDialogCombo(r::IDC_SIZE_COMBO), ScanDialogCombo(r::IDC_UNIT_COMBO)});
}

TEST_F(OnScreen, TheScanDialogsSourceBindingAndFormatListsDropAndChoose) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  namespace r = mirvo::res;
  ChooseInEachCombo(scanDialog, {ScanDialogCombo(r::IDC_SOURCE_COMBO)});
  // The binding list is in use once its source (the feeder, chosen above
  // from the flatbed) scans both sides: its check box is checked.
  const std::string duplexMarker = "Button id=" + std::to_string(r::IDC_DUPLEX_CHECK);
  ASSERT_TRUE(DumpShows(duplexMarker, duplexMarker + " \"")) << LatestDump(duplexMarker);
  auto duplexState = [&] { return ItemsOf(LatestDump(duplexMarker), duplexMarker).state; };
  ASSERT_EQ(duplexState().find("d"), std::string::npos) << LatestDump(duplexMarker);
  const RECT check = dialogPixels({6, 208, 66, 218});
  const POINT page = ScanDialogPage();
  x_->clickClient(scanDialog, {page.x + check.left + 5, page.y + centre(check).y});
  ASSERT_TRUE(waitFor([&] { return duplexState().ends_with(" checked"); })) << LatestDump(duplexMarker);
  ChooseInEachCombo(scanDialog, {ScanDialogCombo(r::IDC_DUPLEX_COMBO)});

  const std::string tabMarker = "SysTabControl32 id=" + std::to_string(r::IDC_TABS);
  const std::vector<std::wstring> labels = TabLabels(tabMarker);
  ASSERT_EQ(labels.size(), 2u) << LatestDump(tabMarker);
  const RECT tabs = dialogPixels({12, 16, 180, 270}), options = TabItem(labels, 1);
  x_->clickClient(scanDialog, {tabs.left + centre(options).x, tabs.top + centre(options).y});
  ASSERT_TRUE(DumpShows(tabMarker, "[1] Options selected")) << LatestDump(tabMarker);
  ChooseInEachCombo(scanDialog, {ScanDialogCombo(r::IDC_FORMAT_COMBO)});
}

}  // namespace

// The demo's user scans: User Tools, Scan opens the scan dialog on the
// device's address; Preview shows the device's page in colour, and Scan
// writes it to Documents, through the real engine and the files the build
// ships beside the programs: what the demo sets up is what Tavrin uses.
TEST_F(OnScreen, TheDemosUserPreviewsAndScansFromUserTools) {
  const Window scanDialog = OpenScanDialog();
  if (HasFatalFailure()) return;
  const std::string previewMarker = "Button id=" + std::to_string(mirvo::res::IDC_PREVIEW_BUTTON);

  // Preview: the page's bands of red, green and blue in the dialog, as the
  // X server shows it.
  x_->clickClient(scanDialog, centre(dialogPixels({68, 284, 118, 298})));
  auto showsTheBands = [&] {
    int red = 0, green = 0, blue = 0;
    for (COLORREF c : x_->colours(scanDialog)) {
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      red += r > 200 && g < 60 && b < 60;
      green += g > 200 && r < 60 && b < 60;
      blue += b > 200 && r < 60 && g < 60;
    }
    return red > 400 && green > 400 && blue > 400;
  };
  EXPECT_TRUE(waitFor(showsTheBands)) << LatestDump(previewMarker) << x_->tree();

  // Scan: the whole page, a JPEG to its end marker, in the user's Documents.
  // (The test ends here: until the job's end shows, a click on Exit could
  // come while the dialog still waits for the page, and would be lost.)
  x_->clickClient(scanDialog, centre(dialogPixels({12, 284, 62, 298})));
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
