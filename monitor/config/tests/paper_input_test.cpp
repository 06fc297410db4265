// The Paper Input page against the simulated device, over the network and
// over USB: the lists by destination and second tray, the custom sizes in
// each unit and their ranges, the group's text and its round trip.
#include "config_fixture.h"

#include <algorithm>

namespace configtest {
namespace {

// Block the tray sizes and media types are read from. PrepareDevice writes them by index.
constexpr std::uint8_t kStatus = 127;

// Stores v low byte first: 210000 (0x33450) becomes 0x50, 0x34, 0x03, 0x00.
void PutDword(devsim::Block& b, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The SecondTray and Destination hooks feed the device profile, so the Japan subclass changes only
// those two values.
class PaperInputPage : public ConfigTest {
 protected:
  devsim::Profile DeviceProfile() const override {
    devsim::Profile profile;
    profile.secondTray = SecondTray();
    profile.brandCode = Destination();
    return profile;
  }
  virtual bool SecondTray() const { return true; }
  virtual std::uint8_t Destination() const { return 2; }
  void PrepareDevice(devsim::Device& dev) override {
    dev.editBlock(kStatus, [](devsim::Block& b) {
      // Both the trays' expected list selections and the size and type elements that Apply sends
      // follow from these bytes.
      b[45] = 255, b[49] = 1;  // Tray 1: custom size, plain paper
      b[46] = 9, b[50] = 2;    // Tray 2: A4, recycled
      b[44] = 1, b[48] = 12;   // Bypass: Letter, thick paper 1
    });
    dev.editBlock(2, [](devsim::Block& b) {
      b[5] = 3;                                          // default tray: Bypass
      b[6] = 1;                                          // bypass priority: any size or type
      // 5 leaves the size mismatch list with no selection. Nothing is sent for it, and the device
      // keeps the 5 after Apply.
      b[7] = 5;                                          // size mismatch out of range
      b[10] = 1;                                         // Tray 1 custom size in millimetres
      b[11] = 2;                                         // Bypass in inches
      // Millimetre sizes are stored in thousandths: 210000 shows as "210". Widths are at offsets
      // 16 and 24, lengths at 12 and 20.
      PutDword(b, 16, 210000), PutDword(b, 12, 297000);  // Tray 1: 210 x 297 mm
      // Inch sizes are stored in hundredths: 827 shows as "8.27". They have their own slots and
      // are not derived from the millimetre values.
      PutDword(b, 48, 827), PutDword(b, 44, 1169);       // ... and 8.27 x 11.69 in
      PutDword(b, 24, 100000), PutDword(b, 20, 150000);  // Bypass: 100 x 150 mm
      PutDword(b, 56, 400), PutDword(b, 52, 600);        // ... and 4.00 x 6.00 in
    });
  }
  static HWND Field(CCfgPrinterSheet& sheet, int id) { return Control(sheet, ConfigPageId::PaperInput, id); }
  // PLATFORM_WM_DUMP_ITEMS fills the vector with every entry of the list.
  static std::vector<std::wstring> Entries(CCfgPrinterSheet& sheet, int list) {
    std::vector<std::wstring> items;
    SendMessageW(Field(sheet, list), PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&items));
    return items;
  }
  // Matches substrings, so a name found anywhere inside an entry counts.
  static bool Holds(const std::vector<std::wstring>& items, const std::wstring& name) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::wstring& i) { return i.find(name) != std::wstring::npos; });
  }
  static std::wstring SelectedText(CCfgPrinterSheet& sheet, int list) {
    const int at = static_cast<int>(SendMessageW(Field(sheet, list), CB_GETCURSEL, 0, 0));
    // Returns "" when the list has no selection, which is how an out-of-range device value shows.
    if (at < 0) return L"";
    wchar_t text[128] = {};
    SendMessageW(Field(sheet, list), CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_P(PaperInputPage, ShowsTheTraysAndTheCustomSizeOfTheirUnit) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    // The sheet opens on Paper Input, so the test only waits for the pending data and does not
    // switch pages.
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));  // the sheet opens on Paper Input
    EXPECT_EQ(ActivePage, 1);
    EXPECT_EQ(SelectedText(object, IDC_PAPER_TRAY1_SIZE), L"Custom Paper Size");
    EXPECT_EQ(SelectedText(object, IDC_PAPER_TRAY2_TYPE), L"Recycled Paper");
    EXPECT_EQ(SelectedText(object, IDC_PAPER_BYPASS_TYPE), L"Thick Paper 1");
    EXPECT_EQ(SelectedText(object, IDC_PAPER_DEFAULT_TRAY), L"Bypass Tray");
    EXPECT_EQ(SelectedText(object, IDC_PAPER_SIZE_MISMATCH), L"");
    EXPECT_TRUE(IsWindowEnabled(Field(object, IDC_PAPER_TRAY1_WIDTH)));
    // The bypass tray is Letter, not custom, so its size fields are disabled. Tray 1 is custom and
    // its fields are enabled.
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_PAPER_BYPASS_WIDTH)));
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"210");
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH_LABEL)), L"Horizontal:100 - 216");
    EXPECT_EQ(Text(Field(object, IDC_PAPER_BYPASS_LENGTH)), L"6.00");
    EXPECT_EQ(Text(Field(object, IDC_PAPER_BYPASS_LENGTH_LABEL)), L"Vertical:5.51 - 14.02");
    // The custom size's data marked the page modified as it arrived.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    // A unit shows its own pair, nothing converted, and the range follows it.
    ui::userChoose(Field(object, IDC_PAPER_TRAY1_UNIT), 1);
    // Switching the unit shows the stored inch pair and the inch range, not a conversion of 210
    // mm.
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"8.27");
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH_LABEL)), L"Horizontal:3.94 - 8.50");
    ui::userChoose(Field(object, IDC_PAPER_TRAY1_UNIT), 0);
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"210");
  });
}

