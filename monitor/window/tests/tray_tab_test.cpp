/*
 * Tests the tray icon and the tab sheet against the platform's window layer. TrayIconTest makes a
 * top-level window, attaches it to a CWnd owner and publishes it as MainWindowHandle. TabSheetTest
 * puts a tab control under such a window, subclasses it into a CTabSheet and adds dialog pages
 * built from a template registered once. Both fixtures reset the globals they touch in TearDown,
 * so a later test does not see an earlier test's main window, foreground record, pending request
 * or job-log flag.
 */
#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "TabSheet.h"
#include "TrayIcon.h"
#include "resource.h"

#include <Data/LinkState.h>
#include <platform/dialog_builder.h>
#include <platform/resources.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include <gtest/gtest.h>

#include "ui_support.h"

namespace ui = platform::ui;

namespace {

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = TestWindow();
    owner_.Attach(main_);
    MainWindowHandle = main_;
  }
  void TearDown() override {
    // A test may have stopped the shell, and later tests expect it running.
    ui::setShellRunning(true);
    MainWindowHandle = nullptr;
    LastForegroundWindow = nullptr;
    owner_.Detach();
    DestroyWindow(main_);
  }
  HWND main_ = nullptr;
  CWnd owner_;
};

TEST_F(TrayIconTest, TheIconFollowsTheStatusAndGoesAtShutdown) {
  CTrayIcon tray;
  ASSERT_TRUE(tray.Create(&owner_, 292, LoadIconW(nullptr, MAKEINTRESOURCEW(292)), L"", WM_TRAYNOTIFY));
  ASSERT_EQ(ui::trayIcons().size(), 1u);
  EXPECT_EQ(ui::trayIcons()[0].id, 292u);
  EXPECT_EQ(ui::trayIcons()[0].callbackMessage, WM_TRAYNOTIFY);
  EXPECT_TRUE(tray.SetTooltipText(L"Ready"));
  EXPECT_EQ(ui::trayIcons()[0].tip, L"Ready");
  const std::wstring longTip(300, L'x');
  EXPECT_TRUE(tray.SetTooltipText(longTip.c_str()));
  // A 300-character tip is stored as its first 127 characters.
  EXPECT_EQ(ui::trayIcons()[0].tip, std::wstring(127, L'x'));
  HICON error = LoadIconW(nullptr, MAKEINTRESOURCEW(305));
  EXPECT_TRUE(tray.SetIcon(error));
  EXPECT_EQ(ui::trayIcons()[0].icon, error);
  EXPECT_TRUE(tray.Remove());
  EXPECT_TRUE(ui::trayIcons().empty());
  // After removal every change fails, so a second Remove and a new tip both report false.
  EXPECT_FALSE(tray.Remove());
  EXPECT_FALSE(tray.SetTooltipText(L"Ready"));
}

TEST_F(TrayIconTest, WithoutAShellNothingIsShownUntilItComesBack) {
  ui::setShellRunning(false);
  CTrayIcon tray;
  // Without a shell, Create fails and so does SetIcon on an icon never added. The same Create
  // succeeds once the shell is back.
  EXPECT_FALSE(tray.Create(&owner_, 292, nullptr, L"", WM_TRAYNOTIFY));
  EXPECT_FALSE(tray.SetIcon(static_cast<HICON>(nullptr)));
  ui::setShellRunning(true);
  EXPECT_TRUE(tray.Create(&owner_, 292, nullptr, L"", WM_TRAYNOTIFY));
  EXPECT_EQ(ui::trayIcons().size(), 1u);
}

