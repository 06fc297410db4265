/*
 * Checks the set-option layer: converters that turn an option value into keyword text in a fixed
 * area, the text buffers that text options read, the per-group option tables, and CPJLSetOptions.
 * CPJLSetOptions marks options by id and renders a group's marked options as "@TYV_SET", a
 * three-digit keyword length, the keyword, a three-digit value length and the value text, so DHCP
 * 0 renders as "@TYV_SET004DHCP003OFF". Rendering a group clears its marks, so the fixture renders
 * every group before each test.
 */
#include "Src/KeywordConverters.h"
#include "Src/PJLSetOptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Runs one converter into a zeroed area and reads it back as a C string, so a converter that
// writes nothing yields "".
std::string Convert(OptionKeywordConverter converter, std::int32_t value) {
  char area[kValueTextAreaSize] = {};
  converter(value, area);
  return area;
}

// Each row is named in its failure message. The point-size rows fit value / 4 (48 gives 12.00, 18
// gives 4.50) and the pitch rows value / 100, in five characters with two decimals, hence " 4.50".
// 35 and 88 both give B6, and 0 or a value past a table's end gives "".
TEST(KeywordConverters, ValuesGiveTheirTexts) {
  struct Case {
    const char* name;
    OptionKeywordConverter converter;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {"on", OnOffKeyword, 1, "ON"},
      {"off", OnOffKeyword, 0, "OFF"},
      {"on-off unlisted", OnOffKeyword, 2, ""},
      {"toner end", TonerEndKeyword, 1, "STOPPRINTING"},
      {"duplex long edge", DuplexKeyword, 2, "LONGEDGE"},
      {"auth mixed", AuthenticationKeyword, 3, "MIXEDWPAWPA2"},
      {"wep key id", WepKeyIdKeyword, 3, "#4"},
      {"ethernet", EthernetSpeedKeyword, 4, "100MFULL"},
      {"custom unit 0", CustomSizeUnitKeyword, 0, ""},
      {"custom unit inch", CustomSizeUnitKeyword, 2, "INCH"},
      {"priority tray", PriorityTrayKeyword, 3, "BYPASSTRAY"},
      {"language first", LanguageKeyword, 1, "ENGLISH"},
      {"language last", LanguageKeyword, 22, "KAZAKH"},
      {"language 0", LanguageKeyword, 0, ""},
      {"symbol set last", SymbolSetKeyword, 41, "ITCZD"},
      {"symbol set 42", SymbolSetKeyword, 42, ""},
      {"marketing", MarketingKeyword, 5, "TAIWAN"},
      {"machine type", MachineTypeKeyword, 2, "PAAS"},
      {"sleep mode", SleepModeKeyword, 4, "LIMITEDLOW"},
      {"number negative", NumberToText, -5, "-5"},
      {"number zero", NumberToText, 0, "0"},
      {"number", NumberToText, 250, "250"},
      {"number min", NumberToText, INT32_MIN, "-2147483648"},
      {"point size 48", PointSizeText, 48, "12.00"},
      {"point size 18", PointSizeText, 18, " 4.50"},
      {"pitch 1000", PitchText, 1000, "10.00"},
      {"pitch 850", PitchText, 850, " 8.50"},
      {"paper B6 at 35", PaperSizeKeyword, 35, "B6"},
      {"paper B6 at 88", PaperSizeKeyword, 88, "B6"},
      {"paper custom", PaperSizeKeyword, 255, "CUSTOM"},
      {"paper type any", PaperTypeKeyword, 254, "ANYTYPE"},
      {"paper type special", PaperTypeKeyword, 18, "SPECIAL"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.converter, c.value), c.text) << c.name;
}

// Prefilling "kept" tells an untouched area from a blanked one, which the zeroed area of Convert
// could not show.
TEST(KeywordConverters, FiveConvertersLeaveTheAreaAloneForUnlistedValues) {
  for (OptionKeywordConverter converter : {MarketingKeyword, DebugToolKeyword, MachineTypeKeyword, WifiTypeKeyword,
                                           SleepModeKeyword, PaperSizeKeyword, PaperTypeKeyword}) {
    char area[kValueTextAreaSize] = "kept";
    converter(-1, area);
    EXPECT_STREQ(area, "kept");
  }
}

