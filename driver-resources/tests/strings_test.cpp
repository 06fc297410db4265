/*
 * Checks the library's string table against a fixed list: which numbers hold text, what chosen
 * numbers read, and how option lists, watermark records and counts are laid out in it. Strings are
 * read in two ways. text() goes through LoadStringW, and fromBlock() walks the raw RT_STRING
 * block, and one test requires the two to agree. Every test runs on the module the fixture loads
 * as a data file, so only its resources are read.
 */
#include "pommel_library.h"

#include <array>
#include <string>

namespace pommel_test {
namespace {

// Every string number, by runs.
const std::set<int>& expectedIds() {
  // The runs include both ends. Numbers in the gaps, such as 1325 or 3002, must read as empty.
  static const std::set<int> ids = idsOf({
      {1100, 1100},   {1126, 1129},   {1201, 1218},   {1321, 1324},   {1326, 1330},   {1346, 1346},   {1350, 1357},
      {1368, 1368},   {1458, 1459},   {3000, 3001},   {3003, 3003},   {3005, 3009},   {3011, 3014},   {3017, 3017},
      {3020, 3020},   {3027, 3028},   {3031, 3031},   {3037, 3037},   {3043, 3043},   {3070, 3070},   {3078, 3078},
      {3082, 3082},   {3088, 3088},   {3093, 3093},   {3284, 3289},   {4002, 4008},   {4010, 4011},   {4015, 4018},
      {4020, 4020},   {4025, 4025},   {4029, 4036},   {4041, 4042},   {4051, 4052},   {4061, 4063},   {4094, 4095},
      {10052, 10059}, {10104, 10117}, {10128, 10139}, {10144, 10147}, {10172, 10172}, {10245, 10249}, {11002, 11007},
      {11009, 11009}, {11011, 11012}, {11016, 11033}, {11035, 11037}, {11061, 11063}, {11071, 11076}, {11078, 11080},
      {11089, 11094}, {11097, 11104}, {11110, 11126}, {11140, 11237}, {11239, 11243}, {11247, 11247}, {20000, 20063},
      {20069, 20084},
  });
  return ids;
}

class Strings : public PommelLibrary {
 protected:
  std::wstring text(UINT id) const {
    wchar_t buffer[512];
    // LoadStringW copies at most 511 characters plus a terminator and returns the count copied, or
    // 0 when the number has no text, so a longer string would come back cut.
    int length = LoadStringW(module, id, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, static_cast<size_t>(std::max(length, 0)));
  }

