/*
 * Checks a store that keeps one list of scan-setting entries per source (glass under
 * Config_Reflect, feeder under Config_ADF), fills them with locale presets and saves user entries
 * to an INI profile as hex text. The fixture loads the presets before each test, builds user
 * entries from the source's Custom entry, and writes raw profile keys behind the store's back to
 * plant damaged, hostile or oversized input. The store is then used through Load, Save, Add,
 * Overwrite, Remove, Select and FindByName, and its lists and the profile are checked afterwards.
 */
#include "RecordText.h"
#include "ScanConfigStore.h"
#include "quorra_test_support.h"

#include <platform/files.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

using quorra::test::TempFolder;

std::wstring Read(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(section, key, L"<none>", buffer, 1024, file.c_str());
  return buffer;
}

class ConfigStoreTest : public ::testing::Test {
 protected:
  // true loads the presets with size code 6 in centimetres, false those with size code 4 in
  // inches, as PresetsByLocale shows.
  void SetUp() override { store.LoadDefaults(true); }

  // Copies the source's Custom entry (index 5 for glass, 3 for the feeder), so every user entry
  // starts from Custom's values and differs only in name and the two flags.
  tagSettingStructEx UserEntry(const std::wstring& name, int source = kSourceGlass) {
    tagSettingStructEx entry = store.Entries(source)[static_cast<size_t>(store.CustomIndex(source))];
    SetRecordName(entry.settings, name);
    entry.Editable = 1;
    entry.UserEntry = 1;
    return entry;
  }
  // Writes straight into the profile without the store, so a test can plant any value, valid or
  // not.
  void Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(section, key, value.c_str(), profile.c_str());
  }

  // dir must stay declared before profile: members initialise in declaration order, and profile is
  // built from dir.
  TempFolder dir;
  std::wstring profile = dir.win("profile.ini");
  CScanConfigStore store;
};

TEST_F(ConfigStoreTest, PresetsByLocale) {
  struct Row {
    int source, index;
    const wchar_t* name;
    int mode, dpi, editable;
  };
  // The glass list has six presets and the feeder list four; the last of each is Custom, the only
  // one with Editable set.
  const Row rows[] = {
      {0, 0, L"文字(OCR用)", 4, 300, 0},      {0, 1, L"ﾌｧｸｽ､ﾌｧｲﾘﾝｸﾞまたはｺﾋﾟｰ", 4, 200, 0},
      {0, 2, L"白黒写真", 2, 200, 0},         {0, 3, L"ｶﾗｰ原稿-速度優先", 1, 100, 0},
      {0, 4, L"ｶﾗｰ原稿-画質優先", 1, 200, 0}, {0, 5, L"任意設定...", 1, 100, 1},
      {1, 0, L"ADF-速度優先", 1, 100, 0},     {1, 1, L"ADF-画質優先", 1, 300, 0},
      {1, 2, L"ADF-ｸﾞﾚｰｽｹｰﾙ", 2, 300, 0},     {1, 3, L"任意設定...", 1, 100, 1},
  };
  ASSERT_EQ(store.Entries(0).size(), 6u);
  ASSERT_EQ(store.Entries(1).size(), 4u);
  for (const Row& row : rows) {
    const tagSettingStructEx& e = store.Entries(row.source)[static_cast<size_t>(row.index)];
    EXPECT_EQ(RecordName(e.settings), row.name);
    EXPECT_EQ(e.settings.Source, row.source);
    EXPECT_EQ(e.settings.ImageMode, row.mode);
    EXPECT_EQ(e.settings.Resolution, row.dpi);
    EXPECT_EQ(e.settings.ResolutionChoice, row.dpi);
    EXPECT_EQ(e.Editable, row.editable);
    EXPECT_EQ(e.UserEntry, 0);
    EXPECT_EQ(e.settings.ToneFlag, 1);
    EXPECT_EQ(e.settings.PresetValue, 9);
    EXPECT_EQ(e.settings.GammaBlue, 1.0);
    EXPECT_EQ(e.settings.PaperSize, 6);
    EXPECT_EQ(e.settings.Unit, kUnitCm);
    EXPECT_EQ(e.settings.AreaHeight, 11.693);
  }
  // Reloading replaces the presets rather than adding to them; the first entry now has size code
  // 4, 8.5 by 11 inches.
  store.LoadDefaults(false);
  const ScanSettingRecord& letter = store.Entries(0)[0].settings;
  EXPECT_EQ(letter.PaperSize, 4);
  EXPECT_EQ(letter.Width, 8.5);
  EXPECT_EQ(letter.Height, 11.0);
  EXPECT_EQ(letter.Unit, kUnitInch);
}

