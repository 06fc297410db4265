// SP Mode 1 against the simulated device, over the network and over USB:
// the values and their replacements, the held ranges, Apply's group and
// write-back, and the output checks, which switch off the unit they switched
// on and report the device's answer or its silence.
#include "service_fixture.h"

#include <devsim/block.h>

namespace servicetest {
namespace {

constexpr auto kPage = ConfigPageId::SPMode1;

// Fixture for every test in this file: PrepareDevice seeds the simulated device before the sheet
// first reads it, and the instantiation at the end runs each test once per link.
class SPMode1Page : public ServiceTest {
 protected:
  // Each edit writes the device bytes behind one field. Tests further down show where Apply writes
  // back: for example, block 70 byte 16 becomes the sent tray 1 horizontal value.
  void PrepareDevice(devsim::Device& dev) override {
    // Bytes are read as signed. -60 is still shown as -60, but -61 falls below the range and the
    // page shows 0 in its place.
    dev.editBlock(70, [](devsim::Block& b) {
      b[16] = 0xC4;  // tray 1 horizontal: -60
      b[17] = 0xC3;  // tray 2 horizontal: -61, out of range
      // Vertical values keep -40 at the bottom (see the arrow test below), so 40 is shown as is,
      // while 41 is one over and is replaced by 0.
      b[8] = 0x28;   // tray 1 plain: 40
      b[9] = 0x29;   // tray 1 thick: 41, out of range
      b[5] = 0xFE;   // bypass plain: -2
    });
    // These bytes fill the cartridge text. Kind ID is 7, the letters give "N" and "AB", and bytes
    // 13 and 14 are the alert statuses 4 and 5. The 4-byte numbers at 44, 48 and 52 appear as
    // 1500, -1 and 321.
    dev.editBlock(71, [](devsim::Block& b) {
      b[9] = 7, b[10] = 'N', b[11] = 'A', b[12] = 'B', b[13] = 4, b[14] = 5;
      devsim::putNumber(b, 44, 4, 1500);
      devsim::putNumber(b, 48, 4, 0xFFFFFFFF);  // -1
      devsim::putNumber(b, 52, 4, 321);
      b[16] = 2;  // debug tool USB
    });
    // Both laser powers lie outside their range and are shown as 74 and 106. Apply sends these
    // replacements and writes 106 back.
    dev.editBlock(72, [](devsim::Block& b) {
      b[18] = 0;    // 1-beam: out of range
      b[19] = 138;  // 2-beam: out of range
      b[16] = 2;    // machine type "ZAV": no remote-service page
    });
  }
};

// Each out-of-range byte set in PrepareDevice must appear as its replacement rather than as the
// device value. The cartridge lines must match exactly, padding included.
TEST_P(SPMode1Page, ShowsTheDeviceValuesAndThoseOutOfRangeAsTheirReplacements) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    const std::pair<int, std::wstring> shown[] = {
        {IDC_SP1_T1_HORIZ, L"-60"}, {IDC_SP1_T2_HORIZ, L"0"}, {IDC_SP1_T1_PLAIN, L"40"}, {IDC_SP1_T1_THICK, L"0"},
        {IDC_SP1_BP_PLAIN, L"-2"},  {IDC_SP1_LD1, L"74"},     {IDC_SP1_LD2, L"106"}};
    // Streaming the id into the failure message names the control whose text did not match.
    for (const auto& [id, text] : shown) EXPECT_EQ(Text(Field(object, kPage, id)), text) << id;
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP1_DEBUG_TOOL)), L"USB");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP1_AIRPRINT)), L"Enable");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP1_MACHINE_TYPE)), L"ZAV");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP1_OUTPUT_ITEMS)), L"Main Motor");
    // The expected lines fix the label padding and the "  " line that separates the cartridge part
    // from the OPC part.
    EXPECT_EQ(Lines(Field(object, kPage, IDC_SP1_CARTRIDGE_INFO)),
              (std::vector<std::wstring>{L"Print Cartridge:", L" Kind ID:               7", L" Toner End History:  N",
                                         L" Refill Flag Status: AB", L" Unit Print Counter:  1500", L"  ", L"OPC:",
                                         L" OPC Rotation Time:     -1", L" Prev. OPC rotation time: 321",
                                         L" Alert status:          4", L" Prev. Alert status:      5"}));
    // The replacements differ from the device's bytes.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

