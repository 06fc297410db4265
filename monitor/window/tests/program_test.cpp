// The program and its start-up: execution modes, the first printer choice,
// monitoring over USB, and one instance per port across processes.
#include "MonitorGlobals.h"
#include "PrinterResolution.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "TYVGDIPCLDlg.h"
#include "resource.h"

#include "device_fixture.h"
#include "test_print.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/adapters.h>
#include <platform/registry.h>
#include <platform/spooler.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/iphlpapi.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <thread>

namespace ui = platform::ui;

namespace {

class Program : public DeviceTest {
 protected:
  void TearDown() override {
    m_bExecMode = 0;  // the application's start-up set it; a main window alone has 0
    DeviceTest::TearDown();
  }
  // Runs the application's start-up with a command line.
  static void RunApplication(const wchar_t* commandLine) {
    CTYVGDIPCLApp app;
    std::wstring line = commandLine;
    app.m_lpCmdLine = line.data();
    EXPECT_FALSE(app.InitInstance());
  }
};

TEST_F(Program, ModeTwoEndsWithoutAWindow) {
  int windows = 0;
  ui::Hook any(
      ui::Match::dialog(IDD_MAIN_WINDOW), [&](HWND) { ++windows; }, ui::Times::Always);
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT), [&](HWND) { ++windows; }, ui::Times::Always);
  RunApplication(L"x");
  RunApplication(L" 0");
  EXPECT_EQ(windows, 0);
  EXPECT_EQ(m_bExecMode, 2);
}

TEST_F(Program, ModeOneStoresTheFirstChoiceAndEnds) {
  int mainWindows = 0;
  ui::Hook main(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND window) {
        ++mainWindows;
        ui::click(window, IDC_CLOSE);
      },
      ui::Times::Always, ui::When::AtIdle);
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT),
      [&](HWND window) {
        // No queue is installed: "Connect Printer" is the only entry and the
        // address field is open.
        EXPECT_EQ(SendDlgItemMessageW(window, IDC_DRIVER_LIST, CB_GETCOUNT, 0, 0), 1);
        ui::type(ui::findControl(window, IDC_ADDRESS), std::wstring(address_.begin(), address_.end()));
        ui::click(window, IDOK);
      },
      ui::Times::Once, ui::When::AtIdle);
  RunApplication(L"0");
  EXPECT_EQ(m_bExecMode, 1);
  const auto stored = ReadSavedPrinter();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portName, CString(WideAddress()));
  EXPECT_EQ(stored->printerName, NetworkPrinterMarker);

  // With a printer stored, mode 1 runs the monitor like mode 0.
  int selections = 0;
  ui::Hook noSelection(
      ui::Match::dialog(IDD_PRINTER_SELECT),
      [&](HWND window) {
        ++selections;
        ui::click(window, IDCANCEL);
      },
      ui::Times::Always, ui::When::AtIdle);
  const int before = mainWindows;
  RunApplication(L"0");
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(mainWindows, before + 1);
}

TEST_F(Program, TheFirstChoiceCanComeFromTheNetworkSearch) {
  platform::setAdapterListForTest({});  // no network to search: nothing leaves the machine
  UpdateTYVData([](tagTYVData& data) { data.NormalUse[kStatusStateByte] = kStateNotAnswering; });
  int searches = 0;
  ui::Hook search(
      ui::Match::dialog(IDD_NET_PRN_SEARCH),
      [&](HWND window) {
        ++searches;
        ui::click(window, IDOK);  // nothing found, no device answering: the fallback address
      },
      ui::Times::Once, ui::When::AtIdle);
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT), [&](HWND window) { ui::click(window, IDC_SEARCH_NETWORK_PRINTER); },
      ui::Times::Once, ui::When::AtIdle);
  RunApplication(L"0");
  platform::clearAdapterListForTest();
  EXPECT_EQ(searches, 1);
  const auto stored = ReadSavedPrinter();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portName, CString(DefaultDeviceAddress));
  EXPECT_EQ(stored->printerName, NetworkPrinterMarker);
}

TEST_F(Program, ASearchEndedWithOkThatChoseNothingStoresTheEmptyAddress) {
  platform::setAdapterListForTest({});
  UpdateTYVData([](tagTYVData& data) { data.NormalUse[kStatusStateByte] = 1; });  // the device answers
  int selections = 0;
  ui::Hook search(
      ui::Match::dialog(IDD_NET_PRN_SEARCH), [&](HWND window) { ui::click(window, IDOK); }, ui::Times::Once,
      ui::When::AtIdle);
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT),
      [&](HWND window) {
        ++selections;
        ui::click(window, IDC_SEARCH_NETWORK_PRINTER);
      },
      ui::Times::Always, ui::When::AtIdle);
  RunApplication(L"0");
  platform::clearAdapterListForTest();
  EXPECT_EQ(selections, 1);  // the selection closed with the search
  const auto stored = ReadSavedPrinter();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->portName, CString(L""));
  EXPECT_EQ(stored->printerName, NetworkPrinterMarker);
}

