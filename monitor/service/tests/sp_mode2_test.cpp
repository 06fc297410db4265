// SP Mode 2 against the simulated device, over the network and over USB:
// buckle amounts and temperatures with their replacements, the checks for
// steps of 5, Apply's group and write-back, the change watch and the test
// pattern.
#include "service_fixture.h"

#include <devsim/block.h>

namespace servicetest {
namespace {

constexpr auto kPage = ConfigPageId::SPMode2;

class SPMode2Page : public ServiceTest {
 protected:
  // Buckle bytes are signed. -9 is out of range and gets a different replacement per field: tray 1
  // thin shows -2 and tray 2 plain shows 0. Out-of-range temperatures are replaced too: 149
  // becomes 170 and 200 becomes 155.
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(70, [](devsim::Block& b) {
      b[22] = 0xF8;  // tray 1 plain: -8
      b[23] = 0x08;  // tray 1 thick: 8
      b[24] = 0xF7;  // tray 1 thin: -9, out of range
      b[25] = 0xF7;  // tray 2 plain: -9, out of range
      b[29] = 149;   // plain paper temperature: below its range
      b[31] = 200;   // thin paper: above its range
    });
    // Low power 140 is shown as 100.
    dev.editBlock(72, [](devsim::Block& b) { b[10] = 140; });  // low power: above its range
    // Jam counters are 4-byte numbers: total 31, tray 2 0xFFFFFFFE shown as -2, and outer 4.
    dev.editBlock(39, [](devsim::Block& b) {
      devsim::putNumber(b, 24, 4, 31);
      devsim::putNumber(b, 60, 4, 0xFFFFFFFE);  // tray 2: -2
      devsim::putNumber(b, 20, 4, 4);
    });
    dev.editBlock(kStatusBlock, [](devsim::Block& b) { b[54] = 5; });  // a refill mode the page does not know
  }
};

// The temperatures for postcard and special, which are not seeded, still show 185 and 175. The
// refill combo selects nothing for the unknown mode 5.
TEST_P(SPMode2Page, ShowsTheDeviceValuesAndReplacementsWithinTheirRanges) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    const std::pair<int, std::wstring> shown[] = {
        {IDC_SP2_T1_PLAIN, L"-8"},        {IDC_SP2_T1_THICK, L"8"},        {IDC_SP2_T1_THIN, L"-2"},
        {IDC_SP2_T2_PLAIN, L"0"},         {IDC_SP2_TEMP_PLAIN, L"170"},    {IDC_SP2_TEMP_THIN, L"155"},
        {IDC_SP2_TEMP_LOW_POWER, L"100"}, {IDC_SP2_TEMP_POSTCARD, L"185"}, {IDC_SP2_TEMP_SPECIAL, L"175"}};
    for (const auto& [id, text] : shown) EXPECT_EQ(Text(Field(object, kPage, id)), text) << id;
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP2_REFILL_MODE)), L"");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP2_SC559)), L"Off");
    // There are exactly seven counter lines, and the spacing between label and number is not the
    // same on every line.
    const auto jams = Lines(Field(object, kPage, IDC_SP2_JAM_COUNTERS));
    ASSERT_EQ(jams.size(), 7u);
    EXPECT_EQ(jams[0], L"Total Jam   31");
    EXPECT_EQ(jams[2], L"Tray 2 Jam   -2");
    EXPECT_EQ(jams[6], L"Outer Jam  4");
  });
}

// Standby 163 goes out unchanged, so the steps-of-5 check does not reach it, while special 250 is
// held to 200. The replacements are written back. The refill byte stays 5 even though
// SETTINGHANDINGMODE OFF is in the group.
TEST_P(SPMode2Page, ApplySendsWhatThePageShowsAndLeavesAnUnknownRefillModeAlone) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    Retype(Field(object, kPage, IDC_SP2_TEMP_STANDBY), L"163");
    Retype(Field(object, kPage, IDC_SP2_TEMP_SPECIAL), L"250");
    const auto boxes = Boxes([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
    EXPECT_EQ(TakeApplied(), (Elements{{"BUCKLEAMOUNTTRAY1PLAIN", "-8"},     {"BUCKLEAMOUNTTRAY1THICK", "8"},
                                       {"BUCKLEAMOUNTTRAY1THIN", "-2"},      {"BUCKLEAMOUNTTRAY2PLAIN", "0"},
                                       {"BUCKLEAMOUNTTRAY2THIN", "0"},       {"BUCKLEAMOUNTTRAY2THICK", "0"},
                                       {"BUCKLEAMOUNTBPTRAYPLAIN", "0"},     {"BUCKLEAMOUNTBPTRAYTHICK", "0"},
                                       {"BUCKLEAMOUNTBPTRAYTHIN", "0"},      {"BUCKLEAMOUNTDPTRAYPLAIN", "0"},
                                       {"BUCKLEAMOUNTDPTRAYTHICK", "0"},     {"BUCKLEAMOUNTDPTRAYTHIN", "0"},
                                       {"FUSINGTEMPERATUREPLAIN", "170"},    {"FUSINGTEMPERATURETHICK", "185"},
                                       {"FUSINGTEMPERATURETHICK2", "185"},   {"FUSINGTEMPERATURERECYCLED", "160"},
                                       {"FUSINGTEMPERATURESTANDBY", "163"},  {"FUSINGTEMPERATURELOWPOWER", "100"},
                                       {"FUSINGTEMPERATURETHIN", "155"},     {"FUSINGTEMPERATUREENVELOPE", "190"},
                                       {"FUSINGTEMPERATUREPOSTCARD", "185"}, {"FUSINGTEMPERATURESPECIAL", "200"},
                                       {"SETTINGSC559DETECTION", "OFF"},     {"SETTINGHANDINGMODE", "OFF"}}));
  });
  // 0xFE is the -2 replacement for tray 1 thin, written as a signed byte.
  EXPECT_EQ(device->block(70)[24], 0xFE);
  EXPECT_EQ(device->block(70)[31], 155);
  EXPECT_EQ(device->block(kStatusBlock)[54], 5) << "the refill mode is not overwritten";
  BYTE status[kDeviceBlockSize] = {};
  CopyBlockSlot(kStatusBlock, status);
  // Checks the program's own copy of the status block, not the device.
  EXPECT_NE(status[54], 0xFF);
}

