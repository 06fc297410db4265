// The configuration request end to end: the Printer Configuration button,
// the device's answer, the access-code check and the opening of the sheet.
#include "AccessCode.h"
#include "MonitorGlobals.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "TYVGDIPCLDlg.h"
#include "UserTools.h"
#include "resource.h"

#include "device_fixture.h"
#include "test_print.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/ui.h>
#include <platform/window_manager.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

namespace ui = platform::ui;

namespace {

// The sheet runner appends the AccessMode at each opening. SetUp clears the list so that no test
// sees another's openings.
std::vector<BYTE> sheetOpenings;  // AccessMode at each opening of the sheet

class ConfigurationRequest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    sheetOpenings.clear();
    // A recorder stands in for the sheet, so no real sheet is shown. TearDown removes it.
    SetConfigurationSheetRunner([](CWnd*) { sheetOpenings.push_back(AccessMode); });
    // Gives the program a stem, so it has a settings file to read and write.
    ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
  }
  void TearDown() override {
    SetConfigurationSheetRunner(nullptr);
    // The device is stopped before DeviceTest::TearDown resets the monitor's globals.
    if (device) device->stop();
    DeviceTest::TearDown();
  }
  void StartWith(const devsim::Profile& profile) {
    device = std::make_unique<devsim::Device>(profile);
    ASSERT_TRUE(device->start(address_)) << device->lastError();
    // Saves the device's address with the network marker, so the monitor talks to this device.
    ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
  }
  std::unique_ptr<devsim::Device> device;
};

TEST_F(ConfigurationRequest, AnUnprotectedDeviceOpensTheSheetAtOnce) {
  StartWith(devsim::Profile{});
  int accessDialogs = 0;
  ui::Hook access(
      ui::Match::dialog(IDD_INPUT_ACCESS_CODE),
      [&](HWND window) {
        ++accessDialogs;
        ui::click(window, IDCANCEL);
      },
      ui::Times::Always, ui::When::AtIdle);
  RunMonitor([&](HWND, HWND tools) {
    ASSERT_TRUE(ui::click(tools, IDC_PRINTER_CONFIGURATION));
    // The button stays disabled while the request is pending and is enabled again once the sheet
    // has opened.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(tools, IDC_PRINTER_CONFIGURATION)));
    EXPECT_TRUE(PumpUntil([] { return !sheetOpenings.empty(); }));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(tools, IDC_PRINTER_CONFIGURATION)));
  });
  EXPECT_EQ(accessDialogs, 0);
  EXPECT_EQ(sheetOpenings, std::vector<BYTE>{kAccessUnprotected});
}

TEST_F(ConfigurationRequest, AProtectedDeviceAsksForTheCodeFirst) {
  devsim::Profile profile;
  profile.accessProtection = true;
  StartWith(profile);
  // The first press answers "Service" and the second answers an empty code. By the third press the
  // queue is empty, so the hook cancels.
  std::deque<std::wstring> codes{L"Service", L""};
  ui::Hook access(
      ui::Match::dialog(IDD_INPUT_ACCESS_CODE),
      [&](HWND window) {
        if (codes.empty()) return ui::click(window, IDCANCEL), void();
        ui::type(ui::findControl(window, IDC_CODE), codes.front());
        codes.pop_front();
        ui::click(window, IDOK);
      },
      ui::Times::Always, ui::When::AtIdle);
  RunMonitor([&](HWND, HWND tools) {
    ui::click(tools, IDC_PRINTER_CONFIGURATION);
    EXPECT_TRUE(PumpUntil([] { return sheetOpenings.size() == 1; }));
    ui::click(tools, IDC_PRINTER_CONFIGURATION);
    EXPECT_TRUE(PumpUntil([] { return sheetOpenings.size() == 2; }));
    // Cancelling opens nothing and gives the button back.
    ui::click(tools, IDC_PRINTER_CONFIGURATION);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(tools, IDC_PRINTER_CONFIGURATION)) != FALSE; }));
  });
  // "Service" opened the sheet with kAccessSecondCode, and the empty code with kAccessEmptyCode.
  EXPECT_EQ(sheetOpenings, (std::vector<BYTE>{kAccessSecondCode, kAccessEmptyCode}));
  EXPECT_EQ(AccessMode, kAccessCancelled);
}

TEST_F(ConfigurationRequest, ADeviceThatStopsAnsweringGivesTheTimeOutMessage) {
  StartWith(devsim::Profile{});
  ui::AnsweredBoxes boxes;
  RunMonitor([&](HWND, HWND tools) {
    devsim::Faults faults;
    // The device goes silent after its first answer, so the next request can only time out. The
    // wait is 30 real seconds because the clock runs twelve times faster.
    faults.silent = true;
    device->setFaults(faults);
    ui::click(tools, IDC_PRINTER_CONFIGURATION);
    EXPECT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }, std::chrono::seconds(30)));
  });
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Wrong communication with printer."});
  EXPECT_TRUE(sheetOpenings.empty());
  // The timeout leaves no request counted as pending.
  EXPECT_EQ(DataPending.load(), 0);
}

}  // namespace
