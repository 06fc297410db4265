/*
 * Runs the whole main dialog modally against the simulated device over the network, with a hook
 * acting as the user once the modal loop goes idle. Each test polls with PumpUntil for the status
 * text, drives the device (a print, a paper condition, a stop), reads the controls and then closes
 * the dialog. Closing lets DoModal return, so the recorded results are checked outside the hook.
 * The fixture stores the device's address as the chosen network printer before any dialog starts,
 * so the dialog monitors that device.
 */
#include "ListView.h"
#include "MonitorGlobals.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "TYVGDIPCLDlg.h"
#include "resource.h"

#include "device_fixture.h"
#include "test_print.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <Src/ReaderThreads.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>

#include <gtest/gtest.h>

#include <thread>

namespace ui = platform::ui;

namespace {

// Every test polls and records this status line of the running main window.
std::wstring StatusText(HWND main) { return platform::windowText(GetDlgItem(main, IDC_STATUS_TEXT)); }

class MainWindow : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
    ASSERT_TRUE(StartDevice()) << device_.lastError();
    // The stored choice pairs the device's address with the network marker, so the dialog watches
    // that address over the network.
    ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
  }
};

TEST_F(MainWindow, FollowsTheDeviceOverTheNetworkAndShutsDownInOrder) {
  std::vector<std::wstring> statusTexts;
  std::wstring title, tooltip;
  int tabs = 0;
  // The hook runs once, at the first idle of the modal loop, and must end by closing the dialog or
  // DoModal would never return.
  ui::Hook run(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND main) {
        // Until the device has answered, only the User Tools tab shows.
        EXPECT_EQ(SendDlgItemMessageW(main, IDC_TABS, TCM_GETITEMCOUNT, 0, 0), 1);
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Ready"); })) << StatusText(main);
        statusTexts.push_back(StatusText(main));
        title = platform::windowText(main);
        tabs = static_cast<int>(SendDlgItemMessageW(main, IDC_TABS, TCM_GETITEMCOUNT, 0, 0));
        // The tooltip is taken before the shell restart, so the original icon's text is what gets
        // checked.
        if (!ui::trayIcons().empty()) tooltip = ui::trayIcons()[0].tip;
        // The shell restarts: the icon comes back with the current status.
        ui::simulateShellRestart();
        EXPECT_TRUE(PumpUntil([] { return !ui::trayIcons().empty() && ui::trayIcons()[0].tip == L"Ready"; }));
        // A click on the icon minimizes the window in front, the next brings it back.
        EXPECT_TRUE(PumpUntil([&] { return LastForegroundWindow == main; }));
        // The tray handler refuses a click carrying 7 and handles 292. Each 292 toggles the window
        // between minimized and restored.
        EXPECT_FALSE(ui::clickTrayIcon(main, 7));
        EXPECT_TRUE(ui::clickTrayIcon(main, 292));
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(main) != FALSE; }));
        EXPECT_TRUE(ui::clickTrayIcon(main, 292));
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(main) == FALSE && IsWindowVisible(main) != FALSE; }));

        device_.setCondition(devsim::Condition::PaperOutTray1);
        // Any change from the last recorded text counts here; the check after DoModal looks for a
        // tray being named.
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main) != statusTexts.back(); }));
        statusTexts.push_back(StatusText(main));

        device_.stop();  // the device stops answering
        // The longer limit gives the monitor time to find the stopped device silent.
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"No Response"); }, std::chrono::seconds(30)));
        statusTexts.push_back(StatusText(main));
        // Without answers, the extra tabs go away again, leaving only User Tools.
        EXPECT_EQ(SendDlgItemMessageW(main, IDC_TABS, TCM_GETITEMCOUNT, 0, 0), 1);
        ui::click(main, IDC_CLOSE);
      },
      ui::Times::Once, ui::When::AtIdle);

  CTYVGDIPCLDlg dialog(nullptr);
  MainDialogObject = &dialog;
  dialog.DoModal();
  MainDialogObject = nullptr;

  ASSERT_EQ(statusTexts.size(), 3u);
  EXPECT_EQ(statusTexts[0], L"Ready");
  EXPECT_NE(statusTexts[1].find(L"Tray"), std::wstring::npos) << statusTexts[1];
  EXPECT_TRUE(statusTexts[2].starts_with(L"No Response from I/O Device"));
  EXPECT_NE(title.find(L" - " + WideAddress()), std::wstring::npos) << title;
  EXPECT_NE(title.find(L"VX"), std::wstring::npos) << title;
  EXPECT_EQ(tabs, 3);
  EXPECT_EQ(tooltip, L"Ready");
  EXPECT_TRUE(ui::trayIcons().empty());  // removed at shutdown
}

}  // namespace

