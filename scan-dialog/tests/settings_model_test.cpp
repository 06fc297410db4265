// The scan settings model: rounding, the area rules, the configuration store
// and its file format, with the checks on what the file holds.
#include "ScanSettings.h"
#include "SettingItems.h"

#include "scoped_machine.h"

#include <platform/files.h>
#include <win/files.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace mirvo {
namespace {

// RoundToDigits rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The 2.675 case
// matters: as a double, 2.675 is just under 2.675, so 2.675 × 100 is 267.49999... The expected
// 2.68 requires that this representation error does not decide the half.
TEST(Rounding, PixelAndDisplayRounding) {
  struct Case {
    double x;
    int digits;
    double expected;
  } cases[] = {{2.675, 2, 2.68}, {2480.31, 0, 2480},  {3507.9, 0, 3508}, {2.5, 0, 3},
               {-2.5, 0, -3},    {21.00072, 2, 21.0}, {0.0, 2, 0.0},     {-0.000001, 2, 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToDigits(c.x, c.digits), c.expected) << c.x;
  // A tiny negative value must round to plain zero, not negative zero, so it never shows as
  // "-0.00". FormatLength on the next line checks the same in text.
  EXPECT_FALSE(std::signbit(RoundToDigits(-0.000001, 2)));
  EXPECT_EQ(FormatLength(-0.001), L"0.00");
  EXPECT_EQ(FormatLength(8.2677), L"8.27");
  // PixelRound saturates: 1e300 is far beyond the int range and must come back as INT32_MAX.
  EXPECT_EQ(PixelRound(1e300), INT32_MAX);
}

TEST(AreaRules, PaperResolutionTypedAndDragged) {
  CPaperSizeList papers;
  papers.Build();
  tagScanSettings s{};
  s.nResolution = 100;
  s.nPaperSource = kAdf;
  // Paper 6 (A4, by its name in the Tables test) on the feeder at 100 dpi: the 0.11615 in margin
  // gives 11.6 px, rounded to 12, and the 8.2677 in width gives 826.77, rounded to 827.
  ApplyPaperSize(s, *papers.Find(6), kAdf);
  EXPECT_NEAR(s.dLeftInch, 0.11615, 1e-9);
  EXPECT_NEAR(s.dLeftCm, 0.295021, 1e-6);
  EXPECT_EQ(s.nLeftPixel, 12);
  EXPECT_EQ(s.nWidthPixel, 827);
  // A new resolution keeps the inch values and recomputes pixels from them: 8.2677 × 600 =
  // 4960.62, rounded to 4961. The cm width, 8.2677 × 2.54 = 20.999958, is left unrounded.
  ApplyResolution(s, 600);
  EXPECT_NEAR(s.dLeftInch, 0.11615, 1e-9);
  EXPECT_DOUBLE_EQ(s.dWidthCm, 20.999958);
  EXPECT_EQ(s.nWidthPixel, 4961);
  ApplyResolution(s, 200);
  // Paper 12 on the feeder at 200 dpi: 1700 by 2800 pixels is 8.5 by 14 inches, with no left
  // margin.
  ApplyPaperSize(s, *papers.Find(12), kAdf);
  EXPECT_EQ(s.nLeftPixel, 0);
  EXPECT_EQ(s.nWidthPixel, 1700);
  EXPECT_EQ(s.nHeightPixel, 2800);

  // Typed in each unit.
  const double inches = 2.0, cm = 5.08, pixels = 300;
  s.nResolution = 150;
  // At 150 dpi, 2 in is 2 × 2.54 = 5.08 cm and 2 × 150 = 300 px. A null pointer leaves that
  // dimension as it was.
  SetAreaSize(s, &inches, nullptr, kInch);
  EXPECT_DOUBLE_EQ(s.dWidthCm, 5.08);
  EXPECT_EQ(s.nWidthPixel, 300);
  SetAreaSize(s, nullptr, &cm, kCm);
  EXPECT_DOUBLE_EQ(s.dHeightInch, 2.0);
  // Pixel sizes give inches through the resolution: 300 / 150 = 2.0.
  SetAreaSize(s, &pixels, &pixels, kPixel);
  EXPECT_DOUBLE_EQ(s.dWidthInch, 2.0);
  EXPECT_EQ(s.nHeightPixel, 300);
  // An unknown unit changes nothing, so the width stays at the 2.0 in set from pixels.
  SetAreaSize(s, &inches, nullptr, 7);  // no such unit
  EXPECT_DOUBLE_EQ(s.dWidthInch, 2.0);

  // A drag over the whole preview is the whole page, exactly.
  s.nPaperSource = kGlass;
  // 501 / 59 is about 8.49 in and 689 / 59 about 11.68 in, yet 8.5 and 11.693 are expected. A
  // selection covering the whole preview must therefore take the page's exact size rather than
  // dividing preview pixels by 59.
  ApplySelection(s, {501, 689, 0, 0}, 2, {501, 689}, 59);
  EXPECT_DOUBLE_EQ(s.dWidthInch, 8.5);
  EXPECT_DOUBLE_EQ(s.dHeightInch, 11.693);
  EXPECT_EQ(s.nLeftPixel, 0);
  // At 59 preview pixels per inch, 59 and 118 become 1 and 2 inches, while the width stays 8.5.
  ApplySelection(s, {59, 118, 177, 236}, 3, {501, 689}, 59);
  EXPECT_DOUBLE_EQ(s.dLeftInch, 1.0);
  EXPECT_DOUBLE_EQ(s.dTopInch, 2.0);
  EXPECT_DOUBLE_EQ(s.dWidthInch, 8.5);
}

TEST(Tables, ResolutionsAndSizesBySource) {
  CResolutionList resolutions;
  resolutions.Build();
  EXPECT_EQ(resolutions.GetResolution(kGlass, 2), 300);
  // An index past the feeder's resolutions gives -1 rather than a resolution.
  EXPECT_EQ(resolutions.GetResolution(kAdf, 4), -1);
  EXPECT_EQ(resolutions.FindIndex(kAdf, 600), 3);
  EXPECT_EQ(resolutions.FindIndex(kAdf, 38), 5);
  CPaperSizeList papers;
  papers.Build();
  ASSERT_EQ(papers.rows().size(), 13u);
  EXPECT_EQ(papers.Find(6)->name, L"A4 (8.27\" x 11.69\")");
  // An unknown paper id gives a null pointer, so dereferencing Find directly, as the area test
  // does, needs a known id.
  EXPECT_EQ(papers.Find(99), nullptr);
}

// Each test gets a fresh item list and a profile file on the machine that ScopedMachine sets up.
class ItemStore : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    ini = L"C:\\mirvo-ui.ini";
    // The file starts with only the UTF-16 little-endian byte-order mark, so the wide profile
    // functions write into a Unicode file.
    std::ofstream(platform::hostPath(ini), std::ios::binary).write("\xFF\xFE", 2);
  }
  void Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), ini.c_str());
  }
  std::wstring Read(const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = {};
    // A missing key reads back as the empty string, which the tests use to show that a key was not
    // written.
    GetPrivateProfileStringW(section, key, L"", value, 1024, ini.c_str());
    return value;
  }
  static tagSettingItem UserItem(const char16_t* name) {
    tagSettingItem item{};
    // Copies the characters, two bytes each, without a terminator. The zero-initialised item
    // supplies the terminator as long as the name is shorter than the field.
    std::memcpy(item.szName, name, std::char_traits<char16_t>::length(name) * 2);
    // The sizes agree across units at 300 dpi: 8.5 in is 21.59 cm and 2550 px, and 11 in is 27.94
    // cm and 3300 px.
    item.nResolution = 300, item.nPaperSize = 4, item.nUnit = kPixel;
    item.dWidthInch = 8.5, item.dHeightInch = 11, item.dWidthCm = 21.59, item.dHeightCm = 27.94;
    item.nWidthPixel = 2550, item.nHeightPixel = 3300, item.bCustom = 1, item.bDeletable = 1;
    return item;
  }
  std::wstring ini;
  CSettingItemList list;
};