// 0x10033 and 0x10039 share one buffer, so text set through one reads back through both. The
// 10-byte buffer of 0x1010B keeps 9 characters and the terminator. A buffer-less id refuses text,
// and it and an unknown id both look up as "".
TEST(OptionTextBuffers, PairsShareOneBufferAndWritesAreBounded) {
  ASSERT_TRUE(SetOptionText(0x10033, "192.168.1.20"));
  EXPECT_EQ(Convert(OptionTextLookup, 0x10039), "192.168.1.20");
  EXPECT_EQ(Convert(OptionTextLookup, 0x10033), "192.168.1.20");

  // CERTMACROVSN: a field of 9 bytes holds 9 characters.
  EXPECT_EQ(OptionTextBuffer(0x1010B).size(), 10u);
  ASSERT_TRUE(SetOptionText(0x1010B, "1234567890ABC"));
  EXPECT_EQ(Convert(OptionTextLookup, 0x1010B), "123456789");

  EXPECT_FALSE(SetOptionText(0x100E8, "fe80::1"));  // a buffer-less IPv6 option
  EXPECT_EQ(Convert(OptionTextLookup, 0x100E8), "");
  EXPECT_EQ(Convert(OptionTextLookup, 0x12345), "");
}

// Every test starts with no option of any group marked.
class SetOptionsTest : public ::testing::Test {
 protected:
  // Renders and discards groups 1 to 15 so that no mark left by an earlier test reaches this one.
  void SetUp() override {
    for (int group = 1; group <= 15; ++group) {
      SetCommandText discard;
      CPJLSetOptions::RenderGroup(group, discard);
    }
  }
  // "<nothing>" marks a false RenderGroup, which tells a group with no marks from one that renders
  // an empty text.
  static std::string Render(int group) {
    SetCommandText text;
    return CPJLSetOptions::RenderGroup(group, text) ? std::string(text.View()) : "<nothing>";
  }
};

// Walks each table to its row with item id 0, checking reserved is -1, no id repeats across
// groups, and only MACADDR lacks a converter; the sizes add up to 224.
TEST_F(SetOptionsTest, TablesHoldEveryOptionOnce) {
  const std::pair<int, int> sizes[] = {{1, 19}, {2, 10}, {3, 17},  {4, 21},  {5, 9},   {6, 16},  {7, 9},
                                       {8, 24}, {9, 25}, {11, 26}, {12, 16}, {13, 13}, {14, 12}, {15, 7}};
  std::set<std::int32_t> ids;
  int total = 0;
  for (auto [group, size] : sizes) {
    SetOptionGroup table = OptionTableOfGroup(group);
    ASSERT_NE(table, nullptr);
    int rows = 0;
    for (; table[rows].itemId != 0; ++rows) {
      EXPECT_EQ(table[rows].reserved, -1);
      EXPECT_TRUE(ids.insert(table[rows].itemId).second) << std::hex << table[rows].itemId;
      EXPECT_EQ(table[rows].converter == nullptr, std::string(table[rows].keyword) == "MACADDR");
    }
    EXPECT_EQ(rows, size) << "group " << group;
    total += rows;
  }
  EXPECT_EQ(total, 224);
  EXPECT_EQ(OptionTableOfGroup(10), nullptr);
}

// The IP address is a text option: its buffer is filled, then it is marked with its own id as
// value. DHCP renders first though set second, as output follows table order. 53 = 21 (8 + 3 + 4 +
// 3 + 3) + 32 (8 + 3 + 6 + 3 + 12).
TEST_F(SetOptionsTest, RendersTheNetworkExample) {
  CPJLSetOptions options;
  ASSERT_EQ(options.IsValid(), 1);
  SetOptionText(0x10039, "192.168.1.20");
  EXPECT_EQ(options.SetNetwork1Option(0x10039, 0x10039), 1);
  EXPECT_EQ(options.SetNetwork1Option(0x10036, 0), 1);
  std::string text = Render(Network1Group);
  EXPECT_EQ(text, "@TYV_SET004DHCP003OFF@TYV_SET006IPADDR012192.168.1.20");
  EXPECT_EQ(text.size(), 53u);
}

// The second value of 0x1000F (200) replaces the first; a one-digit value keeps a three-digit
// count, as in "0018": 001, then "8".
TEST_F(SetOptionsTest, FollowsTableOrderAndLastValue) {
  CPJLSetOptions options;
  options.SetPaperInputOption(0x1000B, 1);    // PRIORITYTRAY
  options.SetPaperInputOption(0x1000D, 8);    // BPTRAYCUSTOMWIDTHINCH
  options.SetPaperInputOption(0x1000F, 210);  // BPTRAYCUSTOMWIDTHMM
  options.SetPaperInputOption(0x1000F, 200);
  EXPECT_EQ(Render(PaperInputGroup),
            "@TYV_SET019BPTRAYCUSTOMWIDTHMM003200"
            "@TYV_SET021BPTRAYCUSTOMWIDTHINCH0018"
            "@TYV_SET012PRIORITYTRAY005TRAY1");
  EXPECT_EQ(Render(PaperInputGroup), "<nothing>");  // marks were cleared
}