// Three adds after six presets land at indexes 6, 7 and 8, and Select(7) makes the second of them
// active.
TEST_F(ConfigStoreTest, SavedEntriesRoundTripThroughTheProfile) {
  tagSettingStructEx entry = UserEntry(L"Receipts");
  entry.settings.Resolution = 450;
  entry.settings.ResolutionChoice = kUserResolution;
  entry.settings.GammaRed = 2.2;
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, entry), 1);
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Second")), 1);
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Third")), 1);
  store.Select(7, nullptr, kSourceGlass);
  store.Save(profile);

  // ConfigCount counts only the user entries, numbered Item0 to Item2; 912 hex characters hold a
  // 456-byte entry.
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"ConfigCount"), L"3");
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"FBActive"), L"7");
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"Item2").size(), 912u);
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"Item3"), L"<none>");
  // The feeder section is written on every save: no user entries, active index 3 (its Custom) and
  // Custom's own text.
  EXPECT_EQ(Read(profile, L"Config_ADF", L"ConfigCount"), L"0");  // rewritten though unchanged
  EXPECT_EQ(Read(profile, L"Config_ADF", L"ADFActive"), L"3");
  EXPECT_EQ(Read(profile, L"Config_ADF", L"Custom").size(), 912u);

  CScanConfigStore loaded;
  loaded.LoadDefaults(true);
  loaded.Load(profile);
  // Loading onto fresh presets appends the three saved entries: 6 + 3 = 9.
  ASSERT_EQ(loaded.Entries(kSourceGlass).size(), 9u);
  EXPECT_EQ(loaded.ActiveIndex(kSourceGlass), 7);
  const tagSettingStructEx& back = loaded.Entries(kSourceGlass)[6];
  EXPECT_EQ(RecordName(back.settings), L"Receipts");
  EXPECT_EQ(back.settings.Resolution, 450);
  EXPECT_EQ(back.settings.GammaRed, 2.2);
  EXPECT_EQ(back.UserEntry, 1);
  // memcmp compares every byte, padding included, so encoding and decoding must carry the whole
  // record unchanged.
  EXPECT_EQ(std::memcmp(&back, &store.Entries(kSourceGlass)[6], sizeof back), 0);
}

// A profile the user may not write: the save says so with the file's error
// and the profile keeps what it held.
TEST_F(ConfigStoreTest, AProfileThatRefusesTheWriteFailsTheSave) {
  Write(L"Config_Reflect", L"ConfigCount", L"0");
  namespace fs = std::filesystem;
  const fs::path file = platform::hostPath(profile);
  // Leaves the profile read-only for everyone, so the save's write is refused.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Receipts")), 1);
  const bool saved = store.Save(profile);
  // Captured at once, before the permissions call below can change the thread's last error.
  const DWORD error = GetLastError();
  // Write access comes back so the second save can go through and the folder can be removed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The refused save left the planted count in place.
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"ConfigCount"), L"0");
  EXPECT_TRUE(store.Save(profile));
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"ConfigCount"), L"1");
}