// Locale 0 gives six glass entries and four feeder entries, the sixth glass entry being Custom.
TEST_F(ItemStore, BuiltInsByLocale) {
  list.AddDefaultItems(0);
  ASSERT_EQ(list.Items(kGlass).size(), 6u);
  ASSERT_EQ(list.Items(kAdf).size(), 4u);
  EXPECT_EQ(list.GetItemName(kGlass, 5), L"Custom...");
  const tagSettingItem& ocr = list.Items(kGlass)[0];
  EXPECT_EQ(ocr.nWidthPixel, 2550);
  EXPECT_EQ(ocr.nHeightPixel, 3300);
  EXPECT_DOUBLE_EQ(ocr.dHeightCm, 27.94);
  list.AddDefaultItems(1);
  const tagSettingItem& better = list.Items(kAdf)[1];
  EXPECT_EQ(better.nLeftPixel, 35);
  EXPECT_EQ(better.nWidthPixel, 2480);
  EXPECT_DOUBLE_EQ(better.dLeftCm, 0.3);
  EXPECT_EQ(better.nUnit, kCm);
  // The glass Custom entry's file text begins with its number and name.
  EXPECT_EQ(EncodeItem(list.Items(kGlass)[5]).substr(0, 16), L"8d27000043007500");
}

// An encoded item is exactly 768 hex digits. One digit fewer, one more, or a non-hex character
// rejects the whole entry, while upper-case digits are accepted.
TEST_F(ItemStore, DecodingSkipsMalformedAndUnusableEntries) {
  const std::wstring good = EncodeItem(UserItem(u"Mine"));
  EXPECT_EQ(good.substr(560, 8), L"02000000");
  ASSERT_TRUE(DecodeItem(good));
  std::wstring upper = good;
  for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  EXPECT_TRUE(DecodeItem(upper));
  EXPECT_FALSE(DecodeItem(good.substr(0, 767)));
  EXPECT_FALSE(DecodeItem(good + L"0"));
  std::wstring g = good;
  g[100] = L'g';
  EXPECT_FALSE(DecodeItem(g));

  // spoil encodes a valid item with one field changed and reports whether the decoder still
  // accepts it.
  auto spoil = [](auto change) {
    tagSettingItem item = UserItem(u"Mine");
    change(item);
    return DecodeItem(EncodeItem(item)).has_value();
  };
  // Out-of-range codes, a NaN or huge length, a negative pixel count and an '=' in the name each
  // make the entry unusable.
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nResolution = 0; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nPaperSize = 14; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nUnit = 3; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nPixelType = -1; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nDuplexOrientation = 4; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.dWidthInch = std::numeric_limits<double>::quiet_NaN(); }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.dHeightCm = 1e300; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.nWidthPixel = -5; }));
  EXPECT_FALSE(spoil([](tagSettingItem& i) { i.szName[2] = u'='; }));
  // A name filling its whole field is cut to the field.
  tagSettingItem full = UserItem(u"");
  for (auto& c : full.szName) c = u'x';
  auto decoded = DecodeItem(EncodeItem(full));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(ItemName(*decoded).size(), 131u);
}