TEST_P(PaperInputPage, CustomFieldsAreHeldToTheirRangesWhenLeft) {
  RunSheet([&](HWND, CCfgPrinterSheet& object) {
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));
    HWND bypassSize = Field(object, IDC_PAPER_BYPASS_SIZE);
    // The last entry is Custom, which enables the bypass size fields for the inch cases.
    ui::userChoose(bypassSize, static_cast<int>(SendMessageW(bypassSize, CB_GETCOUNT, 0, 0)) - 1);  // Custom
    ASSERT_TRUE(IsWindowEnabled(Field(object, IDC_PAPER_BYPASS_WIDTH)));
    struct Case {
      int field;
      std::wstring typed, shown;
    };
    // Tray 1 in millimetres is held to 100..216 wide and up to 356 long, and an empty field
    // becomes the minimum. The bypass tray in inches is held to 3.54..8.50, shown with a leading
    // blank.
    const Case cases[] = {{IDC_PAPER_TRAY1_WIDTH, L"300", L"216"},  {IDC_PAPER_TRAY1_WIDTH, L"50", L"100"},
                          {IDC_PAPER_TRAY1_WIDTH, L"", L"100"},     {IDC_PAPER_TRAY1_LENGTH, L"400", L"356"},
                          {IDC_PAPER_BYPASS_WIDTH, L"9", L" 8.50"}, {IDC_PAPER_BYPASS_WIDTH, L"2", L" 3.54"}};
    for (const Case& c : cases) {
      Retype(Field(object, c.field), c.typed);
      // Clicking another control takes the focus from the field, which is when the range is
      // applied.
      ui::click(Field(object, IDC_PAPER_TRAY1_TYPE));
      EXPECT_EQ(Text(Field(object, c.field)), c.shown) << c.typed;
    }
    ui::userChoose(Field(object, IDC_PAPER_TRAY1_UNIT), 1);
    Retype(Field(object, IDC_PAPER_TRAY1_WIDTH), L"2");
    ui::click(Field(object, IDC_PAPER_TRAY1_TYPE));
    // In inches the minimum width is 3.94, so 2 is raised to it.
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"3.94");
    // Spins step within the range: a millimetre, or a hundredth of an inch.
    ClickSpin(Field(object, IDC_PAPER_TRAY1_WIDTH_SPIN), false);
    // A step down at the minimum stays at 3.94.
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"3.94");
    ClickSpin(Field(object, IDC_PAPER_TRAY1_WIDTH_SPIN), true);
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"3.95");
  });
}