// A save the file refuses part-way (here: it would grow past the 4 MB an INI
// file may have once the second new configuration is in) keeps the saved
// section whole.
TEST_F(ConfigStoreTest, ASaveTheFileRefusesKeepsTheSavedConfigurations) {
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Old")), 1);
  ASSERT_TRUE(store.Save(profile));
  const std::wstring saved = Read(profile, L"Config_Reflect", L"Item0");
  const std::filesystem::path file = platform::hostPath(profile);
  // An item line is its text plus "Item0=" (6) and "\r\n" (2).
  const std::size_t itemLine = saved.size() + 8;
  // The filler written below is 12 + (room - 15) + 2 = room - 1 bytes, so the file ends itemLine /
  // 2 + 1 bytes short of 4 MiB.
  const std::size_t room = (4u << 20) - std::filesystem::file_size(file) - itemLine / 2;
  std::ofstream(file, std::ios::binary | std::ios::app) << "[Filler]\r\nx=" << std::string(room - 15, 'x') << "\r\n";
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"New one")), 1);
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"New two")), 1);
  EXPECT_FALSE(store.Save(profile));
  // The failed save must leave Item0 and the count as the first save wrote them, with no Item1.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"ConfigCount"), L"1");
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"Item0"), saved);
  EXPECT_EQ(Read(profile, L"Config_Reflect", L"Item1"), L"<none>");
}

// Each byte is two lowercase hex digits, 456 bytes giving 912 characters.
TEST_F(ConfigStoreTest, RecordTextIsLowerCaseHexAndDecodesEitherCase) {
  const tagSettingStructEx& custom = store.Entries(kSourceGlass)[5];
  const std::wstring text = CScanConfigStore::Encode(custom);
  ASSERT_EQ(text.size(), 912u);
  EXPECT_EQ(text.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
  std::wstring upper = text;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  tagSettingStructEx decoded{};
  ASSERT_TRUE(CScanConfigStore::Decode(upper, decoded));
  EXPECT_EQ(std::memcmp(&decoded, &custom, sizeof decoded), 0);
  // Decode refuses 911 characters, 913 characters and a non-hex digit, each of which Load must
  // then skip.
  for (const std::wstring& bad : {text.substr(1), text + L"0", L"g" + text.substr(1)}) {
    EXPECT_FALSE(CScanConfigStore::Decode(bad, decoded)) << bad.size();
  }
}

// Of five counted items, Item0 to Item2 are damaged the way Decode refuses, and Item3 and the
// quoted Item4 are good: 6 presets + 2 = 8 entries.
TEST_F(ConfigStoreTest, DamagedItemsAreSkippedAndTheActiveIndexFallsBackToCustom) {
  const std::wstring good = CScanConfigStore::Encode(UserEntry(L"Good"));
  Write(L"Config_Reflect", L"ConfigCount", L"5");
  Write(L"Config_Reflect", L"Item4", L"\"" + good + L"\"");  // quoted, as an editor may leave it
  Write(L"Config_Reflect", L"Item0", good.substr(1));
  Write(L"Config_Reflect", L"Item1", good + L"0");
  Write(L"Config_Reflect", L"Item2", L"g" + good.substr(1));
  Write(L"Config_Reflect", L"Item3", good);
  // Index 8 lies past the last entry, so the active index falls back to Custom at 5.
  Write(L"Config_Reflect", L"FBActive", L"8");  // the list has 8 entries: 0..7
  store.Load(profile);
  ASSERT_EQ(store.Entries(kSourceGlass).size(), 8u);
  EXPECT_EQ(RecordName(store.Entries(kSourceGlass)[6].settings), L"Good");
  EXPECT_EQ(RecordName(store.Entries(kSourceGlass)[7].settings), L"Good");
  EXPECT_EQ(store.ActiveIndex(kSourceGlass), 5);
}

// Custom read from the profile keeps its settings (resolution 240) but takes the locale's name and
// is forced back to Editable 1 and UserEntry 0.
TEST_F(ConfigStoreTest, CustomKeepsItsLocalizedNameAndItsFlags) {
  tagSettingStructEx custom = UserEntry(L"Somebody else's name");
  custom.settings.Resolution = 240;
  custom.Editable = 0;
  custom.UserEntry = 1;  // as if the file said so
  Write(L"Config_Reflect", L"Custom", CScanConfigStore::Encode(custom));
  store.Load(profile);
  const tagSettingStructEx& loaded = store.Entries(kSourceGlass)[5];
  EXPECT_EQ(RecordName(loaded.settings), L"任意設定...");
  EXPECT_EQ(loaded.settings.Resolution, 240);
  EXPECT_EQ(loaded.Editable, 1);
  EXPECT_EQ(loaded.UserEntry, 0);
}

// Hex characters 880 to 895 hold bytes 440 to 447, the AreaCommand pointer.
TEST_F(ConfigStoreTest, StoredPointerBytesAreNeverUsed) {
  AreaCommandPair pair{1, 3};
  tagSettingStructEx entry = UserEntry(L"With a pointer");
  // Add must not keep this address of a local, and Encode writes zeros in its place.
  entry.settings.AreaCommand = &pair;
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, entry), 1);
  EXPECT_EQ(store.Entries(kSourceGlass)[6].settings.AreaCommand, nullptr);
  const std::wstring text = CScanConfigStore::Encode(entry);
  EXPECT_EQ(text.substr(880, 16), std::wstring(16, L'0'));  // bytes 440-447

  std::wstring planted = text;
  // Non-zero bytes planted where the pointer lies, both in a user item and in Custom.
  planted.replace(880, 16, L"efbeaddeefbeadde");
  Write(L"Config_Reflect", L"ConfigCount", L"1");
  Write(L"Config_Reflect", L"Item0", planted);
  Write(L"Config_Reflect", L"Custom", planted);
  CScanConfigStore loaded;
  loaded.LoadDefaults(true);
  loaded.Load(profile);
  ASSERT_EQ(loaded.Entries(kSourceGlass).size(), 7u);
  EXPECT_EQ(loaded.Entries(kSourceGlass)[6].settings.AreaCommand, nullptr);
  EXPECT_EQ(loaded.Entries(kSourceGlass)[5].settings.AreaCommand, nullptr);
  tagSettingStructEx out{};
  // Select copies the entry out with the pointer still null.
  loaded.Select(6, &out, kSourceGlass);
  EXPECT_EQ(out.settings.AreaCommand, nullptr);
}