// Block 72 byte 16 set to 3 has no entry in the machine-type list, so nothing is selected. Even
// after a retype Apply stays disabled, but OK still sends the group and writes the retyped value
// back.
TEST_P(SPMode1Page, AMachineTypeThePageCannotShowIsNeitherComparedNorSent) {
  device->editBlock(72, [](devsim::Block& b) { b[16] = 3; });
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP1_MACHINE_TYPE)), L"");
    Retype(Field(object, kPage, IDC_SP1_T1_HORIZ), L"5");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    Boxes([&] { ui::click(sheet, IDOK); });
    const Elements sent = TakeApplied();
    // 23 is the twenty-four elements of the Apply test below, minus MACHINETYPE.
    EXPECT_EQ(sent.size(), 23u);
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const Element& e) { return e.first == "MACHINETYPE"; }));
  });
  EXPECT_EQ(device->block(72)[16], 3) << "the device keeps its machine type";
  // The retyped 5 reaches the byte the page read tray 1 horizontal from.
  EXPECT_EQ(device->block(70)[16], 5);
}

// Brand ID 999 goes out as 255, and tray 1 horizontal 75 goes out as 60. The limits therefore
// apply at OK as well as on leaving a field. OK shows one restart notice and closes the sheet.
TEST_P(SPMode1Page, ApplySendsAllTwentyFourHeldToTheirRangesAndClosesTheSheet) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    Retype(Field(object, kPage, IDC_SP1_BRAND_ID), L"999");
    Retype(Field(object, kPage, IDC_SP1_T1_HORIZ), L"75");  // confirmed with OK: never left
    const auto boxes = Boxes([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    // This is the full group in sending order. The replacements from PrepareDevice appear here
    // too: thick 0, tray 2 horizontal 0, and laser powers 74 and 106.
    EXPECT_EQ(TakeApplied(), (Elements{{"POSITIONREGTRAY1HORIZSP", "60"},
                                       {"POSITIONREGTRAY1PLAINVERTSP", "40"},
                                       {"POSITIONREGTRAY1THICKVERTSP", "0"},
                                       {"POSITIONREGTRAY1THINVERTSP", "0"},
                                       {"POSITIONREGTRAY2HORIZSP", "0"},
                                       {"POSITIONREGTRAY2PLAINVERTSP", "0"},
                                       {"POSITIONREGTRAY2THICKVERTSP", "0"},
                                       {"POSITIONREGTRAY2THINVERTSP", "0"},
                                       {"POSITIONREGBYPASSTRAYHORIZSP", "0"},
                                       {"POSITIONREGBPTRAYPLAINVERTSP", "-2"},
                                       {"POSITIONREGBPTRAYTHICKVERTSP", "0"},
                                       {"POSITIONREGBPTRAYTHINVERTSP", "0"},
                                       {"POSITIONREGDTRAYHORIZSP", "0"},
                                       {"POSITIONREGDTRAYPLAINVERTSP", "0"},
                                       {"POSITIONREGDTRAYTHICKVERTSP", "0"},
                                       {"POSITIONREGDTRAYTHINVERTSP", "0"},
                                       {"BRANDID", "255"},
                                       {"AUTOIP", "OFF"},
                                       {"DEBUGTOOL", "USB"},
                                       {"AIRPRINT", "ENABLE"},
                                       {"DISABLEUSBPORT", "OFF"},
                                       {"MACHINETYPE", "PAAS"},
                                       {"1BEAMLDPOWER", "74"},
                                       {"2BEAMLDPOWER", "106"}}));
  });
  // Closing the sheet clears both the sheet handle and the page's atomic window handle.
  EXPECT_EQ(SheetWindowHandle, nullptr);
  EXPECT_EQ(SPMode1Window.load(), nullptr) << "the page's handle goes with the page";
  EXPECT_EQ(device->block(70)[16], 60);
  // The held brand ID, 255, fits in the single byte it is written back to.
  EXPECT_EQ(device->block(39)[36], 255);
  // The buffer starts at zero, so a copy that fills nothing cannot pass the check for 106.
  BYTE b72[kDeviceBlockSize] = {};
  CopyBlockSlot(72, b72);
  EXPECT_EQ(b72[19], 106) << "the record holds what was sent";
}

