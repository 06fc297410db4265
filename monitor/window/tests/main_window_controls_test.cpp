// The main window's small controls, driven by the scripted user against
// devsim: the About box from the system menu and the button, the refresh
// interval, the Tab key, Minimize and the portal button.
#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "PrinterResolution.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "TYVGDIPCLDlg.h"
#include "resource.h"

#include "device_fixture.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/files.h>
#include <win/menus.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <map>

namespace ui = platform::ui;

namespace {

class MainWindowControls : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
    CreateDirectoryW(L"C:\\TAVRIN", nullptr);
    ASSERT_TRUE(StartDevice()) << device_.lastError();
    ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
    ui::clearShellRecords();
  }
  // Runs the main window until the device has answered, then `steps`, then
  // closes it.
  void run(const std::function<void(HWND)>& steps) {
    ui::Hook hook(
        ui::Match::dialog(IDD_MAIN_WINDOW),
        [&](HWND main) {
          EXPECT_TRUE(
              PumpUntil([&] { return platform::windowText(GetDlgItem(main, IDC_STATUS_TEXT)).starts_with(L"Ready"); }));
          steps(main);
          ui::click(main, IDC_CLOSE);
        },
        ui::Times::Once, ui::When::AtIdle);
    CTYVGDIPCLDlg dialog(nullptr);
    MainDialogObject = &dialog;
    dialog.DoModal();
    MainDialogObject = nullptr;
    EXPECT_EQ(hook.runs(), 1);
  }
};

// Virtual milliseconds until the housekeeping timer of `main` next falls due,
// virtual time stepped a millisecond at a time; other timers that come first
// are handled meanwhile.
platform::clock::Ms untilHousekeepingTick(HWND main) {
  constexpr platform::clock::Ms kLongest = 20000;
  for (platform::clock::Ms elapsed = 0; elapsed <= kLongest; ++elapsed, platform::clock::advance(1)) {
    MSG msg{};
    while (PeekMessageW(&msg, main, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      if (msg.wParam == IDT_HOUSEKEEP) return elapsed;
      DispatchMessageW(&msg);
    }
  }
  return platform::clock::kForever;
}

// Counts what reaches the subclassed windows: paints, owner drawing, texts
// set, tab rebuilds, and the main window's timers.
class MessageCounter {
 public:
  explicit MessageCounter(std::initializer_list<HWND> windows) {
    counter = this;
    for (HWND window : windows)
      procs_[window] =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counting)));
  }
  ~MessageCounter() {
    for (auto [window, proc] : procs_) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    counter = nullptr;
  }
  MessageCounter(const MessageCounter&) = delete;
  MessageCounter& operator=(const MessageCounter&) = delete;

  int redraws = 0;  // WM_PAINT, WM_DRAWITEM, WM_SETTEXT, TCM_DELETEALLITEMS, TCM_INSERTITEMW
  int housekeepingTicks = 0;
  int statusTicks = 0;

 private:
  static LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT:
      case WM_DRAWITEM:
      case WM_SETTEXT:
      case TCM_DELETEALLITEMS:
      case TCM_INSERTITEMW:
        ++counter->redraws;
        break;
      case WM_TIMER:
        if (wParam == IDT_HOUSEKEEP) ++counter->housekeepingTicks;
        if (wParam == IDT_STATUS) ++counter->statusTicks;
        break;
      default:
        break;
    }
    return CallWindowProcW(counter->procs_[window], window, message, wParam, lParam);
  }

  static inline MessageCounter* counter = nullptr;
  std::map<HWND, WNDPROC> procs_;
};

// A device whose status does not change costs a status read per cycle and
// nothing more: no paint, no text set, no tabs rebuilt.
TEST_F(MainWindowControls, AnUnchangedStatusCycleRedrawsNothing) {
  run([](HWND main) {
    MessageCounter counted{main, GetDlgItem(main, IDC_DEVICE_PICTURE), GetDlgItem(main, IDC_STATUS_TEXT),
                           GetDlgItem(main, IDC_TABS)};
    // The cycle that showed "Ready" ends first.
    EXPECT_TRUE(PumpUntil([&] { return counted.housekeepingTicks >= 1; }));
    counted.redraws = counted.housekeepingTicks = counted.statusTicks = 0;
    // Three cycles of both timers: the reader read the status at least twice meanwhile.
    EXPECT_TRUE(PumpUntil([&] { return counted.housekeepingTicks >= 3 && counted.statusTicks >= 3; }));
    EXPECT_EQ(counted.redraws, 0);
  });
}

