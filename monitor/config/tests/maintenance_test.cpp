// The Maintenance page against the simulated device, over the network and
// over USB: signed offsets shown and sent, the spins and the range, the
// group's text in table order, and the test sheets.
#include "config_fixture.h"

#include <Maintenance.h>

#include <win/commctrl.h>

namespace configtest {
namespace {

class MaintenancePage : public ConfigTest {
 protected:
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.secondTray = false;
    return profile;
  }
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(2, [](devsim::Block& b) {
      b[32] = 0xF1;  // tray 1 horizontal: -15
      b[33] = 0xF0;  // tray 1 vertical: -16, out of range
      b[28] = 0x10;  // tray 2 horizontal: 16, out of range
      b[29] = 0x0F;  // tray 2 vertical: 15
      b[34] = 0x03, b[35] = 0xFE, b[30] = 0x00, b[31] = 0x07;
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Maintenance, id); }
};

TEST_P(MaintenancePage, ShowsTheSignedOffsetsAndAnOutOfRangeByteAsZero) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY1_HORIZ)), L"-15");
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY1_VERT)), L"0");
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY2_HORIZ)), L"0");
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY2_VERT)), L"15");
    EXPECT_EQ(Text(Field(object, IDC_MAINT_BYPASS_VERT)), L"-2");
    // The device shows no second tray: its controls are grey, the duplex ones not.
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_MAINT_TRAY2_HORIZ)));
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_MAINT_TRAY2_TEST)));
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_MAINT_DUPLEX_TEST)));
  });
}

TEST_P(MaintenancePage, ApplySendsAllEightInTableOrderAndTheChangeRoundTrips) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    // The out-of-range bytes showed as 0, so the page differs from the device.
    EXPECT_TRUE(IsWindowEnabled(apply));
    Retype(Field(object, IDC_MAINT_TRAY1_HORIZ), L"-3");
    EXPECT_TRUE(IsWindowEnabled(apply));
    ASSERT_TRUE(ui::click(apply));
    EXPECT_EQ(TakeApplied(), (Elements{{"POSITIONREGTRAY2VERT", "15"},
                                       {"POSITIONREGBYPASSTRAYHORIZ", "3"},
                                       {"POSITIONREGDTRAYHORIZ", "0"},
                                       {"POSITIONREGDTRAYVERT", "7"},
                                       {"POSITIONREGTRAY1HORIZ", "-3"},
                                       {"POSITIONREGTRAY1VERT", "0"},
                                       {"POSITIONREGTRAY2HORIZ", "0"},
                                       {"POSITIONREGBYPASSTRAYVERT", "-2"}}));
    BYTE block[kDeviceBlockSize] = {};
    CopyBlockSlot(2, block);
    EXPECT_EQ(block[32], 0xFD);
    EXPECT_EQ(device->block(2)[32], 0xFD);
    EXPECT_FALSE(IsWindowEnabled(apply));
    ui::click(sheet, IDCANCEL);
  });
  // Opened again, the page reads the device's new value.
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY1_HORIZ)), L"-3");
    EXPECT_EQ(Text(Field(object, IDC_MAINT_TRAY1_VERT)), L"0");
  });
}

TEST_P(MaintenancePage, LeavingAFieldHoldsItToTheRangeAndKeepsTheCaretThere) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    struct Case {
      std::wstring typed, shown;
      bool focusKept;
    };
    for (const Case& c : {Case{L"20", L"15", true}, Case{L"-99", L"-15", true}, Case{L"-", L"0", false},
                          Case{L"07", L"7", false}, Case{L"", L"0", false}}) {
      HWND field = Field(object, IDC_MAINT_BYPASS_HORIZ);
      Retype(field, c.typed.empty() ? L"\b" : c.typed);
      ASSERT_TRUE(ui::click(Field(object, IDC_MAINT_DUPLEX_VERT)));
      EXPECT_EQ(Text(field), c.shown) << c.typed;
      EXPECT_EQ(GetFocus() == field, c.focusKept) << c.typed;
    }
  });
}