  // String `id` read from its block of sixteen counted UTF-16 strings.
  std::optional<std::wstring> fromBlock(UINT id, WORD language = kDutch) const {
    // Strings sit sixteen to a block, in block id / 16 + 1 and slot id % 16. For example, 3009 is
    // in block 189, slot 1.
    auto block = resource(RT_STRING, static_cast<int>(id / 16 + 1), language);
    if (!block) return std::nullopt;
    size_t offset = 0;
    for (UINT index = 0; index < 16; ++index) {
      // Each slot starts with its length in characters, so an empty slot is only a zero length.
      const WORD length = word(*block, offset);
      offset += 2;
      // A length running past the block's end rejects the whole block instead of reading beyond
      // it. Because word() yields 0 past the end, a block that is too short also ends here.
      if (offset + length * 2u > block->size()) return std::nullopt;
      if (index == id % 16) {
        std::wstring s;
        for (WORD i = 0; i < length; ++i) s += static_cast<wchar_t>(word(*block, offset + i * 2u));
        return s;
      }
      offset += length * 2u;
    }
    return std::nullopt;
  }
};

TEST_F(Strings, HoldsThe407NumbersAndNoOthers) {
  // The count is checked on its own first, so a mistyped run in expectedIds() shows up apart from
  // the library's contents.
  ASSERT_EQ(expectedIds().size(), 407u);
  std::set<int> present;
  // Every 16-bit number is tried. LoadStringW gives empty text both for a missing block and for an
  // empty slot, so empty slots count as absent.
  for (int id = 0; id <= 0xFFFF; ++id)
    if (!text(static_cast<UINT>(id)).empty()) present.insert(id);
  EXPECT_EQ(present, expectedIds());
}

TEST_F(Strings, BlocksReadThroughFindResourceAgreeWithLoadString) {
  for (int id : expectedIds()) {
    SCOPED_TRACE(id);
    auto s = fromBlock(static_cast<UINT>(id));
    // nullopt means a missing block or a length past its end, so any string LoadStringW finds must
    // also be reachable by walking the block.
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, text(static_cast<UINT>(id)));
  }
  // A block holds its sixteen entries and nothing after them.
  size_t total = 0;
  auto block = resource(RT_STRING, 3009 / 16 + 1);
  ASSERT_TRUE(block);
  // Each entry costs its two-byte length plus two bytes per character. The running total is always
  // the offset of the next length, so it is read there.
  for (UINT index = 0; index < 16; ++index) total += 2 + 2u * word(*block, total);
  // Equality means the block has no padding or extra data after its sixteenth entry.
  EXPECT_EQ(total, block->size());
  // A block that is present but has a zero-length slot gives an empty string, not nullopt.
  EXPECT_EQ(fromBlock(3002), L"");  // a paper code without a name: an empty slot
}

TEST_F(Strings, TextsAsTheyStand) {
  struct Case {
    UINT id;
    const wchar_t* text;
  };
  static constexpr Case kCases[] = {
      {1100, L"DUT"},
      {1126, L"inch"},
      {1127, L"cm"},
      {1128, L"Meeteenheid"},
      {1201, L"13"},
      {1202, L"Normaal/medium dik/gerecycled"},
      {1215, L"Normaal (66 tot 74 g/m2)"},
      {1218, L"Envelop"},
      {1321, L"3"},
      {1322, L"Downloaden als TrueType"},
      {1323, L"Downloaden als bitmap"},
      {1324, L"Afdrukken als afbeelding"},
      {1326, L"4"},
      {1327, L"Rechts, dan omlaag"},
      {1328, L"Omlaag, dan rechts"},
      {1329, L"Links, dan omlaag"},
      {1330, L"Omlaag, dan links"},
      {1350, L"Uit"},
      {1354, L"Boekje"},
      {1368, L"Informatie"},
      {1458, L"6"},
      {1459, L"300"},
      {3000, L"Range 3001 - 3304 (256 entries) are paper size names"},
      {3009, L"A4 (210 x 297 mm)"},
      {3070, L"A6 (105 x 148 mm)"},
      {3284, L"Aangepaste papierformaten"},
      {4002, L"Version %s"},
      {4005, L"Beta Build"},
      {4015, L"1 pagina per vel"},
      {4025, L"16 pagina's per vel"},
      {4031, L"5"},
      {4032, L"Autom. ladekeuze"},
      {4033, L"Handinvoer"},
      {4034, L"Lade 1"},
      {4035, L"Lade 2"},
      {4036, L"Handinvoer"},
      {4041, L"1"},
      {4042, L"Standaard uitvoer"},
      {4051, L"1"},
      {4052, L"600 dpi"},
      {4061, L"2"},
      {4062, L"Raster"},
      {4063, L"Lijn"},
      {4095, L"IDS_COLLATE_ON==Dutch"},
      {10053, L"Instellingen opsl. (*.sav)"},
      {10057, L"Kan het bestand niet laden '%s'\n\nToegang is geweigerd.\n"},
      {10104, L"<Untitled>"},
      {10105, L"Factory Defaults"},
      {10106, L"Fout"},
      {10107, L"Waarschuwing"},
      {10116, L"Voer 4-8 cijfers in voor Wachtwoord beveiligde afdruk."},
      {10128, L"Geen"},
      {10129, L"|1|1|URGENT|Arial|100|0|400|0|255,192,192|0|0|52"},
      {10130, L"DRINGEND"},
      {10132, L"VERTROUWELIJK"},
      {10139, L"Times New Roman"},
      {10144, L"[3,87 .. 12,00]"},
      {10147, L"[148,0 .. 457,2]"},
      {10172, L"My User Setting"},
      {10245, L"Het aanmaken van het watermerk is mislukt."},
      {11003, L"OK"},
      {11029, L"Annul."},
      {11061, L"Setup"},
      {11089, L"Papier"},
      {11231, L"Display Tavrin automatically"},
      {20000, L"message begin 20000"},
      {20043, L"Specificeer een geheel getal van 25 tot 400 voor [Zoom]."},
  };
  for (const Case& c : kCases) EXPECT_EQ(text(c.id), c.text) << c.id;
}

TEST_F(Strings, OptionListsAreHeadedByTheirEntryCount) {
  for (UINT head : {1321u, 1326u, 4031u, 4041u, 4051u, 4061u}) {
    SCOPED_TRACE(head);
    // std::stoi throws when the head has no leading digits, which ends the test with an exception
    // rather than a failed expectation.
    const int count = std::stoi(text(head));
    ASSERT_GT(count, 0);
    // For example, 1321 reads 3, so 1322 to 1324 must hold text and 1325 must be empty, which
    // matches the gap between the runs in expectedIds().
    for (UINT entry = head + 1; entry <= head + static_cast<UINT>(count); ++entry) EXPECT_FALSE(text(entry).empty());
    EXPECT_TRUE(text(head + static_cast<UINT>(count) + 1).empty());
  }
  // The paper types' count stands as given although seventeen follow.
  EXPECT_EQ(text(1201), L"13");
  for (UINT entry = 1202; entry <= 1218; ++entry) EXPECT_FALSE(text(entry).empty()) << entry;
}

TEST_F(Strings, PagesPerSheetInOrder) {
  const std::array<std::pair<UINT, int>, 6> kChoices = {
      {{4015, 1}, {4016, 2}, {4017, 4}, {4018, 6}, {4020, 9}, {4025, 16}}};
  for (const auto& [id, pages] : kChoices) {
    const std::wstring s = text(id);
    // stoi reads only the leading digits, so "16 pagina's per vel" gives 16.
    EXPECT_EQ(std::stoi(s), pages) << id;
    EXPECT_NE(s.find(L"per vel"), std::wstring::npos) << id;
  }
}

// Splits a record that starts with a bar at each later bar, so "|1|1|URGENT|..." gives "1", "1",
// "URGENT" and so on. Empty text or text without a leading bar gives no fields. Adjacent bars give
// an empty field, and a trailing bar gives an empty last field.
std::vector<std::wstring> fields(const std::wstring& record) {
  std::vector<std::wstring> out;
  if (record.empty() || record[0] != L'|') return out;
  size_t start = 1;
  for (size_t bar; (bar = record.find(L'|', start)) != std::wstring::npos; start = bar + 1)
    out.push_back(record.substr(start, bar - start));
  out.push_back(record.substr(start));
  return out;
}

TEST_F(Strings, BuiltInWatermarkRecordsHoldTwelveFields) {
  struct Expected {
    const wchar_t* text;
    const wchar_t* size;
    const wchar_t* weight;
    const wchar_t* angle;
  };
  static constexpr Expected kRecords[] = {{L"URGENT", L"100", L"400", L"52"},
                                          {L"CONFIDENTIAL", L"90", L"700", L"54"},
                                          {L"DRAFT", L"200", L"400", L"45"},
                                          {L"ORIGINAL", L"110", L"400", L"45"},
                                          {L"COPY", L"220", L"400", L"45"}};
  const std::set<std::wstring> fonts = {L"Arial", L"Times New Roman", L"Courier New"};
  // The records sit at every second number from 10129 to 10137, each followed by its display name.
  UINT id = 10129;
  int number = 1;
  for (const Expected& e : kRecords) {
    SCOPED_TRACE(id);
    const auto f = fields(text(id));
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], L"1");
    // The second field numbers the records 1 to 5 in order.
    EXPECT_EQ(f[1], std::to_wstring(number++));
    EXPECT_EQ(f[2], e.text);
    EXPECT_TRUE(fonts.count(f[3])) << f[3];
    EXPECT_EQ(f[4], e.size);
    EXPECT_EQ(f[6], e.weight);
    EXPECT_EQ(f[8], L"255,192,192");
    EXPECT_EQ(f[11], e.angle);
    for (size_t flag : {5u, 7u, 9u, 10u}) EXPECT_EQ(f[flag], L"0");
    EXPECT_FALSE(text(id + 1).empty()) << "the display name follows its record";
    id += 2;
  }
}