// A setter returns 0 and marks nothing for an id of another group; SendGroup returns 0 for 10,
// which has no table, and for 99.
TEST_F(SetOptionsTest, SettersOnlyKnowTheirOwnGroup) {
  CPJLSetOptions options;
  EXPECT_EQ(options.SetSystemOption(0x10036, 1), 0);  // DHCP belongs to Network 1
  EXPECT_EQ(Render(SystemGroup), "<nothing>");
  EXPECT_EQ(Render(Network1Group), "<nothing>");
  EXPECT_EQ(options.SendGroup(10), 0);
  EXPECT_EQ(options.SendGroup(99), 0);
}

TEST_F(SetOptionsTest, CountsAndEmptyValues) {
  CPJLSetOptions options;
  options.SetSystemOption(0x10021, 1);  // 2SIDEDPRINT
  EXPECT_EQ(Render(SystemGroup), "@TYV_SET0112SIDEDPRINT009SHORTEDGE");

  SetOptionText(0x10053, "");
  options.SetNetwork2Option(0x10053, 0x10053);  // SNMPCMMNAME with an empty buffer
  EXPECT_EQ(Render(Network2Group), "@TYV_SET011SNMPCMMNAME000");

  options.SetPaperInputOption(0x10006, 0);  // TRAY1CUSTOMSIZEUNIT 0: no unit
  EXPECT_EQ(Render(PaperInputGroup), "@TYV_SET019TRAY1CUSTOMSIZEUNIT000");

  options.SetPrinterOption(0x10069, 18);  // PTSIZE 4.5 points
  EXPECT_EQ(Render(PrinterGroup), "@TYV_SET006PTSIZE005 4.50");
}

// A value with no keyword still sends the element, with count 000 and no text, so nothing left in
// the area is sent.
TEST_F(SetOptionsTest, UnknownValueSendsAnEmptyValueNotStrayDigits) {
  CPJLSetOptions options;
  options.SetSPMode3Option(0x100CD, 9);  // MARKETING has no keyword for 9
  EXPECT_EQ(Render(SPMode3Group), "@TYV_SET009MARKETING000");
  options.SetPaperInputOption(0x10000, -1);  // a tray size list with no selection
  EXPECT_EQ(Render(PaperInputGroup), "@TYV_SET011INTRAY1SIZE000");
}

TEST_F(SetOptionsTest, SharedBufferPairSendsTheKeywordTwice) {
  CPJLSetOptions options;
  SetOptionText(0x10034, "255.255.255.0");
  options.SetNetwork1Option(0x10034, 0x10034);
  options.SetNetwork1Option(0x1003A, 0x1003A);
  EXPECT_EQ(Render(Network1Group), "@TYV_SET010SUBNETMASK013255.255.255.0@TYV_SET010SUBNETMASK013255.255.255.0");
}

// The converter-less MACADDR row sends the value 7 as "007" where the count would stand, with no
// text after it.
TEST_F(SetOptionsTest, MacAddressRowCarriesItsValueInPlaceOfCountAndText) {
  CPJLSetOptions options;
  options.SetNetwork1Option(0x1002F, 7);
  EXPECT_EQ(Render(Network1Group), "@TYV_SET007MACADDR007");
}

// A 1000-byte value or keyword would need a four-digit count, so Append refuses it and leaves the
// text as it was; the first element is 8 + 3 + 8 + 3 + 10 = 32 bytes.
TEST(SetCommandText, RefusesWhatDoesNotFitThreeDigitsOrTheText) {
  SetCommandText text;
  EXPECT_FALSE(text.Append("KEY", std::string(1000, 'x')));
  EXPECT_FALSE(text.Append(std::string(1000, 'K'), "1"));
  EXPECT_EQ(text.Length(), 0);
  EXPECT_TRUE(text.Append("TESTPAGE", "CRREGTRAY1"));
  EXPECT_EQ(text.View(), "@TYV_SET008TESTPAGE010CRREGTRAY1");
  EXPECT_EQ(text.Length(), 32);
  // Two elements of 999-byte values fit in 2,047 bytes; a third does not.
  EXPECT_TRUE(text.Append("A", std::string(999, 'a')));
  // After the first 999-byte element the text holds 32 + 1014 = 1046 bytes; another 1014 would
  // make 2060, past 2,047.
  EXPECT_FALSE(text.Append("B", std::string(999, 'b')));
  EXPECT_EQ(text.Length(), 32 + 8 + 3 + 1 + 3 + 999);
}

}  // namespace