TEST_P(PaperInputPage, ApplySendsTheGroupInTableOrderAndTheValuesRoundTrip) {
  RunSheet([&](HWND, CCfgPrinterSheet& object) {
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));
    Retype(Field(object, IDC_PAPER_TRAY1_WIDTH), L"216");
    // Confirmed with Enter, the length never left its field: held to its range all the same.
    Retype(Field(object, IDC_PAPER_TRAY1_LENGTH), L"500");
    ui::pressKey(VK_RETURN);
  });
  // The size mismatch the page could not show goes out with nothing.
  EXPECT_EQ(TakeApplied(), (Elements{{"INTRAY1SIZE", "CUSTOM"},
                                     {"MEDIATYPETRAY1", "PLAIN"},
                                     {"INTRAY2SIZE", "A4"},
                                     {"MEDIATYPETRAY2", "RECYCLED"},
                                     {"INTRAYMSIZE", "LETTER"},
                                     {"MEDIATYPEBP", "THICK"},
                                     {"TRAY1CUSTOMSIZEUNIT", "MM"},
                                     {"TRAY1CUSTOMWIDTHMM", "2160"},
                                     {"TRAY1CUSTOMLENGTHMM", "3560"},
                                     {"PRIORITYTRAY", "BYPASSTRAY"},
                                     {"BYPASSSETTING", "ANY"}}));
  BYTE block[kDeviceBlockSize] = {};
  CopyBlockSlot(2, block);
  // The record keeps thousandths of a millimetre: 216 mm is 216000, which fits in the low three
  // bytes of the dword at offset 16.
  EXPECT_EQ(block[16] | (block[17] << 8) | (block[18] << 16), 216000);
  EXPECT_EQ(block[7], 5);
  RunSheet([&](HWND, CCfgPrinterSheet& object) {
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_WIDTH)), L"216");
    EXPECT_EQ(Text(Field(object, IDC_PAPER_TRAY1_LENGTH)), L"356");
  });
}

INSTANTIATE_TEST_SUITE_P(Links, PaperInputPage, ::testing::Values(Link::Network, Link::Usb), LinkName);

class PaperInputInJapanWithoutTray2 : public PaperInputPage {
 protected:
  bool SecondTray() const override { return false; }
  std::uint8_t Destination() const override { return 0; }
};

TEST_P(PaperInputInJapanWithoutTray2, OffersTheRegionsSizesAndNoTray2) {
  RunSheet([&](HWND sheet, CCfgPrinterSheet& object) {
    ASSERT_TRUE(PumpUntil([] { return DataPending == 0; }));
    const auto bypass = Entries(object, IDC_PAPER_BYPASS_SIZE);
    EXPECT_TRUE(Holds(bypass, L"Postcard (100 x 148mm)"));
    EXPECT_FALSE(Holds(bypass, L"Com10 Envelope"));
    // Without a second tray its list is still filled with six entries but is disabled.
    EXPECT_EQ(Entries(object, IDC_PAPER_TRAY2_SIZE).size(), 6u);
    EXPECT_FALSE(IsWindowEnabled(Field(object, IDC_PAPER_TRAY2_SIZE)));
    const auto trays = Entries(object, IDC_PAPER_DEFAULT_TRAY);
    EXPECT_FALSE(Holds(trays, L"Tray 2"));
    // With Tray 2 gone from the list, index 1 is the bypass tray, which is sent as BYPASSTRAY.
    ui::userChoose(Field(object, IDC_PAPER_DEFAULT_TRAY), 1);
    ui::click(sheet, IDOK);
  });
  const Elements sent = TakeApplied();
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"PRIORITYTRAY", "BYPASSTRAY"}), sent.end());
  // The disabled Tray 2 size is still sent, with the device's A4.
  EXPECT_NE(std::find(sent.begin(), sent.end(), Element{"INTRAY2SIZE", "A4"}), sent.end());
}

INSTANTIATE_TEST_SUITE_P(Links, PaperInputInJapanWithoutTray2, ::testing::Values(Link::Network), LinkName);

}  // namespace
}  // namespace configtest