TEST_F(ItemStore, LoadingTheSections) {
  tagSettingItem custom = UserItem(u"Someone else");
  custom.nNameID = 10125;
  custom.bCustom = 0;
  custom.bDeletable = 1;  // a stored flag must not make Custom deletable
  tagSettingItem ocr = UserItem(u"OCR twin");
  ocr.nNameID = 10120;
  Write(L"FBConfig", L"ConfigCount", L"1000000");
  Write(L"FBConfig", L"Item0", EncodeItem(custom));
  Write(L"FBConfig", L"Item1", EncodeItem(ocr));
  // Item2 is one digit short and is skipped, so the glass list ends at 7: the six built-ins plus
  // OCR twin.
  Write(L"FBConfig", L"Item2", EncodeItem(UserItem(u"Mine")).substr(1));
  Write(L"FBConfig", L"FBActive", L"99");
  Write(L"ADFConfig", L"ConfigCount", L"0");
  Write(L"ADFConfig", L"ADFActive", L"-1");
  list.AddDefaultItems(0);
  list.LoadItems(ini);
  // The entry with name id 10125 replaces the built-in Custom at index 5 but keeps the built-in
  // name and flags. The one with 10120 leaves entry 0 alone and is added as entry 6 under its own
  // name.
  ASSERT_EQ(list.Items(kGlass).size(), 7u);
  const tagSettingItem& loaded = list.Items(kGlass)[5];
  EXPECT_EQ(ItemName(loaded), L"Custom...");
  EXPECT_EQ(loaded.nUnit, kPixel);
  EXPECT_EQ(loaded.nNameID, 10125);
  EXPECT_EQ(loaded.bCustom, 1);
  EXPECT_EQ(loaded.bDeletable, 0);
  EXPECT_EQ(list.GetItemName(kGlass, 0), L"Editing Text (OCR)");
  EXPECT_EQ(list.GetItemName(kGlass, 6), L"OCR twin");
  // FBActive 99 names no entry, so the active glass entry falls back to 5, and ADFActive -1
  // likewise gives 3 on the feeder.
  EXPECT_EQ(list.Active(kGlass), 5);

  tagScanSettings s{};
  // ApplyActiveItem copies the active entry into the settings, including its index as
  // nConfigIndex.
  list.ApplyActiveItem(kAdf, &s);
  EXPECT_EQ(list.Active(kAdf), 3);
  EXPECT_EQ(s.nConfigIndex, 3);
  EXPECT_EQ(s.nResolution, 100);
}

