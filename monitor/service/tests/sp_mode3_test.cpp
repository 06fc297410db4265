// SP Mode 3 against the simulated device, over the network and over USB:
// values, replacements and what the page cannot show (an unknown
// destination, an unsupported sleep mode), the charge bias check, Apply's
// group and write-back, and the one-shot buttons.
#include "service_fixture.h"

#include <devsim/block.h>

namespace servicetest {
namespace {

constexpr auto kPage = ConfigPageId::SPMode3;

class SPMode3Page : public ServiceTest {
 protected:
  // Brand code 7 names no destination the page lists, so the destination combo selects nothing.
  // Apply then sends no region, and the code stays 7 in the device's status byte.
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.brandCode = 7;  // a destination the page does not know
    profile.serialNumber = "AB1234567890";
    return profile;
  }
  // Out-of-range values are shown as replacements: scan magnification -9 as 0, transfer bias 7 as
  // 0, sheets 40 as 200, and curl 3 as 0. Block 72 bytes 20–23, set to 17, become the first
  // dot-coverage line.
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(70, [](devsim::Block& b) {
      b[34] = 0xF7;  // scan magnification -9: out of range
      b[37] = 7;     // transfer bias: out of range
      b[35] = 40;    // printable sheets: below its range
    });
    dev.editBlock(39, [](devsim::Block& b) { b[54] = 'Z'; });  // the serial's field is full
    dev.editBlock(72, [](devsim::Block& b) {
      b[11] = 3;  // curl control: out of range
      devsim::putNumber(b, 20, 4, 17);
    });
    dev.editBlock(71, [](devsim::Block& b) { b[8] = 5; });  // an EM life setting the page does not know
    // A zero here makes the sleep combo show "Unsupported" and disables it along with its label.
    dev.editBlock(1, [](devsim::Block& b) { b[8] = 0; });   // no sleep modes
    dev.editBlock(kStatusBlock, [](devsim::Block& b) { b[51] = 2; });
  }
};

// Whatever the page cannot show, it leaves unselected: the unknown destination and EM life have no
// selection. The motor time is shown but cannot be edited.
TEST_P(SPMode3Page, ShowsTheDeviceValuesAndNoSelectionForWhatItCannotShow) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    const std::pair<int, std::wstring> shown[] = {{IDC_SP3_CHARGE_BIAS, L"1200"},  {IDC_SP3_SCAN_MAGNIFICATION, L"0"},
                                                  {IDC_SP3_TRANSFER_BIAS, L"0"},   {IDC_SP3_PRINTABLE_SHEETS, L"200"},
                                                  {IDC_SP3_CURL_MODE, L"0"},       {IDC_SP3_SERIAL, L"AB1234567890"},
                                                  {IDC_SP3_MOTOR_TIME, L"123456"}, {IDC_SP3_DEVELOPMENT_BIAS, L"250"}};
    for (const auto& [id, text] : shown) EXPECT_EQ(Text(Field(object, kPage, id)), text) << id;
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP3_MOTOR_TIME)));
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP3_DESTINATION)), L"");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP3_EM_LIFE)), L"");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP3_PDL_MENU)), L"On");
    EXPECT_EQ(Selected(Field(object, kPage, IDC_SP3_SLEEP_MODE)), L"Unsupported");
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP3_SLEEP_MODE)));
    EXPECT_FALSE(IsWindowEnabled(Field(object, kPage, IDC_SP3_SLEEP_LABEL)));
    const auto counters = Lines(Field(object, kPage, IDC_SP3_COUNTERS));
    ASSERT_EQ(counters.size(), 11u);
    EXPECT_EQ(counters[0], L"Transfer Roller: time       5400");
    EXPECT_EQ(counters[6], L"Remaining Level of Paper Feed Roller:90");
    EXPECT_EQ(counters[8], L"Total Engine Counter       8800");
    const auto coverage = Lines(Field(object, kPage, IDC_SP3_DOT_COVERAGE));
    ASSERT_EQ(coverage.size(), 7u);
    // The literal is split so that "2" is not taken into the \xFF5E hex escape, which is a
    // full-width tilde.
    EXPECT_EQ(coverage[0],
              L"(0%\xFF5E"
              L"2%):         17");
  });
}