// The arrow moves plain paper from 170 to 171, which Apply refuses. The refusal focuses that field
// and disables Apply until the next edit. With postcard 173 and thin 172 both off their steps, OK
// names thin, so thin is checked before postcard. Nothing is sent.
TEST_P(SPMode2Page, ATemperatureOffTheStepsOfFiveIsRefusedFirstInCheckingOrder) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND plain = Field(object, kPage, IDC_SP2_TEMP_PLAIN);
    ClickSpin(Field(object, kPage, IDC_SP2_TEMP_PLAIN_SPIN), true);
    EXPECT_EQ(Text(plain), L"171");
    auto boxes = Boxes([&] { ui::click(sheet, ID_APPLY_NOW); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Please enter a number which can be divided by 5 exactly for Plain Paper Temperature!");
    EXPECT_EQ(boxes[0].caption, L"Information");
    EXPECT_EQ(boxes[0].icon(), 0u);
    EXPECT_EQ(GetFocus(), plain);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    Retype(plain, L"170");
    Retype(Field(object, kPage, IDC_SP2_TEMP_POSTCARD), L"173");
    Retype(Field(object, kPage, IDC_SP2_TEMP_THIN), L"172");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW))) << "watched again after the refusal";
    boxes = Boxes([&] { ui::click(sheet, IDOK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Please enter a number which can be divided by 5 exactly for Thin Paper Temperature!");
    EXPECT_TRUE(IsWindowVisible(sheet));
  });
  EXPECT_EQ(device->textsTaken(), 0u);
}

// With the page's data still held back, the test-pattern button already reaches the device. It is
// the only command taken.
TEST_P(SPMode2Page, TheTestPatternGoesOutBeforeTheData) {
  KeepDataBack();
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ui::userChoose(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), object.GetPageIndex(object.Page(kPage)));
    ASSERT_EQ(DataPending, 1);
    ASSERT_TRUE(ui::click(Field(object, kPage, IDC_SP2_TEST_PATTERN)));
    ASSERT_TRUE(device->waitForTexts(1, 600000));
  });
  EXPECT_EQ(Commands(), (Elements{{"TESTPAGE", "TESTPATTERN"}}));
}

// A device whose values all lie in their ranges.
class SPMode2InRange : public ServiceTest {};

// No PrepareDevice override, so the device's values all lie in range and Apply starts disabled.
// Apply depends on comparing each field with what was read: typing 3 enables it and typing 0 again
// disables it.
TEST_P(SPMode2InRange, AChangeUndoneClearsTheModifiedMark) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    EXPECT_FALSE(IsWindowEnabled(apply));
    HWND thick = Field(object, kPage, IDC_SP2_T2_THICK);
    Retype(thick, L"3");
    EXPECT_TRUE(IsWindowEnabled(apply));
    Retype(thick, L"0");
    EXPECT_FALSE(IsWindowEnabled(apply));
    HWND refill = Field(object, kPage, IDC_SP2_REFILL_MODE);
    // Chooses whichever of the first two items is not already shown, so the choice is always a
    // change.
    const auto shown = SendMessageW(refill, CB_GETCURSEL, 0, 0);
    ASSERT_GE(shown, 0);
    ASSERT_TRUE(ui::userChoose(refill, shown == 0 ? 1 : 0));
    EXPECT_TRUE(IsWindowEnabled(apply));
  });
}

INSTANTIATE_TEST_SUITE_P(Links, SPMode2Page, ::testing::Values(Link::Network, Link::Usb), LinkName);
// Both fixtures run over both links.
INSTANTIATE_TEST_SUITE_P(Links, SPMode2InRange, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace servicetest