TEST_F(MainWindowControls, AboutFromTheSystemMenuAndTheButton) {
  std::vector<std::wstring> firstLines;
  bool ownerDisabled = false;
  ui::Hook about(
      ui::Match::dialog(IDD_ABOUTBOX),
      [&](HWND box) {
        wchar_t line[128] = {};
        for (int i = 0; i < 2; ++i) {
          SendDlgItemMessageW(box, IDC_ABOUT_LINES, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
          firstLines.emplace_back(line);
        }
        ownerDisabled = !IsWindowEnabled(MainWindowHandle);
        ui::answer(box, IDOK);
      },
      ui::Times::Always);
  std::wstring itemText;
  bool chosen = false;
  run([&](HWND main) {
    HMENU menu = GetSystemMenu(main, FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), 0x10u);
    wchar_t text[32] = {};
    GetMenuStringW(menu, 0x10, text, 32, MF_BYCOMMAND);
    itemText = text;
    chosen = ui::chooseSystemMenuItem(main, 0x10);
    EXPECT_EQ(about.runs(), 1);
    EXPECT_TRUE(ui::click(main, IDC_ABOUT));
    EXPECT_EQ(about.runs(), 2);
    EXPECT_TRUE(IsWindowEnabled(main));
  });
  EXPECT_EQ(itemText, L"About");
  EXPECT_TRUE(chosen);
  ASSERT_EQ(firstLines.size(), 4u);
  EXPECT_EQ(firstLines[0], L"Tavrin");
  EXPECT_EQ(firstLines[1], L"Version 1.03");
  EXPECT_EQ(firstLines[3], L"Version 1.03");
  EXPECT_TRUE(ownerDisabled);  // the button's box disables the main window
}

TEST_F(MainWindowControls, TheRefreshChoiceSetsBothTimers) {
  platform::clock::Ms oneSecond = 0, fiveSeconds = 0;
  std::wstring shown;
  run([&](HWND main) {
    HWND refresh = ui::findControl(main, IDC_REFRESH_LIST);
    wchar_t text[8] = {};
    GetWindowTextW(refresh, text, 8);
    shown = text;
    platform::clock::setStepping(true);
    EXPECT_TRUE(ui::userChoose(refresh, 0));  // "1s" (the list is sorted)
    oneSecond = untilHousekeepingTick(main);
    EXPECT_TRUE(ui::userChoose(refresh, 4));  // "5s"
    fiveSeconds = untilHousekeepingTick(main);
    platform::clock::setStepping(false);
  });
  EXPECT_EQ(shown, L"3s");
  EXPECT_EQ(oneSecond, 1000u);
  EXPECT_EQ(fiveSeconds, 5000u);
}

TEST_F(MainWindowControls, TabLeadsFromTheTabsIntoThePageAndOnToAbout) {
  std::vector<int> focused;
  auto focusedId = [] { return GetDlgCtrlID(GetFocus()); };
  run([&](HWND main) {
    HWND tabs = ui::findControl(main, IDC_TABS);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) == 3; }));
    for (int tab : {0, 1}) {
      EXPECT_TRUE(ui::userChoose(tabs, tab));
      SetFocus(tabs);
      ui::pressKey(VK_TAB);
      focused.push_back(focusedId());  // the page's list
      ui::pressKey(VK_TAB);
      focused.push_back(focusedId());  // the main window's About button
    }
  });
  EXPECT_EQ(focused, (std::vector<int>{IDC_STATUS_TREE, IDC_ABOUT, IDC_JOB_LIST, IDC_ABOUT}));
}

TEST_F(MainWindowControls, MinimizeHidesTheMonitoringWindow) {
  bool iconic = false;
  run([&](HWND main) {
    EXPECT_TRUE(PumpUntil(
        [&] { return ReadInstanceWindow(GetTmpIniPath(DriverFilePrefix), CString(GetCurrentPortName())) == main; }));
    EXPECT_TRUE(ui::click(main, IDC_MINIMIZE));
    iconic = IsIconic(main) != FALSE;
    ShowWindow(main, SW_RESTORE);
  });
  EXPECT_TRUE(iconic);
}

TEST_F(MainWindowControls, ThePortalButtonOpensOnlyAWebAddress) {
  const CString settings = ProgramPathStem + L"INI";
  std::vector<std::wstring> opened;
  run([&](HWND main) {
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(GetDlgItem(main, IDC_PORTAL)) != FALSE; }));
    for (const wchar_t* address : {L"https://portal.example/orvan", L"file:///etc/passwd", L"calc.exe"}) {
      WritePrivateProfileStringW(L"URL", L"netORVAN", address, settings);
      EXPECT_TRUE(ui::click(main, IDC_PORTAL));
    }
    for (const auto& execution : ui::shellExecutions()) opened.push_back(execution.file);
  });
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://portal.example/orvan"});
}

}  // namespace