// 1210 is not a multiple of 25, so Apply refuses it and focuses the field. The arrow steps by 25
// and keeps the 10 offset, 1210 to 1235, and it stays at 1300, the top. Printable sheets 251 goes
// out as 250. The group has thirteen elements, with no destination, EM life or sleep mode.
TEST_P(SPMode3Page, ApplyRefusesAChargeBiasOffItsStepsAndNeverSendsWhatThePageCouldNotRead) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    HWND charge = Field(object, kPage, IDC_SP3_CHARGE_BIAS);
    Retype(charge, L"1210");
    auto boxes = Boxes([&] { ui::click(sheet, ID_APPLY_NOW); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Please enter a number which can be divided by 25 exactly for Charge Bias.");
    EXPECT_EQ(boxes[0].icon(), 0u);
    EXPECT_EQ(GetFocus(), charge);
    ClickSpin(Field(object, kPage, IDC_SP3_CHARGE_BIAS_SPIN), true);
    EXPECT_EQ(Text(charge), L"1235") << "the step keeps the offset";
    Retype(charge, L"1300");
    ClickSpin(Field(object, kPage, IDC_SP3_CHARGE_BIAS_SPIN), true);
    EXPECT_EQ(Text(charge), L"1300");
    Retype(Field(object, kPage, IDC_SP3_PRINTABLE_SHEETS), L"251");
    boxes = Boxes([&] { ui::click(sheet, IDOK); });
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
    EXPECT_EQ(TakeApplied(), (Elements{{"MODULEID", "0"},
                                       {"SERIALNO", "AB1234567890"},
                                       {"SETTINGCHARGEBIAS", "1300"},
                                       {"ADJUSTSCANMAGNIFICATION", "0"},
                                       {"SETTINGDEVELOPMENTBIAS", "250"},
                                       {"SETTINGPRINRABLEDOT", "100"},
                                       {"SETTINGPRINRABLESHEET", "250"},
                                       {"CURLCONTROLMODE", "0"},
                                       {"ADJUSTCHARGEBIAS", "0"},
                                       {"PDLMENU", "ON"},
                                       {"SETTINGTRANSFERROLLERBIAS", "0"},
                                       {"INRUSHCONTROL", "OFF"},
                                       {"FLICKERCONTROL", "OFF"}}));
  });
  // No region, EM life or sleep mode was sent: the device keeps its own.
  EXPECT_EQ((device->block(kStatusBlock)[kStatusBrandByte] >> 3) & 7, 7);
  EXPECT_EQ(device->block(71)[8], 5);
  EXPECT_EQ(device->block(1)[8], 0);
  EXPECT_EQ(device->block(kStatusBlock)[51], 1);
  // Charge bias is written back as a 2-byte number at offset 52 of block 70.
  EXPECT_EQ(devsim::getNumber(device->block(70), 52, 2), 1300u);
  EXPECT_EQ(device->block(70)[35], 250);
}

// The four clearing buttons show no box. Clear engine memory shows the restart notice and keeps
// the sheet open. Factory default asks first: the second Boxes call answers No, and the third
// answers Yes and expects two boxes. After Yes the sheet closes, and RunSheet ends with IDCANCEL.
TEST_P(SPMode3Page, TheClearingButtonsReachTheDeviceAndFactoryDefaultsAskFirst) {
  const INT_PTR ending = RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, kPage));
    for (int button :
         {IDC_SP3_CLEAR_TRANSFER, IDC_SP3_CLEAR_FEED_ROLLER, IDC_SP3_CLEAR_FUSING, IDC_SP3_RESET_FUSING_SC})
      ASSERT_TRUE(ui::click(Field(object, kPage, button)));
    auto boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP3_CLEAR_ENGINE)); });
    EXPECT_EQ(boxes[0].text, L"The settings will become effective after restart of the printer.");
    EXPECT_TRUE(IsWindowVisible(sheet));
    boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP3_FACTORY_DEFAULT)); }, 1, IDNO);
    EXPECT_EQ(boxes[0].text, L"Are you sure you want to reset the setting?");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
    // The wait confirms that the device has taken the five commands so far, so the count of 5
    // proves that No sent nothing.
    ASSERT_TRUE(device->waitForTexts(5, 20000));
    EXPECT_EQ(device->commands().size(), 5u) << "No sends nothing";
    boxes = Boxes([&] { ui::click(Field(object, kPage, IDC_SP3_FACTORY_DEFAULT)); }, 2, IDYES);
    EXPECT_EQ(boxes[1].text, L"The settings will become effective after restart of the printer.");
    EXPECT_EQ(SheetWindowHandle, nullptr) << "the sheet is told to close";
  });
  EXPECT_EQ(ending, IDCANCEL);
  ASSERT_TRUE(device->waitForTexts(6, 20000));
  EXPECT_EQ(Commands(), (Elements{{"CLEARTRANSFER", "ON"},
                                  {"CLEARPAPERCOUNTER", "ON"},
                                  {"CLEARFUSINGUINT", "ON"},
                                  {"FUSINGSCRESET", "ON"},
                                  {"CLEARENGINEMEMORY", "ON"},
                                  {"SPINITIALIZE", "ON"}}));
  const devsim::Block b71 = device->block(71);
  // After the clearing commands, the 4-byte counters at these offsets of block 71 read zero.
  for (int at : {32, 36, 40, 56, 60}) EXPECT_EQ(devsim::getNumber(b71, at, 4), 0u) << at;
  EXPECT_EQ(SPMode3Window.load(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Links, SPMode3Page, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace servicetest