// Sets a field of a record to a value: a change a row of a table makes.
template <class T, class V>
std::function<void(ScanSettingRecord&)> Set(T ScanSettingRecord::*field, V value) {
  // Builds one row's change: assigns the value cast to the field's type.
  return [field, value](ScanSettingRecord& s) { s.*field = static_cast<T>(value); };
}
template <class T, class V, class W>
std::function<void(ScanSettingRecord&)> Set(T ScanSettingRecord::*first, V one, T ScanSettingRecord::*second, W two) {
  // Two fields of the same type, set in one call through the comma operator.
  return [=](ScanSettingRecord& s) { s.*first = static_cast<T>(one), s.*second = static_cast<T>(two); };
}

// A stored entry keeps what the pages store (a size code of -1 where the
// source's list offers none, a user-defined resolution); a field outside its
// values takes the value the Custom entry is built with, the resolution
// choice follows the resolution, and the entry stays with nothing else
// changed.
TEST_F(ConfigStoreTest, AStoredEntryHasItsBadFieldsRepairedAndIsKept) {
  using R = ScanSettingRecord;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // No repair: the loaded entry must equal the stored one unchanged.
  const std::function<void(R&)> kept = [](R&) {};
  struct Case {
    const char* what;
    std::function<void(R&)> change, repaired;
  };
  // Each row: change is applied before encoding and repaired afterwards to the expected copy. E.g.
  // resolution 0 loads as 100 with choice 100, Custom's values; choice 300 beside resolution 600
  // becomes 600; an unlisted 450 as its own choice becomes kUserResolution.
  const Case cases[] = {
      {"source of the other list", Set(&R::Source, kSourceAdf), Set(&R::Source, kSourceGlass)},
      {"image mode 3", Set(&R::ImageMode, 3), Set(&R::ImageMode, kModeColour)},
      {"resolution 0", Set(&R::Resolution, 0), Set(&R::Resolution, 100, &R::ResolutionChoice, 100)},
      {"resolution and choice 0", Set(&R::Resolution, 0, &R::ResolutionChoice, 0),
       Set(&R::Resolution, 100, &R::ResolutionChoice, 100)},
      {"resolution 20000", Set(&R::Resolution, 20000), Set(&R::Resolution, 100, &R::ResolutionChoice, 100)},
      {"choice 0", Set(&R::ResolutionChoice, 0), Set(&R::ResolutionChoice, 600)},
      {"choice of another listed resolution", Set(&R::ResolutionChoice, 300), Set(&R::ResolutionChoice, 600)},
      {"unlisted resolution as its own choice", Set(&R::Resolution, 450, &R::ResolutionChoice, 450),
       Set(&R::Resolution, 450, &R::ResolutionChoice, kUserResolution)},
      {"user-defined resolution", Set(&R::Resolution, 450, &R::ResolutionChoice, kUserResolution), kept},
      {"tone flag 2", Set(&R::ToneFlag, 2), Set(&R::ToneFlag, 1)},
      {"brightness 101", Set(&R::Brightness, 101), Set(&R::Brightness, 0)},
      {"contrast -101", Set(&R::Contrast, -101), Set(&R::Contrast, 0)},
      // Any value but 0 means the colour gammas apply: kept as stored.
      {"separate gamma -1", Set(&R::SeparateGamma, -1), kept},
      {"separate gamma 2", Set(&R::SeparateGamma, 2), kept},
      {"separate gamma 0", Set(&R::SeparateGamma, 0), kept},
      {"gamma 0", Set(&R::Gamma, 0), Set(&R::Gamma, 1.0)},
      {"green gamma not a number", Set(&R::GammaGreen, nan), Set(&R::GammaGreen, 1.0)},
      {"size code 13", Set(&R::PaperSize, 13), Set(&R::PaperSize, 6)},
      {"size code -1", Set(&R::PaperSize, -1), kept},
      {"infinite width", Set(&R::Width, infinity), Set(&R::Width, 8.268)},
      {"unit 3", Set(&R::Unit, 3), Set(&R::Unit, kUnitCm)},
      {"cropping 2", Set(&R::AutoCrop, 2), Set(&R::AutoCrop, 0)},
      {"moire reduction 2", Set(&R::MoireReduction, 2), Set(&R::MoireReduction, 0)},
      {"moire pattern 8", Set(&R::MoirePattern, 8), Set(&R::MoirePattern, 0)},
      {"moire pattern -1", Set(&R::MoirePattern, -1), Set(&R::MoirePattern, 0)},
      {"saturation 101", Set(&R::Saturation, 101), Set(&R::Saturation, 0)},
      {"saturation -101", Set(&R::Saturation, -101), Set(&R::Saturation, 0)},
      {"hue 181", Set(&R::Hue, 181), Set(&R::Hue, 0)},
      {"hue -181", Set(&R::Hue, -181), Set(&R::Hue, 0)},
      {"sharpness -101", Set(&R::Sharpness, -101), Set(&R::Sharpness, 0)},
      {"height changed 5", Set(&R::HeightChanged, 5), Set(&R::HeightChanged, 0)},
      {"width changed -1", Set(&R::WidthChanged, -1), Set(&R::WidthChanged, 0)},
      {"duplex 2", Set(&R::Duplex, 2), Set(&R::Duplex, 0)},
      {"binding 4", Set(&R::DuplexBinding, 4), Set(&R::DuplexBinding, 0)},
      {"fast transfer 2", Set(&R::JpegTransfer, 2), Set(&R::JpegTransfer, 0)},
  };
  // Saved from the Custom entry after the user changed much, so that a
  // repair to the Custom entry's value shows.
  tagSettingStructEx saved = UserEntry(L"Saved");
  // Values differ from Custom's, several at the ends of their ranges (-100, 180), so a kept value
  // and a repair to Custom's value can be told apart.
  R& s = saved.settings;
  s.Resolution = s.ResolutionChoice = 600;
  s.ToneFlag = s.SeparateGamma = s.MoireReduction = s.Duplex = s.JpegTransfer = 1;
  s.Brightness = s.Contrast = s.Sharpness = s.Saturation = -100;
  s.Hue = 180;
  s.Gamma = s.GammaGreen = 2.2;
  s.MoirePattern = 3;
  s.DuplexBinding = 3;
  s.Width = 5.0;
  // The count is written once; each row overwrites only Item0.
  Write(L"Config_Reflect", L"ConfigCount", L"1");
  for (const Case& c : cases) {
    tagSettingStructEx entry = saved;
    c.change(entry.settings);
    Write(L"Config_Reflect", L"Item0", CScanConfigStore::Encode(entry));
    // A fresh store per row, so 6 presets + 1 item = 7 and no earlier row's entry remains.
    CScanConfigStore loaded;
    loaded.LoadDefaults(true);
    loaded.Load(profile);
    const auto& entries = loaded.Entries(kSourceGlass);
    ASSERT_EQ(entries.size(), 7u) << c.what;
    // Expected entry is the changed one with the row's repair, compared byte for byte with the
    // loaded one.
    c.repaired(entry.settings);
    EXPECT_EQ(std::memcmp(&entries[6], &entry, sizeof entry), 0) << c.what;
  }
}