TEST_F(Strings, LoadStringCutsAndLends) {
  wchar_t small[5];
  // With room for five characters, LoadStringW copies four plus the terminator and returns 4.
  EXPECT_EQ(LoadStringW(module, 3009, small, 5), 4);
  EXPECT_STREQ(small, L"A4 (");
  const wchar_t* lent = nullptr;
  // A buffer size of 0 makes LoadStringW store a read-only pointer into the resource instead of
  // copying. That text is not terminated, so the returned length is what bounds it.
  const int length = LoadStringW(module, 3009, reinterpret_cast<LPWSTR>(&lent), 0);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(std::wstring(lent, static_cast<size_t>(length)), L"A4 (210 x 297 mm)");
  // An empty slot returns 0 and still writes a terminator into the first character.
  EXPECT_EQ(LoadStringW(module, 3002, small, 5), 0);
  EXPECT_EQ(small[0], L'\0');
}

TEST_F(Strings, BlocksExistOnlyInDutch) {
  EXPECT_TRUE(fromBlock(10106, kDutch));
  // The same block must not be found under US English or Dutch (Belgium), so the library carries
  // strings in no second language.
  EXPECT_FALSE(fromBlock(10106, kEnglishUs));
  EXPECT_FALSE(fromBlock(10106, MAKELANGID(LANG_DUTCH, 2)));  // Dutch (Belgium)
  // 20100 falls in block 1257. That is the block after 1256, which holds 20080 to 20095 and so the
  // last string, 20084.
  EXPECT_FALSE(resource(RT_STRING, 20100 / 16 + 1)) << "no block beyond the last string";
}

}  // namespace
}  // namespace pommel_test