namespace {

TEST_F(MainWindow, TheStatusPanelAndTheJobLogShowWhatTheDeviceReports) {
  int jobRows = 0;
  std::wstring jobUser, counter, model, trayRows;
  ui::Hook run(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND main) {
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Ready"); }));
        // The simulated job should take the status through Printing and back to Ready, which the
        // next two polls wait for in turn.
        device_.print({"report.pdf", "bob", 2}, 5000);
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Printing"); }));
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Ready"); }));

        HWND tabs = ui::findControl(main, IDC_TABS);
        EXPECT_TRUE(ui::userChoose(tabs, 1));  // Job Log
        HWND jobs = ui::findControl(main, IDC_JOB_LIST);
        // The job list fills only after the page's request is answered, so the row count is
        // polled.
        EXPECT_TRUE(PumpUntil([&] { return listview::RowCount(jobs) > 0; }));
        jobRows = listview::RowCount(jobs);
        if (jobRows > 0) jobUser = listview::CellText(jobs, 0, 0).GetString();

        EXPECT_TRUE(ui::userChoose(tabs, 0));  // Status
        HWND tree = ui::findControl(main, IDC_STATUS_TREE);
        // Choosing a tree item shows its list view, whose cells fill only once the device answers,
        // hence the polling.
        EXPECT_TRUE(ui::userChoose(tree, 5));  // Counter
        HWND counters = ui::findControl(main, IDC_COUNTER_LIST);
        EXPECT_TRUE(PumpUntil([&] { return !listview::CellText(counters, 0, 1).IsEmpty(); }));
        counter = listview::CellText(counters, 0, 1).GetString();
        EXPECT_TRUE(ui::userChoose(tree, 4));  // System
        HWND system = ui::findControl(main, IDC_SYSTEM_LIST);
        EXPECT_TRUE(PumpUntil([&] { return !listview::CellText(system, 0, 1).IsEmpty(); }));
        model = listview::CellText(system, 0, 1).GetString();
        HWND trays = ui::findControl(main, IDC_INPUT_TRAY_LIST);
        trayRows = std::to_wstring(listview::RowCount(trays));
        ui::click(main, IDC_CLOSE);
      },
      ui::Times::Once, ui::When::AtIdle);

  CTYVGDIPCLDlg dialog(nullptr);
  dialog.DoModal();
  EXPECT_GE(jobRows, 1);
  EXPECT_EQ(jobUser, L"bob");
  EXPECT_NE(counter, L"0");
  EXPECT_EQ(model, L"VX 520DN");
  EXPECT_EQ(trayRows, L"3");  // bypass tray, tray 1 and the installed tray 2
}

}  // namespace

namespace {

// While the configuration sheet is open and the device stops answering, the
// housekeeping closes the sheet and this program's own "Information" boxes,
// and no other window that happens to have that title.
TEST_F(MainWindow, ADeviceThatStopsAnsweringClosesTheSheetAndOnlyOurInformationBoxes) {
  // otherTold starts true, so the expectation fails unless the check really runs.
  bool boxClosed = false, sheetTold = false, otherTold = true, otherAlive = false;
  ui::Hook run(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND main) {
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Ready"); }));
        HWND sheet = TestWindow();
        HWND other = TestWindow();
        SetWindowTextW(other, L"Information");
        SheetWindowHandle = sheet;
        device_.stop();
        // A page's message box is open when the device goes.
        MessageBoxW(main, L"Invalid Format Input!", L"Information", MB_OK);
        // Reached only after the housekeeping has closed the message box, because MessageBoxW
        // blocks until then.
        boxClosed = true;
        MSG msg{};
        // The WM_CLOSE posted to the sheet is taken off the queue. The other window titled
        // "Information" must have none and must still exist.
        sheetTold = PeekMessageW(&msg, sheet, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
        otherTold = PeekMessageW(&msg, other, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
        otherAlive = IsWindow(other) != FALSE;
        // The housekeeping clears the sheet handle once it has told the sheet to close.
        EXPECT_EQ(SheetWindowHandle, nullptr);
        DestroyWindow(sheet);
        DestroyWindow(other);
        ui::click(main, IDC_CLOSE);
      },
      ui::Times::Once, ui::When::AtIdle);
  CTYVGDIPCLDlg dialog(nullptr);
  dialog.DoModal();
  EXPECT_TRUE(boxClosed);
  EXPECT_TRUE(sheetTold);
  EXPECT_FALSE(otherTold);
  EXPECT_TRUE(otherAlive);
}

}  // namespace

namespace {

TEST_F(MainWindow, EnterDoesNothingAndEscapeClosesAndStopsTheReaders) {
  bool openAfterEnter = false;
  ui::Hook run(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND main) {
        EXPECT_TRUE(PumpUntil([&] { return StatusText(main).starts_with(L"Ready"); }));
        ui::pressKey(main, VK_RETURN);
        // Enter must neither destroy the window nor end its modal loop.
        openAfterEnter = IsWindow(main) && !platform::modalLoopEnded(main);
        ui::pressKey(main, VK_ESCAPE);
      },
      ui::Times::Once, ui::When::AtIdle);
  CTYVGDIPCLDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(openAfterEnter);
  // Escape's shutdown sets both reader stop flags.
  EXPECT_EQ(UsbReaderStop.load(), 1);
  EXPECT_EQ(NetworkReaderStop.load(), 1);
  EXPECT_TRUE(ui::trayIcons().empty());
  dialog.StopMonitoring();  // a second run is harmless
}

}  // namespace