// The feeder's Custom entry as the page stores it after a host's area made
// the size user-defined, which the ADF's list does not offer: the next
// opening brings it back whole.
TEST_F(ConfigStoreTest, TheFeedersCustomEntryWithoutAListedSizeComesBack) {
  // The feeder's Custom sits at index 3; size code -1 stands for a size its list does not offer.
  tagSettingStructEx custom = store.Entries(kSourceAdf)[3];
  custom.settings.PaperSize = -1;
  custom.settings.ImageMode = kModeGrey;
  custom.settings.Resolution = custom.settings.ResolutionChoice = 600;
  custom.settings.Width = custom.settings.AreaWidth = 8.1;
  ASSERT_EQ(store.Overwrite(3, kSourceAdf, nullptr, custom), 1);
  store.Save(profile);
  CScanConfigStore reopened;
  reopened.LoadDefaults(true);
  reopened.Load(profile);
  const ScanSettingRecord& s = reopened.Entries(kSourceAdf)[3].settings;
  EXPECT_EQ(s.PaperSize, -1);
  EXPECT_EQ(s.ImageMode, kModeGrey);
  EXPECT_EQ(s.Resolution, 600);
  EXPECT_EQ(s.Width, 8.1);
}

// A hostile profile: a megabyte section that counts 4,096 items. The store
// keeps its 32 entries, and the section is read once (whatever the count).
TEST_F(ConfigStoreTest, AHugeProfileFillsTheListToItsBoundOnly) {
  // 1100 items under a count of 4096, over a megabyte, are written as raw bytes; the hex text
  // narrows to char without loss.
  const std::wstring item = CScanConfigStore::Encode(UserEntry(L"Many"));
  std::string text = "[Config_Reflect]\r\nConfigCount=4096\r\n";
  for (int i = 0; i < 1100; ++i)
    text += "Item" + std::to_string(i) + "=" + std::string(item.begin(), item.end()) + "\r\n";
  std::ofstream(dir / "profile.ini", std::ios::binary) << text;
  ASSERT_GT(text.size(), 1000000u);
  store.Load(profile);
  // The glass list stops at kMaxEntries; the feeder list keeps its four presets as the file has no
  // section for it.
  EXPECT_EQ(store.Entries(kSourceGlass).size(), static_cast<size_t>(CScanConfigStore::kMaxEntries));
  EXPECT_EQ(store.Entries(kSourceAdf).size(), 4u);
}