TEST_P(MaintenancePage, SpinsStepByOneWithinTheRange) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    HWND field = Field(object, IDC_MAINT_TRAY2_VERT);  // disabled, so the program sets it
    HWND spin = Field(object, IDC_MAINT_TRAY1_VERT_SPIN);
    HWND tray1 = Field(object, IDC_MAINT_TRAY1_VERT);
    (void)field;
    Retype(tray1, L"15");
    ClickSpin(spin, true);
    EXPECT_EQ(Text(tray1), L"15");
    ClickSpin(spin, false);
    EXPECT_EQ(Text(tray1), L"14");
    Retype(tray1, L"-15");
    ClickSpin(spin, false);
    EXPECT_EQ(Text(tray1), L"-15");
    Retype(tray1, L"\b");
    ClickSpin(spin, true);
    EXPECT_EQ(Text(tray1), L"1");
    Retype(tray1, L"\b");
    ClickSpin(spin, false);
    EXPECT_EQ(Text(tray1), L"-1");
  });
}

TEST_P(MaintenancePage, AValueConfirmedWithEnterIsHeldToTheRangeWhenSent) {
  const INT_PTR ending = RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    Retype(Field(object, IDC_MAINT_TRAY1_VERT), L"-40");
    ui::pressKey(VK_RETURN);
    const Elements sent = TakeApplied();
    EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"POSITIONREGTRAY1VERT", "-15"}), sent.end());
  });
  EXPECT_EQ(ending, IDOK);
  EXPECT_EQ(device->block(2)[33], 0xF1);
}

TEST_P(MaintenancePage, ATestSheetGoesOutWhileThePageStillWaitsForItsData) {
  // Over USB each of the page's ten requests is answered 4 s late, within
  // the host's wait, so they take 40 s and the command waits for the
  // interface meanwhile.
  KeepDataBack();
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(ConfigPageId::Maintenance)));
    ASSERT_EQ(DataPending, 1);
    ASSERT_TRUE(ui::click(Field(object, IDC_MAINT_TRAY1_TEST)));
    ASSERT_TRUE(device->waitForTexts(1, 600000));
    // OK is refused while the page waits: nothing is sent, the sheet stays.
    ui::click(sheet, IDOK);
    EXPECT_TRUE(IsWindowVisible(sheet));
  });
  ASSERT_EQ(device->commands().size(), 1u);
  EXPECT_EQ(device->commands()[0].keyword, "TESTPAGE");
  EXPECT_EQ(device->commands()[0].value, "CRREGTRAY1");
  EXPECT_TRUE(device->applied().empty());
  EXPECT_EQ(DataPending, 0);  // Cancel ended the wait
}

TEST_P(MaintenancePage, ASettingThatReachesNoDeviceIsReportedAndTheSheetStays) {
  const INT_PTR ending = RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Maintenance));
    devsim::Faults faults;
    faults.tcpRefused = true;    // the network device takes no connection
    faults.usbSetFailsFrom = 0;  // the USB device stalls every SET
    device->setFaults(faults);
    Retype(Field(object, IDC_MAINT_TRAY1_HORIZ), L"4");
    const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Wrong communication with printer.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    EXPECT_TRUE(IsWindowVisible(sheet));
    // The record keeps the device's value, so the page still shows the change.
    BYTE block[kDeviceBlockSize] = {};
    CopyBlockSlot(2, block);
    EXPECT_EQ(block[32], 0xF1);
    // Once the device takes settings again, OK sends them and closes the sheet.
    device->setFaults({});
    ui::click(sheet, IDOK);
  });
  EXPECT_EQ(ending, IDOK);
  ASSERT_TRUE(device->waitForTexts(1, 20000));
  EXPECT_EQ(device->block(2)[32], 4);
}

INSTANTIATE_TEST_SUITE_P(Links, MaintenancePage, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace configtest
