// The one reading of a store's header and lines (store_text.h), and its
// read-modify-write: what reads as which store, and what is never written over.
#include "scoped_machine.h"

#include "../../src/files/store_text.h"

#include <platform/files.h>
#include <platform/test_folder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::detail::editStore;
using platform::detail::parseStoreText;
using platform::detail::StoreFormat;
using platform::detail::StoreState;
using platform::detail::StoreText;

// Version 2 is current: 1 still reads as Current, and 3 and above read as Newer. The field bound
// counts across all records: two records of three fields read, and one more field is refused.
constexpr StoreFormat kFormat{"ORVAN-TEST", 2, 3, nullptr, 6};  // at most 3 records, 6 fields

// Copies the parsed records into strings so whole lists compare with EXPECT_EQ.
std::vector<std::string> records(const StoreText& text) { return {text.records.begin(), text.records.end()}; }

// Gives each state a printable name, so a mismatch shows names rather than numbers; "?" covers a
// value outside the enum.
const char* name(StoreState state) {
  switch (state) {
    case StoreState::Empty:
      return "Empty";
    case StoreState::Current:
      return "Current";
    case StoreState::Newer:
      return "Newer";
    case StoreState::NotRecognised:
      return "NotRecognised";
    case StoreState::TooManyRecords:
      return "TooManyRecords";
  }
  return "?";
}