TEST_F(ConfigStoreTest, AHugeCountReadsOnlyWhatIsThere) {
  // The largest int as count, with only Item0 present: the load still ends with 6 + 1 entries.
  Write(L"Config_Reflect", L"ConfigCount", L"2147483647");
  Write(L"Config_Reflect", L"Item0", CScanConfigStore::Encode(UserEntry(L"Only")));
  store.Load(profile);
  EXPECT_EQ(store.Entries(kSourceGlass).size(), 7u);
}

// FindByName returns 2 for a user entry, 1 for a preset or Custom, 0 when none matches, and stores
// the index.
TEST_F(ConfigStoreTest, FindByNameIgnoresCase) {
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Receipts")), 1);
  int index = -1;
  EXPECT_EQ(store.FindByName(kSourceGlass, L"RECEIPTS", &index), 2);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(store.FindByName(kSourceGlass, L"ｶﾗｰ原稿-速度優先", &index), 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(store.FindByName(kSourceGlass, L"任意設定...", &index), 1);
  EXPECT_EQ(store.FindByName(kSourceAdf, L"Receipts"), 0);
}

// Overwrite keeps the stored name and writes it back into the caller's record too, while the other
// fields take the new values.
TEST_F(ConfigStoreTest, OverwriteKeepsTheStoredName) {
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Receipts")), 1);
  tagSettingStructEx replacement = UserEntry(L"RECEIPTS");
  replacement.settings.Resolution = 600;
  ASSERT_EQ(store.Overwrite(6, kSourceGlass, nullptr, replacement), 1);
  EXPECT_EQ(RecordName(replacement.settings), L"Receipts");
  EXPECT_EQ(RecordName(store.Entries(kSourceGlass)[6].settings), L"Receipts");
  EXPECT_EQ(store.Entries(kSourceGlass)[6].settings.Resolution, 600);
  // Index 7 lies past the seven entries 0 to 6, so nothing is overwritten.
  EXPECT_EQ(store.Overwrite(7, kSourceGlass, nullptr, replacement), 0);
}

// Entries are 0 to 7 after two adds; presets, Custom and index 8 are refused, and removing 7
// leaves the active index at 6.
TEST_F(ConfigStoreTest, RemoveRefusesPresetsAndCustomAndMovesTheActiveEntry) {
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"A")), 1);
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"B")), 1);
  EXPECT_EQ(store.Remove(0, kSourceGlass, nullptr), 0);
  EXPECT_EQ(store.Remove(5, kSourceGlass, nullptr), 0);  // Custom stays where saves go
  EXPECT_EQ(store.Remove(8, kSourceGlass, nullptr), 0);
  EXPECT_EQ(store.Remove(7, kSourceGlass, nullptr), 1);
  EXPECT_EQ(store.ActiveIndex(kSourceGlass), 6);
  EXPECT_EQ(RecordName(store.Entries(kSourceGlass)[5].settings), L"任意設定...");
}