// A file that claims more entries than the list can hold gives it as many
// as it holds, and no more keys are read than it could take: each read
// searches the section, and a file of a million keys made loading take
// minutes.
TEST_F(ItemStore, LoadingStopsWhereTheListIsFull) {
  Write(L"FBConfig", L"ConfigCount", L"1000");
  // Twice the list's capacity of keys is written, while the count claims 1000.
  for (int i = 0; i < 2 * kMaxConfigurations; ++i)
    Write(L"FBConfig", (L"Item" + std::to_wstring(i)).c_str(),
          EncodeItem(UserItem((u"Mine " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str())));
  list.AddDefaultItems(0);
  list.LoadItems(ini);
  ASSERT_EQ(list.Items(kGlass).size(), static_cast<size_t>(kMaxConfigurations));
  // Entries after the built-ins are taken in key order until the list is full, so this offset from
  // 'A' gives the last one kept.
  const std::wstring last =
      L"Mine " + std::wstring(1, static_cast<wchar_t>(L'A' + kMaxConfigurations - 2 - list.Custom(kGlass)));
  EXPECT_EQ(list.GetItemName(kGlass, kMaxConfigurations - 1), last.c_str());
}

// The stored active index names an entry, not a place: an entry left out
// before it does not move the dialog to the next one.
TEST_F(ItemStore, TheActiveEntryStaysItselfWhenAnEarlierOneIsLeftOut) {
  tagSettingItem spoilt = UserItem(u"Spoilt");
  spoilt.nResolution = 0;
  CSettingItemList defaults;
  defaults.AddDefaultItems(0);
  const std::wstring custom = EncodeItem(defaults.Items(kGlass)[5]);
  struct Case {
    std::wstring active;
    int expected;
  };
  // Item0 replaces Custom at 5, Item1 would be 6 and is rejected, and Item2 would be 7 and becomes
  // 6. So stored 7 gives 6, stored 6 names the rejected entry and falls back to 5, 2 is a built-in
  // and stays, and 8 names nothing and falls back to 5.
  for (const auto& [active, expected] : {Case{L"7", 6}, Case{L"6", 5}, Case{L"2", 2}, Case{L"8", 5}}) {
    SCOPED_TRACE(testing::Message() << "FBActive " << std::string(active.begin(), active.end()));
    Write(L"FBConfig", L"ConfigCount", L"3");
    Write(L"FBConfig", L"Item0", custom);
    Write(L"FBConfig", L"Item1", EncodeItem(spoilt));             // left out
    Write(L"FBConfig", L"Item2", EncodeItem(UserItem(u"Mine")));  // index 6 once Item1 is out
    Write(L"FBConfig", L"FBActive", active);
    // A fresh list each round means nothing carries over except the file, whose keys are
    // overwritten each round.
    CSettingItemList fresh;
    fresh.AddDefaultItems(0);
    fresh.LoadItems(ini);
    ASSERT_EQ(fresh.Items(kGlass).size(), 7u);
    EXPECT_EQ(fresh.Active(kGlass), expected);
    EXPECT_EQ(fresh.GetItemName(kGlass, 6), L"Mine");
  }
}

TEST_F(ItemStore, SavingAsRemovingAndWriting) {
  list.AddDefaultItems(0);
  tagScanSettings s{};
  list.ApplyActiveItem(kGlass, &s);
  s.nResolution = 600;
  // A name matching the built-in Custom in any case is refused with 0, and a new name is added
  // with 1.
  EXPECT_EQ(list.SaveItemAs(kGlass, L"custom...", &s), 0);
  EXPECT_EQ(list.SaveItemAs(kGlass, L"Receipts", &s), 1);
  s.nPixelType = kGrey;
  // Saving under an existing name in another case replaces that entry, with the new spelling and
  // settings, so the count stays 7.
  EXPECT_EQ(list.SaveItemAs(kGlass, L"RECEIPTS", &s), 1);
  ASSERT_EQ(list.Items(kGlass).size(), 7u);
  EXPECT_EQ(list.GetItemName(kGlass, 6), L"RECEIPTS");
  EXPECT_EQ(list.Items(kGlass)[6].nPixelType, kGrey);
  int index = -1;
  // FindItem ignores case. It returns 2 for a user entry, also giving its index, 1 for a built-in
  // entry and 0 for none.
  EXPECT_EQ(list.FindItem(kGlass, L"receipts", &index), 2);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(list.FindItem(kAdf, L"ADF-GRAY", nullptr), 1);
  EXPECT_EQ(list.FindItem(kAdf, L"nothing", nullptr), 0);
  // Once the list holds 32 entries, even saving over an existing name is refused with 0.
  for (int i = 0; list.Items(kGlass).size() < 32; ++i)
    ASSERT_EQ(list.SaveItemAs(kGlass, CString(L"n") + CString(std::to_wstring(i)), &s), 1);
  EXPECT_EQ(list.SaveItemAs(kGlass, L"receipts", &s), 0);
  while (list.Items(kGlass).size() > 7) list.RemoveItem(kGlass, 7);

  list.Active(kGlass) = 6;
  // Two glass keys are written, Custom and RECEIPTS, and one feeder key, with no feeder Item1,
  // along with the active index.
  list.SaveItems(ini);
  EXPECT_EQ(Read(L"FBConfig", L"ConfigCount"), L"2");
  EXPECT_EQ(Read(L"FBConfig", L"FBActive"), L"6");
  EXPECT_EQ(Read(L"FBConfig", L"Item0").substr(0, 8), L"8d270000");
  EXPECT_EQ(Read(L"FBConfig", L"Item1").size(), 768u);
  EXPECT_EQ(Read(L"ADFConfig", L"ConfigCount"), L"1");
  EXPECT_EQ(Read(L"ADFConfig", L"Item1"), L"");

  // Reading the file into a fresh list gives back the same entry and active index.
  CSettingItemList again;
  again.AddDefaultItems(0);
  again.LoadItems(ini);
  EXPECT_EQ(again.GetItemName(kGlass, 6), L"RECEIPTS");
  EXPECT_EQ(again.Active(kGlass), 6);
}

// A save the file refuses part-way (here: it would grow past the 4 MB an INI
// file may have once the second new configuration is in) keeps the saved
// section whole.
TEST_F(ItemStore, ASaveTheFileRefusesKeepsTheSavedConfigurations) {
  // This file gets no byte-order mark, unlike the one SetUp makes.
  ini = L"C:\\ansi-ui.ini";
  list.AddDefaultItems(0);
  tagScanSettings s{};
  list.ApplyActiveItem(kGlass, &s);
  ASSERT_EQ(list.SaveItemAs(kGlass, L"Old", &s), 1);
  ASSERT_TRUE(list.SaveItems(ini));
  const std::wstring saved = Read(L"FBConfig", L"Item1");
  const std::filesystem::path real = platform::hostPath(ini);
  // The room is 4 MiB less the saved file's size and less half of the saved entry's length plus 8.
  const std::size_t room = (4u << 20) - std::filesystem::file_size(real) - (saved.size() + 8) / 2;
  // The filler's header, "x=" and line ends take 14 bytes, so room − 15 characters make the file
  // room − 1 bytes longer.
  std::ofstream(real, std::ios::binary | std::ios::app) << "[Filler]\r\nx=" << std::string(room - 15, 'x') << "\r\n";
  ASSERT_EQ(list.SaveItemAs(kGlass, L"New one", &s), 1);
  ASSERT_EQ(list.SaveItemAs(kGlass, L"New two", &s), 1);
  // The save fails with the last error set to ERROR_FILE_TOO_LARGE. The section read back is the
  // one saved before: count 2, the old Item1 and no Item2.
  EXPECT_FALSE(list.SaveItems(ini));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(Read(L"FBConfig", L"ConfigCount"), L"2");
  EXPECT_EQ(Read(L"FBConfig", L"Item1"), saved);
  EXPECT_EQ(Read(L"FBConfig", L"Item2"), L"");
}

}  // namespace
}  // namespace mirvo
