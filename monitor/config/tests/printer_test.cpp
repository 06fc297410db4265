// The Printer page against the simulated device, over the network and over
// USB: the PCL values shown within their ranges, the point size's quarter
// grid, the spins and the fields' ranges, the nine options in table order
// and their round trip.
#include "config_fixture.h"

namespace configtest {
namespace {

class PrinterPage : public ConfigTest {
 protected:
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(10, [](devsim::Block& b) {
      b[5] = 7;                                     // orientation out of range: no selection
      b[6] = 3, b[7] = 0;                           // font number 3
      b[8] = 0, b[9] = 0, b[10] = 0, b[11] = 0;     // point size 0: shown as 4.00
      b[12] = 40, b[13] = 0, b[14] = 0, b[15] = 0;  // a symbol set the list does not offer
      b[16] = 0xE8, b[17] = 0x03;                   // pitch 10.00
      b[18] = 60;                                   // form lines
      b[19] = 0;                                    // Courier out of range: no selection
      b[20] = 1, b[21] = 0;
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::Printer, id); }
  static int Selection(CCfgPrinterSheet& sheet, int id) {
    return static_cast<int>(SendMessageW(Field(sheet, id), CB_GETCURSEL, 0, 0));
  }
};

TEST_P(PrinterPage, ShowsTheDevicesValuesWithinTheirRanges) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Printer));
    EXPECT_EQ(Selection(object, IDC_PRN_ORIENTATION), -1);
    EXPECT_EQ(Text(Field(object, IDC_PRN_FORM_LINES)), L"60");
    EXPECT_EQ(Text(Field(object, IDC_PRN_FONT_NUMBER)), L"3");
    EXPECT_EQ(Text(Field(object, IDC_PRN_POINT_SIZE)), L"4.00");
    EXPECT_EQ(Text(Field(object, IDC_PRN_PITCH)), L"10.00");
    EXPECT_EQ(Selection(object, IDC_PRN_SYMBOL_SET), -1);
    EXPECT_EQ(SendMessageW(Field(object, IDC_PRN_SYMBOL_SET), CB_GETCOUNT, 0, 0), 39);
    EXPECT_EQ(Selection(object, IDC_PRN_COURIER), -1);
    EXPECT_EQ(Selection(object, IDC_PRN_WIDE_A4), 1);
    // The point size of 0 shows as 4.00: the page differs from the device.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(PrinterPage, APointSizeOffTheQuarterGridIsRefused) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Printer));
    for (const std::wstring bad : {L"12.3", L"12.10", L"4.01", L"999.7"}) {
      Retype(Field(object, IDC_PRN_POINT_SIZE), bad);
      const auto boxes = CollectMessages([&] { ui::click(sheet, IDOK); });
      ASSERT_EQ(boxes.size(), 1u) << bad << " shown " << Text(Field(object, IDC_PRN_POINT_SIZE));
      EXPECT_EQ(boxes[0].text, L"Point Size input value has to be by 0.25.");
      EXPECT_EQ(boxes[0].caption, L"Information");
      EXPECT_EQ(boxes[0].icon(), static_cast<UINT>(MB_ICONHAND));
      EXPECT_EQ(GetFocus(), Field(object, IDC_PRN_POINT_SIZE)) << bad;
    }
    EXPECT_EQ(TextsTaken(), 0u);
  });
}

TEST_P(PrinterPage, ApplySendsTheNineInTableOrderAndTheValuesRoundTrip) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Printer));
    Retype(Field(object, IDC_PRN_POINT_SIZE), L"12.25");
    ui::userChoose(Field(object, IDC_PRN_ORIENTATION), 1);
    ui::userChoose(Field(object, IDC_PRN_COURIER), 1);
    Retype(Field(object, IDC_PRN_PITCH), L"0.44");
    // Confirmed with Enter, the form lines never left their field: held to 128 all the same.
    Retype(Field(object, IDC_PRN_FORM_LINES), L"200");
    ui::pressKey(VK_RETURN);
  });
  // The symbol set the page could not show is not sent.
  EXPECT_EQ(TakeApplied(), (Elements{{"ORIENTATION", "LANDSCAPE"},
                                     {"FORMLINES", "128"},
                                     {"FONTNUMBER", "3"},
                                     {"PTSIZE", "12.25"},
                                     {"PITCH", " 0.44"},
                                     {"COURIER", "DARK"},
                                     {"WIDEA4", "ON"},
                                     {"CRTOLF", "OFF"}}));
  BYTE block[kDeviceBlockSize] = {};
  CopyBlockSlot(10, block);
  EXPECT_EQ(block[8], 49);
  EXPECT_EQ(block[12], 40);
  EXPECT_EQ(device->block(10)[8], 49);
  EXPECT_EQ(device->block(10)[18], 128);
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Printer));
    EXPECT_EQ(Text(Field(object, IDC_PRN_POINT_SIZE)), L"12.25");
    EXPECT_EQ(Text(Field(object, IDC_PRN_PITCH)), L"0.44");
    EXPECT_EQ(Selection(object, IDC_PRN_COURIER), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // 12.3 is the device's 49 quarter points as well.
    Retype(Field(object, IDC_PRN_POINT_SIZE), L"12.3");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // A list changed and changed back leaves the page unmodified.
    ui::userChoose(Field(object, IDC_PRN_WIDE_A4), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    ui::userChoose(Field(object, IDC_PRN_WIDE_A4), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
}

TEST_P(PrinterPage, FieldsAreHeldToTheirRangesWhenLeftAndByTheSpins) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(ShowPage(sheet, object, ConfigPageId::Printer));
    struct Case {
      int field;
      std::wstring typed, shown;
      bool focusKept;
    };
    const Case cases[] = {{IDC_PRN_FORM_LINES, L"200", L"128", true}, {IDC_PRN_FORM_LINES, L"2", L"5", true},
                          {IDC_PRN_FORM_LINES, L"07", L"7", false},   {IDC_PRN_FONT_NUMBER, L"95", L"89", true},
                          {IDC_PRN_POINT_SIZE, L"2", L"4.00", true},  {IDC_PRN_POINT_SIZE, L"12.1", L"12.1", false},
                          {IDC_PRN_PITCH, L"0.1", L"0.44", true},     {IDC_PRN_PITCH, L"9", L"9.00", false}};
    for (const Case& c : cases) {
      Retype(Field(object, c.field), c.typed);
      ui::click(Field(object, IDC_PRN_ORIENTATION));
      EXPECT_EQ(Text(Field(object, c.field)), c.shown) << c.typed;
      EXPECT_EQ(GetFocus() == Field(object, c.field), c.focusKept) << c.typed;
    }
    // The point size keeps its offset from the quarter grid under the spin.
    Retype(Field(object, IDC_PRN_POINT_SIZE), L"12.10");
    ClickSpin(Field(object, IDC_PRN_POINT_SIZE_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_PRN_POINT_SIZE)), L"12.35");
    Retype(Field(object, IDC_PRN_FORM_LINES), L"128");
    ClickSpin(Field(object, IDC_PRN_FORM_LINES_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_PRN_FORM_LINES)), L"128");
    Retype(Field(object, IDC_PRN_PITCH), L"0.45");
    ClickSpin(Field(object, IDC_PRN_PITCH_SPIN), false);
    ClickSpin(Field(object, IDC_PRN_PITCH_SPIN), false);
    EXPECT_EQ(Text(Field(object, IDC_PRN_PITCH)), L"0.44");
  });
}

INSTANTIATE_TEST_SUITE_P(Links, PrinterPage, ::testing::Values(Link::Network, Link::Usb), LinkName);

}  // namespace
}  // namespace configtest