TEST_F(Program, CancellingTheFirstSelectionStoresNothing) {
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT), [&](HWND window) { ui::click(window, IDCANCEL); }, ui::Times::Once,
      ui::When::AtIdle);
  RunApplication(L"");
  EXPECT_FALSE(ReadSavedPrinter().has_value());
}

TEST_F(Program, AQueueOnTheDevicesUsbPortIsMonitoredOverUsb) {
  ASSERT_TRUE(device_.plugUsb((machine() / "usb").string(), 1)) << device_.lastError();
  platform::spooler::Printer printer;
  printer.name = L"Office";
  ASSERT_TRUE(platform::spooler::installQueue(
      printer, {L"6200SF PCL", platform::spooler::kEnvironment, 3, L"C:\\drivers\\HZM4VUI.DLL", L"", L""},
      platform::spooler::usbPort(L"USB001")));
  // The selection lists the queue; choosing it stores port and queue.
  ui::Hook selection(
      ui::Match::dialog(IDD_PRINTER_SELECT),
      [&](HWND window) {
        EXPECT_EQ(SendDlgItemMessageW(window, IDC_DRIVER_LIST, CB_GETCOUNT, 0, 0), 2);
        ui::click(window, IDOK);
      },
      ui::Times::Once, ui::When::AtIdle);
  std::wstring status, channel;
  ui::Hook main(
      ui::Match::dialog(IDD_MAIN_WINDOW),
      [&](HWND window) {
        EXPECT_TRUE(
            PumpUntil([&] { return platform::windowText(GetDlgItem(window, IDC_STATUS_TEXT)).starts_with(L"Ready"); }));
        status = platform::windowText(GetDlgItem(window, IDC_STATUS_TEXT));
        channel = GetChannelName();
        device_.setCondition(devsim::Condition::CoverOpen);
        EXPECT_TRUE(PumpUntil(
            [&] { return platform::windowText(GetDlgItem(window, IDC_STATUS_TEXT)).starts_with(L"Cover Open"); }));
        ui::click(window, IDC_CLOSE);
      },
      ui::Times::Once, ui::When::AtIdle);
  ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
  CTYVGDIPCLDlg dialog(nullptr);
  dialog.DoModal();
  EXPECT_EQ(status, L"Ready");
  EXPECT_EQ(channel, L"Global\\HZM4VPUSB001");
  EXPECT_EQ(NetworkMode.load(), 0);
  EXPECT_EQ(platform::registry::getString(HKEY_CURRENT_USER, L"Software\\ORVAN\\MIRDTYVInformation", L"PrinterName"),
            L"Office");
  device_.unplugUsb();
}

// The program itself, twice for one device: the second restores the first
// one's window, minimized meanwhile, and ends by itself.
TEST_F(Program, OneTavrinPerPortAcrossProcesses) {
  ASSERT_TRUE(StartDevice()) << device_.lastError();
  ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
  // The programs run at the tests' speed, at which their device link's waits
  // still take 250 ms.
  const std::string speed = std::to_string(kTestClockSpeed);
  const auto start = [&speed] {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("PLATFORM_CLOCK_SPEED", speed.c_str(), 1);
      ::setenv("PLATFORM_HEADLESS", "1", 1);
      ::execl("./tavrin", "tavrin", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  };
  const pid_t first = start();
  // A program's start-up takes seconds on a loaded machine, or under the
  // sanitizers: each wait is bounded only against a hang.
  constexpr auto kStartBound = std::chrono::seconds(60);
  HWND firstWindow = nullptr;
  devsim::testing::eventually(
      [&] { return (firstWindow = ReadInstanceWindow(GetTmpIniPath(L""), CString(WideAddress()))) != nullptr; },
      kStartBound);
  ASSERT_NE(firstWindow, nullptr);
  EXPECT_TRUE(IsWindow(firstWindow));
  ShowWindow(firstWindow, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(firstWindow));
  const pid_t second = start();
  int status = 0;
  const bool secondEnded =
      devsim::testing::eventually([&] { return ::waitpid(second, &status, WNOHANG) == second; }, kStartBound);
  EXPECT_TRUE(secondEnded);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0);  // the first keeps running
  EXPECT_TRUE(IsWindow(firstWindow));
  EXPECT_FALSE(IsIconic(firstWindow));
  ::kill(first, SIGTERM);
  ::waitpid(first, &status, 0);
  if (!secondEnded) {
    ::kill(second, SIGKILL);
    ::waitpid(second, &status, 0);
  }
}

}  // namespace