TEST(StoreText, ReadsEveryFormOfTheHeaderAndTellsWhatItIsNot) {
  using enum StoreState;
  const std::vector<std::string> ab = {"a", "b"};
  // Refused forms give version 0 and no records, while TooManyRecords keeps version 2 but drops
  // the records. 4000000000 fits in an unsigned and reads as Newer; 99999999999 does not and is
  // refused. A second space, a sign, a decimal point, a leading space, a NUL or a second BOM all
  // refuse the header. Blank lines vanish, but a record keeps its own tabs.
  const struct {
    std::string bytes;
    StoreState state;
    unsigned version;
    std::vector<std::string> records;
  } cases[] = {
      {"", Empty, 0, {}},
      {"\n \t\r\n\n", Empty, 0, {}},
      {"\xEF\xBB\xBF", Empty, 0, {}},
      {"ORVAN-TEST 2\na\nb\n", Current, 2, ab},
      {"ORVAN-TEST 1\na\nb\n", Current, 1, ab},
      {"ORVAN-TEST 2", Current, 2, {}},
      {"ORVAN-TEST 2\r\na\r\nb\r\n", Current, 2, ab},
      {"ORVAN-TEST 2\ra\rb\r", Current, 2, ab},
      {"\xEF\xBB\xBFORVAN-TEST 2\na\nb", Current, 2, ab},
      {"ORVAN-TEST 2 \t \na\n\n\r\n  \nb\n", Current, 2, ab},
      {"ORVAN-TEST 2\n\ta=1\t\n", Current, 2, {"\ta=1\t"}},
      {"ORVAN-TEST 3\na\nb\n", Newer, 3, ab},
      {"ORVAN-TEST 4000000000\r\na\n", Newer, 4000000000u, {"a"}},
      {"ORVAN-TEST 2\na\nb\nc\n", Current, 2, {"a", "b", "c"}},
      {"ORVAN-TEST 2\na\nb\nc\nd\n", TooManyRecords, 2, {}},
      {"ORVAN-TEST 2\na\tb\tc\nd\te\tf\n", Current, 2, {"a\tb\tc", "d\te\tf"}},
      {"ORVAN-TEST 2\na\tb\tc\nd\te\tf\tg\n", TooManyRecords, 2, {}},
      {"ORVAN-TEST 2\n#\t\t\t\t\t\t\n", TooManyRecords, 2, {}},
      {"ORVAN-TEST 0\na\n", NotRecognised, 0, {}},
      {"ORVAN-TEST 99999999999\na\n", NotRecognised, 0, {}},
      {"ORVAN-TEST 2.0\na\n", NotRecognised, 0, {}},
      {"ORVAN-TEST +2\na\n", NotRecognised, 0, {}},
      {"ORVAN-TEST  2\na\n", NotRecognised, 0, {}},
      {"ORVAN-TEST\na\n", NotRecognised, 0, {}},
      {"ORVAN-TESTS 2\na\n", NotRecognised, 0, {}},
      {" ORVAN-TEST 2\na\n", NotRecognised, 0, {}},
      {"ORVAN-OTHER 2\na\n", NotRecognised, 0, {}},
      {"a\nb\n", NotRecognised, 0, {}},
      {std::string("ORVAN-TEST 2\0\na\n", 16), NotRecognised, 0, {}},
      {std::string("\0\0\0\0", 4), NotRecognised, 0, {}},
      {"\xEF\xBB\xBF\xEF\xBB\xBFORVAN-TEST 2\n", NotRecognised, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const StoreText text = parseStoreText(c.bytes, kFormat);
    EXPECT_STREQ(name(text.state), name(c.state));
    EXPECT_EQ(text.version, c.version);
    EXPECT_EQ(records(text), c.records);
    // Only Empty, Current and Newer may be written. A file past a bound, or one that is not this
    // store, never is.
    EXPECT_EQ(text.writable(), c.state == Empty || c.state == Current || c.state == Newer);
  }
}

TEST(StoreText, ARewriteKeepsANewerHeaderAndWritesItsOwnOtherwise) {
  // An empty or older store is rewritten under version 2, dropping a BOM, CR LF and trailing
  // blanks. A newer version, 7, is kept as read.
  EXPECT_EQ(storeHeader(parseStoreText("", kFormat), kFormat), "ORVAN-TEST 2\n");
  EXPECT_EQ(storeHeader(parseStoreText("ORVAN-TEST 1\r\n", kFormat), kFormat), "ORVAN-TEST 2\n");
  EXPECT_EQ(storeHeader(parseStoreText("\xEF\xBB\xBFORVAN-TEST 2 \n", kFormat), kFormat), "ORVAN-TEST 2\n");
  EXPECT_EQ(storeHeader(parseStoreText("ORVAN-TEST 7\n", kFormat), kFormat), "ORVAN-TEST 7\n");
}

// Adds the record "new" to a store, keeping every record it has.
int addRecord(const std::filesystem::path& file) {
  // The callback gets the parsed store and fills `out` with what follows the header. editStore
  // writes the header itself, as the expected texts show, and returns 0 or an error code.
  return editStore(file, kFormat, [](const StoreText& text, std::string& out) {
    // Records go back with LF ends whatever they were read with, as the CR LF case shows.
    for (const auto record : text.records) (out += record) += '\n';
    out += "new\n";
    return true;
  });
}

TEST(StoreText, AnEditKeepsWhatItReadsAndNeverWritesOverAFileThatIsNotTheStore) {
  platform::testing::TempFolder folder;
  using platform::detail::kStoreFull;
  using platform::detail::kStoreRefused;
  // Three records read, but adding a fourth gives kStoreFull. A file already holding four is
  // refused outright as kStoreRefused.
  const struct {
    std::string before;
    int error;
    std::string after;  // on an error, the file as it was
  } cases[] = {
      {"", 0, "ORVAN-TEST 2\nnew\n"},
      {"\xEF\xBB\xBFORVAN-TEST 1 \r\na\r\nb\r\n", 0, "ORVAN-TEST 2\na\nb\nnew\n"},
      {"ORVAN-TEST 5\na\n", 0, "ORVAN-TEST 5\na\nnew\n"},
      {"ORVAN-OTHER 2\na\n", kStoreRefused, {}},
      {std::string("\x7F"
                   "ELF\0\0\x01",
                   7),
       kStoreRefused,
       {}},
      {"ORVAN-TEST 2\na\nb\nc\nd\n", kStoreRefused, {}},
      {"ORVAN-TEST 2\na\nb\nc\n", kStoreFull, {}},  // a fourth record would pass the bound
      {"ORVAN-TEST 2\na\t1\tb\t2\n", 0, "ORVAN-TEST 2\na\t1\tb\t2\nnew\n"},
      {"ORVAN-TEST 2\na\t1\tb\t2\tc\t3\n", kStoreFull, {}},  // a seventh field would pass the bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    const auto file = folder / "store";
    // Removing the file first makes every case start from its own bytes. An empty `before` writes
    // no file at all, so the first case edits a missing file and creates it under a version 2
    // header.
    std::filesystem::remove(file);
    if (!c.before.empty()) std::ofstream(file, std::ios::binary) << c.before;
    EXPECT_EQ(addRecord(file), c.error);
    // On either error the file must be byte-identical to what was there.
    EXPECT_EQ(readFile(file), c.error ? c.before : c.after);
  }
  // The two store errors map to Win32 codes: a refused file reads as invalid data, a full store as
  // a full disk.
  EXPECT_EQ(platform::errorFromErrno(kStoreRefused), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(platform::errorFromErrno(kStoreFull), static_cast<DWORD>(ERROR_DISK_FULL));
}

}  // namespace