// Leaving a field pulls its value into range, and the spin arrows stop at either end. Horizontal
// tops out at 60, vertical bottoms out at -40 and moves by 1, and the first laser power bottoms
// out at 42.
TEST_P(SPMode1Page, FieldsAreHeldToTheirRangesWhenLeftAndByTheArrows) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND horizontal = Field(object, kPage, IDC_SP1_BP_HORIZ);
    Retype(horizontal, L"75");
    ASSERT_TRUE(ui::click(Field(object, kPage, IDC_SP1_DP_THIN)));
    EXPECT_EQ(Text(horizontal), L"60");
    // Focus returns to the corrected field rather than staying on the control that was clicked.
    EXPECT_EQ(GetFocus(), horizontal);
    ClickSpin(Field(object, kPage, IDC_SP1_BP_HORIZ_SPIN), true);
    EXPECT_EQ(Text(horizontal), L"60");
    HWND vertical = Field(object, kPage, IDC_SP1_DP_PLAIN);
    Retype(vertical, L"-40");
    ClickSpin(Field(object, kPage, IDC_SP1_DP_PLAIN_SPIN), false);
    EXPECT_EQ(Text(vertical), L"-40");
    ClickSpin(Field(object, kPage, IDC_SP1_DP_PLAIN_SPIN), true);
    EXPECT_EQ(Text(vertical), L"-39");
    HWND laser = Field(object, kPage, IDC_SP1_LD1);
    // Typing a lone backspace over the selected text leaves the field empty.
    Retype(laser, L"\b");
    ASSERT_TRUE(ui::click(vertical));
    EXPECT_EQ(Text(laser), L"42") << "an empty field takes the bottom of its range";
  });
}

// Item 3 is the bypass solenoid. While its unit runs, the list and On stay disabled. After the
// page is left and shown again, it reads its data again but still disables the list and keeps the
// selection, so Off reaches that unit and not the default Main Motor.
TEST_P(SPMode1Page, OffSwitchesOffTheUnitThatOnSwitchedOnAfterARevisit) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND list = Field(object, kPage, IDC_SP1_OUTPUT_ITEMS);
    HWND on = Field(object, kPage, IDC_SP1_OUTPUT_ON);
    ASSERT_TRUE(ui::userChoose(list, 3));
    auto boxes = Boxes([&] { ui::click(on); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Bypass solenoid output check completed.");
    EXPECT_EQ(boxes[0].caption, L"Information");
    // The completion notice has no icon, unlike the restart notice.
    EXPECT_EQ(boxes[0].icon(), 0u);
    EXPECT_EQ(device->unitsSwitchedOn(), std::vector<std::string>{"OUTPUTCHECKBPTRAY"});
    EXPECT_FALSE(IsWindowEnabled(list));
    EXPECT_FALSE(IsWindowEnabled(on));
    // Away and back: the page reads its data again; the unit still runs.
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::PaperInput));
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    EXPECT_FALSE(IsWindowEnabled(list));
    EXPECT_EQ(Selected(list), L"Bypass solenoid");
    boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP1_OUTPUT_OFF)); });
    EXPECT_TRUE(device->unitsSwitchedOn().empty());
    EXPECT_TRUE(IsWindowEnabled(list));
    EXPECT_TRUE(IsWindowEnabled(on));
  });
  EXPECT_EQ(Commands(), (Elements{{"OUTPUTCHECKBPTRAY", "ON"}, {"OUTPUTCHECKBPTRAY", "OFF"}}));
}

// With the device's service result held back, On is reported as a communication failure after the
// wait. The sheet stays open, no data read is left pending, On stays disabled, and the default
// Main Motor unit is still on at the device.
TEST_P(SPMode1Page, AnOutputCheckWithoutAnswerIsReportedAfterFifteenSeconds) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    devsim::Faults faults;
    faults.serviceResultsWithheld = true;
    device->setFaults(faults);
    const auto boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP1_OUTPUT_ON)); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Wrong communication with printer.");
    EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(IsWindowVisible(sheet));
    EXPECT_EQ(DataPending, 0);
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP1_OUTPUT_ON)));
    EXPECT_EQ(device->unitsSwitchedOn(), std::vector<std::string>{"OUTPUTCHECKMAINMOTOR"});
  });
}

// KeepDataBack holds the page's data reply. The tab is chosen through the tab control so the test
// does not wait for that data. Until it arrives, both output buttons stay disabled and nothing
// reaches the device.
TEST_P(SPMode1Page, TheOutputChecksWaitForThePagesData) {
  KeepDataBack();
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(kPage)));
    ASSERT_EQ(DataPending, 1);
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP1_OUTPUT_ON)));
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP1_OUTPUT_OFF)));
  });
  EXPECT_TRUE(device->commands().empty());
}

// Each test is named per link by LinkName.
INSTANTIATE_TEST_SUITE_P(Links, SPMode1Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace servicetest