TEST_F(ConfigStoreTest, AFullListRefusesAddButCustomStaysCurrent) {
  // Adds until the glass list holds 32 entries, its bound; the next add is refused.
  for (int i = 0; store.Entries(kSourceGlass).size() < 32; ++i) {
    ASSERT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"Entry " + std::to_wstring(i))), 1);
  }
  EXPECT_EQ(store.Add(kSourceGlass, nullptr, UserEntry(L"One too many")), 0);
  tagSettingStructEx custom = UserEntry(L"");
  custom.settings.Resolution = 300;
  custom.UserEntry = 0;
  // Custom can still be overwritten on a full list, and takes back its localized name though the
  // record's name is empty.
  ASSERT_EQ(store.Overwrite(5, kSourceGlass, nullptr, custom), 1);
  EXPECT_EQ(store.Entries(kSourceGlass)[5].settings.Resolution, 300);
  EXPECT_EQ(RecordName(store.Entries(kSourceGlass)[5].settings), L"任意設定...");
}

TEST_F(ConfigStoreTest, SelectOutsideTheListGivesCustom) {
  tagSettingStructEx out{};
  // An index outside the list selects Custom (3 for the feeder, 5 for glass), makes it active and
  // copies it out.
  EXPECT_EQ(store.Select(-1, &out, kSourceAdf), 1);
  EXPECT_EQ(store.ActiveIndex(kSourceAdf), 3);
  EXPECT_EQ(RecordName(out.settings), L"任意設定...");
  store.Select(99, &out, kSourceGlass);
  EXPECT_EQ(store.ActiveIndex(kSourceGlass), 5);
  store.Select(2, &out, kSourceGlass);
  EXPECT_EQ(RecordName(out.settings), L"白黒写真");
}

}  // namespace