TEST_F(TrayIconTest, ClicksRestoreBringForwardAndMinimize) {
  CTrayIcon tray;
  ASSERT_TRUE(tray.Create(&owner_, 292, nullptr, L"", WM_TRAYNOTIFY));
  // A notification for another id (7) is not handled and returns 0, while those for the icon's own
  // id return 1.
  EXPECT_EQ(tray.OnTrayNotification(7, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(tray.OnTrayNotification(292, WM_RBUTTONDOWN), 1);
  EXPECT_EQ(tray.OnTrayNotification(292, WM_LBUTTONDBLCLK), 1);

  ShowWindow(main_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(main_));
  // A left click on a minimized main window restores it and brings it to the front.
  EXPECT_EQ(tray.OnTrayNotification(292, WM_LBUTTONDOWN), 1);
  EXPECT_FALSE(IsIconic(main_));
  EXPECT_EQ(GetForegroundWindow(), main_);

  // LastForegroundWindow decides, not the current foreground. When it equals the main window the
  // click minimizes, and when another window held the front the click brings the main window
  // forward.
  LastForegroundWindow = main_;  // in front at the last tick: the click minimizes
  tray.OnTrayNotification(292, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsIconic(main_));

  ShowWindow(main_, SW_SHOWNORMAL);
  HWND other = TestWindow();
  SetForegroundWindow(other);
  LastForegroundWindow = other;
  tray.OnTrayNotification(292, WM_LBUTTONDOWN);
  EXPECT_EQ(GetForegroundWindow(), main_);
  EXPECT_FALSE(IsIconic(main_));
  DestroyWindow(other);
}

constexpr int kPageTemplate = 9100;

void registerPageTemplate() {
  // A function-local static, so template 9100, a 100 by 60 child page with no controls, is
  // registered once per process however often SetUp runs.
  static const platform::res::Registration registration(nullptr, [] {
    platform::res::ResourceTable table;
    table.dialog(kPageTemplate, 0, platform::res::childPage(100, 60, {}));
    return table;
  }());
}

class TabSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerPageTemplate();
    main_ = TestWindow();
    MainWindowHandle = main_;
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE, 5, 5, 300, 200, main_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TABS)), nullptr, nullptr);
    ASSERT_TRUE(sheet_.SubclassWindow(tab));
  }
  void TearDown() override {
    // Completes whatever request a test left waiting, so the next test starts with AwaitedRequest
    // at 0.
    DataArrived(main_, AwaitedRequest());
    MainWindowHandle = nullptr;
    JobLogRequested = 0;
    DestroyWindow(main_);
  }
  // Presses and releases the mouse at the centre of the tab item, so the sheet's own click
  // handling runs as for a user click.
  void ClickTab(int index) {
    RECT item{};
    sheet_.SendMessage(TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    sheet_.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    sheet_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
  }
  HWND main_ = nullptr;
  CTabSheet sheet_;
  CDialog pages_[6];
};

TEST_F(TabSheetTest, FivePagesAtMostFillTheDisplayArea) {
  const wchar_t* titles[] = {L"A", L"B", L"C", L"D", L"E", L"F"};
  // Five pages are accepted; the sixth is refused and gets no window.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sheet_.AddPage(titles[i], &pages_[i], kPageTemplate));
  EXPECT_FALSE(sheet_.AddPage(titles[5], &pages_[5], kPageTemplate));
  EXPECT_EQ(sheet_.m_nNumOfPages, 5);
  sheet_.Show();
  EXPECT_EQ(sheet_.SendMessage(TCM_GETITEMCOUNT), 5);
  EXPECT_EQ(pages_[5].m_hWnd, nullptr);
  EXPECT_TRUE(pages_[0].IsWindowVisible());
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(pages_[i].IsWindowVisible()) << i;

  RECT client{}, tab{}, page{};
  sheet_.GetClientRect(&client);
  sheet_.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  GetWindowRect(pages_[0].m_hWnd, &page);
  POINT topLeft{page.left, page.top};
  ScreenToClient(sheet_.m_hWnd, &topLeft);
  // The page starts at the tabs' left edge one pixel below them. With tab.left 2 and a 300-pixel
  // client, its width is 300 - 2 - 2 = 296.
  EXPECT_EQ(topLeft.x, tab.left);
  EXPECT_EQ(topLeft.y, tab.bottom + 1);
  EXPECT_EQ(page.right - page.left, client.right - tab.left - 2);
  EXPECT_EQ(page.bottom - page.top, client.bottom - tab.bottom - 3);
}

TEST_F(TabSheetTest, AClickOnTheJobLogTabShownAsksForTheJobListOnce) {
  for (int i = 0; i < 3; ++i) sheet_.AddPage(L"Tab", &pages_[i], kPageTemplate);
  sheet_.Show();
  ClickTab(1);
  // Showing the second tab asks for request 9, which is both awaited and stored in RequestID;
  // DataArrived then completes it.
  EXPECT_EQ(AwaitedRequest(), 9);
  EXPECT_EQ(RequestID.load(), 9);
  DataArrived(main_, 9);

  // A click that switched to the tab asked already (JobLogRequested).
  JobLogRequested = 1;
  // With JobLogRequested set, the click sends nothing and clears the flag.
  ClickTab(1);
  EXPECT_EQ(AwaitedRequest(), 0);
  EXPECT_EQ(JobLogRequested, 0);

  ClickTab(0);
  EXPECT_EQ(AwaitedRequest(), 0);
}

TEST_F(TabSheetTest, WithOneTabClicksAskForNothing) {
  sheet_.AddPage(L"User Tools", &pages_[0], kPageTemplate);
  sheet_.Show();
  // With a single page, clicking it asks for nothing.
  ClickTab(0);
  EXPECT_EQ(AwaitedRequest(), 0);
}

}  // namespace
