/*
 * Checks the program's string table and the paper size and type lookups. The string test requires
 * table ids to rise strictly, each text to be what LoadText returns, and ids outside the table to
 * give empty text. The paper tests call FillPaperSizeNames before any lookup, since the lookups
 * read the global PaperSizeTable and PaperTypeTable it fills. They cover known codes, the fall
 * back to element zero for codes with no element, and that a second fill leaves both tables
 * unchanged.
 */
#include "PaperTables.h"
#include "ResourceText.h"

#include <TavrinStrings.h>

#include "test_print.h"

#include <gtest/gtest.h>

#include <platform/window_manager.h>

#include <algorithm>

namespace {

TEST(TavrinStrings, EveryEntryIsLoadedAsTheProgramsOwnString) {
  const auto table = TavrinStringTable();
  ASSERT_FALSE(table.empty());
  // adjacent_find with a >= test stops at the first neighbour pair that does not strictly rise, so
  // reaching end() proves the ids are sorted with no duplicates.
  EXPECT_EQ(std::adjacent_find(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.id >= b.id; }),
            table.end());
  for (const auto& entry : table) EXPECT_EQ(LoadText(entry.id), CString(entry.text)) << entry.id;
  // Ids 1 and 65535 are expected to be outside the table, so loading them gives empty text rather
  // than an error.
  EXPECT_TRUE(LoadText(1).IsEmpty());
  EXPECT_TRUE(LoadText(65535).IsEmpty());
}

TEST(PaperTables, FilledTablesNameTheDeviceCodes) {
  FillPaperSizeNames();
  struct Case {
    BYTE code;
    const wchar_t* size;
  } sizes[] = {{9, L"A4 (210 x 297 mm)"},
               {88, L"B6 JIS (128 x 182 mm)"},
               {1, L"Letter (8.5\" x 11\")"},
               {255, L"Custom Paper Size"},
               {254, L"Any Size"}};
  for (const auto& c : sizes) EXPECT_EQ(GetPaperSizeByID(c.code), c.size) << int(c.code);

  EXPECT_EQ(GetPaperTypeByID(1), L"Plain Paper");
  EXPECT_EQ(GetPaperTypeByID(10), L"Postcard (100 x 148mm)");
  // The name for this code is two spaces, and the lookup returns it as stored, untrimmed.
  EXPECT_EQ(GetPaperTypeByID(18), L"  ");
  EXPECT_EQ(GetPaperTypeByID(254), L"Any Type");
}

TEST(PaperTables, UnknownCodesGiveElementZeroWithATraceAndCodeZeroAnEmptyName) {
  FillPaperSizeNames();
  platform::trace::Capture trace;
  // EXECUTIVE (7), the first B6 (35) and type 11 have no element.
  EXPECT_EQ(GetPaperSizeByID(7), L"Letter (8.5\" x 11\")");
  EXPECT_EQ(GetPaperSizeByID(35), L"Letter (8.5\" x 11\")");
  EXPECT_EQ(GetPaperTypeByID(11), L"Plain Paper");
  // Each lookup that finds no element writes its own banner line to the trace, one for sizes and
  // one for types.
  EXPECT_TRUE(trace.contains(L"--------------GetPaperSizeByID -------------\r\n"));
  EXPECT_TRUE(trace.contains(L"--------------GetPaperTypeByID -------------\r\n"));
  // Unfilled elements hold code 0 and no name.
  EXPECT_EQ(GetPaperSizeByID(0), L"");
  EXPECT_EQ(GetPaperTypeByID(0), L"");
}

TEST(PaperTables, OnlyTheLeadingElementsAreFilledAndRefillingChangesNothing) {
  FillPaperSizeNames();
  // Elements 27 and 15 are the last filled ones, so the size table has 28 named entries ending
  // with 255 and the type table has 16 ending with 254.
  EXPECT_EQ(PaperSizeTable[27].nCode, 255);
  EXPECT_EQ(PaperTypeTable[15].nCode, 254);
  for (int i = 28; i < kPaperSizeElements; ++i) {
    EXPECT_TRUE(PaperSizeTable[i].strName.IsEmpty());
    EXPECT_EQ(PaperSizeTable[i].nCode, 0);
  }
  for (int i = 16; i < kPaperTypeElements; ++i) {
    EXPECT_TRUE(PaperTypeTable[i].strName.IsEmpty());
    EXPECT_EQ(PaperTypeTable[i].nCode, 0);
  }
  // Both tables are snapshotted as name and code pairs so that the refill can be compared element
  // by element. Equal lists show the second fill neither appends, shifts nor renames anything.
  std::vector<std::pair<CString, int>> before;
  for (const auto& e : PaperSizeTable) before.emplace_back(e.strName, e.nCode);
  for (const auto& e : PaperTypeTable) before.emplace_back(e.strName, e.nCode);
  FillPaperSizeNames();
  std::vector<std::pair<CString, int>> after;
  for (const auto& e : PaperSizeTable) after.emplace_back(e.strName, e.nCode);
  for (const auto& e : PaperTypeTable) after.emplace_back(e.strName, e.nCode);
  EXPECT_EQ(before, after);
}

}  // namespace
