/*
 * Tests AddressBookFile, which reads and writes the address book file, and CZKAAddressBookDB, the
 * in-memory book. The file tests cover an exact byte round trip, how the length field follows the
 * records, damaged files that load empty and are never overwritten, and a failed write that keeps
 * the old file. The book tests cover the 1,000-entry limit, deleting with group cleanup and
 * renumbering, lookups, the sole-group listing, rebuilding memberships, and the limit on field
 * length. Each fixture test works in its own TempFolder with a file named faxtoset.cfg.
 */
#include "AddressBook.h"
#include "fennix_test_support.h"

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

// Contacts 0 (in group 3), 1 (in groups 3 and 4) and 2; group 3 {0, 1}; group 4 {1}.
std::vector<FileEntry> SmallBook() {
  // A contact's members list holds the groups it belongs to, while a group's list holds its
  // contacts.
  FileEntry alice = Contact(0, u"Alice", u"0101", u"Acme");
  alice.members = {3};
  FileEntry bob = Contact(1, u"Bob", u"0202");
  bob.members = {3, 4};
  return {alice, bob, Contact(2, u"\u5c71\u7530", u"0303"), Group(3, u"Team", {0, 1}), Group(4, u"Solo", {1})};
}

class AddressBookFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path file = folder / "faxtoset.cfg";
  AddressBookFile bookFile{folder.win("faxtoset.cfg")};
  CZKAAddressBookDB book;
};

TEST_F(AddressBookFileTest, ReadsEveryFieldAndWritesTheSameBytesBack) {
  FileEntry full = Contact(0, u"\u5c71\u7530 \u592a\u90ce", u"03-1234 P#*", u"\u682a\u5f0f\u4f1a\u793e");
  full.department = u"Sales";
  full.telephone = u"555";
  full.nameReading = u"\u3084\u307e\u3060";
  full.companyReading = u"kabu";
  full.members = {1};
  FileEntry group = Group(1, u"All", {0});
  group.inRecipients = 1;
  // The two trailer values are written into the file, and the loaded trailer must give back
  // -123456.
  const auto bytes = BookBytes::File({full, group}, 7, -123456);
  WriteBytes(file, bytes);

  ASSERT_EQ(bookFile.Load(book), AddressBookFile::State::Loaded);
  ASSERT_EQ(book.GetCount(), 2u);
  const tagAddressRecord& r = *book.Record(0);
  EXPECT_EQ(FieldText(r.name), L"\u5c71\u7530 \u592a\u90ce");
  EXPECT_EQ(FieldText(r.fax), L"03-1234 P#*");
  EXPECT_EQ(FieldText(r.company), L"\u682a\u5f0f\u4f1a\u793e");
  EXPECT_EQ(FieldText(r.department), L"Sales");
  EXPECT_EQ(FieldText(r.telephone), L"555");
  EXPECT_EQ(FieldText(r.nameReading), L"\u3084\u307e\u3060");
  EXPECT_EQ(FieldText(r.companyReading), L"kabu");
  EXPECT_EQ(r.members, std::vector<uint16_t>{1});
  EXPECT_EQ(book.Record(1)->type, kGroup);
  EXPECT_EQ(book.Record(1)->inRecipients, 1);
  EXPECT_EQ(bookFile.trailer().pageValue, -123456);

  // The file is removed first, so Save must write it anew; its bytes must equal the original
  // exactly.
  std::filesystem::remove(file);
  ASSERT_TRUE(bookFile.Save(book));
  EXPECT_EQ(ReadBytes(file), bytes);
  // No temporary or backup file may be left beside the book after saving.
  EXPECT_EQ(FileNames(folder.path()), std::set<std::string>{"faxtoset.cfg"});
}

TEST_F(AddressBookFileTest, SizesFollowTheRecordsAndTheirLists) {
  // A book a new dialog creates: L 774, N 0, 766 zero bytes, value 0.
  ASSERT_EQ(bookFile.Load(book), AddressBookFile::State::Missing);
  ASSERT_TRUE(bookFile.Save(book));
  auto bytes = ReadBytes(file);
  ASSERT_EQ(bytes.size(), 778u);
  // Bytes 0x06 0x03 are 774 in little-endian order, and 774 + 4 = 778, so the length field counts
  // only the bytes after itself.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x06, 0x03, 0, 0}));
  EXPECT_TRUE(std::all_of(bytes.begin() + 4, bytes.end(), [](uint8_t b) { return b == 0; }));

  // One contact without a list and one group of two members (each 2 bytes).
  book.AddRecord(MakeContact(L"A", L"1"));
  tagAddressRecord group;
  group.type = kGroup;
  SetFieldText(group.name, L"G");
  group.members = {0, 0};
  book.AddRecord(group);
  ASSERT_TRUE(bookFile.Save(book));
  bytes = ReadBytes(file);
  ASSERT_EQ(bytes.size(), 2198u);
  // The low two bytes of the length give 2194, which is again 4 less than the file size. The 1420
  // bytes added cover two records and the group's two 2-byte members.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 2194);
}

TEST_F(AddressBookFileTest, APageValueOfThreeBytesReadsWithAZeroHighByte) {
  auto bytes = BookBytes::File({Contact(0, u"A", u"1")}, 0, 0x00ABCDEF);
  // Dropping the last byte and lowering the length by one leaves a page value of three bytes.
  // 0x00ABCDEF fits in three bytes, so a zero high byte reads it back unchanged.
  bytes.pop_back();
  bytes[0] = static_cast<uint8_t>(bytes[0] - 1);
  WriteBytes(file, bytes);
  ASSERT_EQ(bookFile.Load(book), AddressBookFile::State::Loaded);
  EXPECT_EQ(bookFile.trailer().pageValue, 0x00ABCDEF);
}

// Each damaged file reads as an empty book, and saving refuses to replace it.
TEST_F(AddressBookFileTest, ADamagedFileIsAnEmptyBookAndIsNeverOverwritten) {
  const auto sound = BookBytes::File(SmallBook());
  auto withLength = [](std::vector<uint8_t> b, uint32_t length) {
    // Writes `length` little-endian into bytes 0-3.
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    return b;
  };
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    auto b = sound;
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Records start after the 4-byte length and the count at byte 4.
  constexpr size_t kFirst = 8;  // the first record
  auto edited = [](auto&& edit) {
    auto entries = SmallBook();
    edit(entries);
    return BookBytes::File(entries);
  };
  std::vector<uint8_t> tooMany = sound;
  // 0x03E9 is 1001, one past the book's limit of 1,000.
  tooMany[4] = 0xE9;  // N = 1001
  tooMany[5] = 0x03;
  // Each case is a valid file with exactly one thing damaged. The "L of 4 GB" case uses
  // 0xFFFFFFF0, which goes past 32 bits once the 4 length bytes are added.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"N above 1,000", tooMany},
      {"L = 0", withLength(sound, 0)},
      {"L past the file's end", withLength(sound, static_cast<uint32_t>(sound.size()))},
      {"L of 4 GB", withLength(sound, 0xFFFFFFF0u)},
      {"L too small for N records", withLength(std::vector<uint8_t>(sound.begin(), sound.begin() + 700), 696)},
      {"trailer two bytes short",
       withLength(std::vector<uint8_t>(sound.begin(), sound.end() - 2), static_cast<uint32_t>(sound.size() - 6))},
      {"member count past the end", patched(kFirst + 701, {0xFF, 0xFF})},
      {"member index past the book", patched(kFirst + 708, {5, 0})},
      {"record index not its position", patched(kFirst + 703, {1, 0, 0, 0})},
      {"name without terminator",
       [&] {
         auto b = sound;
         // Fills 68 bytes, which is 34 UTF-16 units. That leaves the name field of the first
         // record with no zero terminator, since a name holds at most 33 characters.
         std::fill(b.begin() + kFirst + 1, b.begin() + kFirst + 69, uint8_t{'A'});
         return b;
       }()},
      {"a group of type 2", edited([](auto& e) { e[3].type = 2; })},
      {"a contact of type 255 with members", edited([](auto& e) { e[0].type = 255; })},
      {"a group listing a group", edited([](auto& e) {
         e[3].members = {0, 4};
       })},
      {"a group listing itself", edited([](auto& e) { e[4].members = {4}; })},
      {"ESC in a name", edited([](auto& e) {
         e[2].name =
             u"Mallory\x1b\x1b"
             u"0999";
       })},
      {"a line break in a company", edited([](auto& e) { e[0].company = u"Acme\r\nLtd"; })},
      {"a tab in a fax number", edited([](auto& e) { e[1].fax = u"02\t02"; })},
      {"only four bytes", {4, 0, 0, 0}},
      {"empty file", {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    WriteBytes(file, each.bytes);
    // A stale entry is added before each load, which shows that a Damaged load empties the book.
    book.AddRecord(MakeContact(L"Stale", L"9"));
    EXPECT_EQ(bookFile.Load(book), AddressBookFile::State::Damaged);
    EXPECT_EQ(bookFile.error(), ERROR_INVALID_DATA);
    EXPECT_EQ(book.GetCount(), 0u);
    book.AddRecord(MakeContact(L"New", L"1"));
    // Save is refused, so the damaged bytes on disk stay exactly as they were.
    EXPECT_FALSE(bookFile.Save(book));
    EXPECT_EQ(ReadBytes(file), each.bytes);
  }
}

TEST_F(AddressBookFileTest, AFailedWriteLeavesTheOldFileWhole) {
  const auto bytes = BookBytes::File(SmallBook());
  WriteBytes(file, bytes);
  ASSERT_EQ(bookFile.Load(book), AddressBookFile::State::Loaded);
  // A read-only file makes replacing it fail.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);  // the file cannot be replaced
  book.AddRecord(MakeContact(L"New", L"1"));
  EXPECT_FALSE(bookFile.Save(book));
  EXPECT_EQ(ReadBytes(file), bytes);
}

TEST(AddressBook, AFullBookRefusesTheNextEntry) {
  CZKAAddressBookDB book;
  // AddRecord returns the new count, which runs from 1 to 1000.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(book.AddRecord(MakeContact(L"C" + std::to_wstring(i), L"1")), i + 1);
  EXPECT_TRUE(book.IsFull());
  // The 1001st entry returns kFull, and the count stays at 1000.
  EXPECT_EQ(book.AddRecord(MakeContact(L"One more", L"1")), CZKAAddressBookDB::kFull);
  EXPECT_EQ(book.GetCount(), 1000u);
  EXPECT_EQ(book.Record(999)->index, 999);
}

TEST(AddressBook, DeletingTheOnlyMemberOfAGroupDeletesTheGroupAndRenumbers) {
  // Bob (1) is the only member of Solo (4): both go; Alice, Yamada and Team move down.
  CZKAAddressBookDB book = LoadedBook(SmallBook());
  // Record 1 is the only member of group 4, so both are removed. The old group 3 becomes record 2
  // with members {0}, and contact 0's group list becomes {2}.
  ASSERT_TRUE(book.DeleteRecord(1));
  ASSERT_EQ(book.GetCount(), 3u);
  EXPECT_EQ(FieldText(book.Record(0)->name), L"Alice");
  EXPECT_EQ(FieldText(book.Record(2)->name), L"Team");
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(book.Record(p)->index, static_cast<int32_t>(p));
  EXPECT_EQ(book.Record(2)->members, std::vector<uint16_t>{0});
  EXPECT_EQ(book.Record(0)->members, std::vector<uint16_t>{2});
  EXPECT_FALSE(book.DeleteRecord(3));
}

TEST(AddressBook, DeletingOneOfThreeMembersKeepsTheOthersInOrder) {
  CZKAAddressBookDB book =
      LoadedBook({Contact(0, u"A", u"1"), Contact(1, u"B", u"2"), Contact(2, u"C", u"3"), Group(3, u"G", {2, 0, 1})});
  ASSERT_TRUE(book.DeleteRecord(0));
  ASSERT_EQ(book.GetCount(), 3u);
  // Removing contact 0 from {2, 0, 1} gives {1, 0}: index 2 shifts to 1, 0 is dropped, 1 shifts to
  // 0, and the order is kept.
  EXPECT_EQ(book.Record(2)->members, (std::vector<uint16_t>{1, 0}));
}

TEST(AddressBook, FindsByFieldsAndByName) {
  CZKAAddressBookDB book = LoadedBook(SmallBook());
  tagAddressRecord probe = MakeContact(L"Alice", L"0101", L"Acme");
  // FindRecord needs every field to match, with case counting, and returns the position or -1.
  EXPECT_EQ(book.FindRecord(probe), 0);
  SetFieldText(probe.company, L"acme");  // case counts
  EXPECT_EQ(book.FindRecord(probe), -1);
  probe.index = 0;
  EXPECT_EQ(book.FindContactByName(probe, false), 0);
  // With true, the record at probe.index is passed over, so the only match gives -1.
  EXPECT_EQ(book.FindContactByName(probe, true), -1);
  SetFieldText(probe.name, L"Team");
  EXPECT_EQ(book.FindContactByName(probe, false), -1);
  EXPECT_EQ(book.FindGroupByName(probe), 3);
  probe.index = 3;
  // The group lookup likewise passes over the record at probe.index.
  EXPECT_EQ(book.FindGroupByName(probe), -1);
}

TEST(AddressBook, ListsAtMostTenSoleGroups) {
  std::vector<FileEntry> entries = {Contact(0, u"A", u"1")};
  // Builds twelve groups, named G followed by one letter from b onward, each holding only contact
  // 0.
  for (int i = 1; i <= 12; ++i) entries.push_back(Group(i, u"G" + std::u16string(1, u'a' + i), {0}));
  CZKAAddressBookDB book = LoadedBook(entries);
  std::wstring text;
  ASSERT_TRUE(book.ListSoleGroups(0, text));
  // Only the first ten groups are listed, then a "..." line.
  EXPECT_EQ(text, L"[Gb]\n[Gc]\n[Gd]\n[Ge]\n[Gf]\n[Gg]\n[Gh]\n[Gi]\n[Gj]\n[Gk]\n...\n");
  // Position 13 is past the book's 13 records, so nothing is listed.
  EXPECT_FALSE(book.ListSoleGroups(13, text));
}

TEST(AddressBook, RebuildsEachContactsGroups) {
  CZKAAddressBookDB book = LoadedBook(SmallBook());
  // Empties the contacts' group lists, so they can only come back from the groups' member lists.
  for (uint32_t p = 0; p < 3; ++p) book.Record(p)->members.clear();
  book.RebuildMemberships();
  EXPECT_EQ(book.Record(0)->members, std::vector<uint16_t>{3});
  EXPECT_EQ(book.Record(1)->members, (std::vector<uint16_t>{3, 4}));
  EXPECT_TRUE(book.Record(2)->members.empty());
}

TEST(AddressBook, ATextTooLongForItsFieldIsRefusedNotCut) {
  tagAddressRecord r;
  EXPECT_TRUE(SetFieldText(r.name, std::wstring(33, L'x')));
  // A name takes at most 33 characters; 34 are refused, and the old text is kept.
  EXPECT_FALSE(SetFieldText(r.name, std::wstring(34, L'y')));
  EXPECT_EQ(FieldText(r.name), std::wstring(33, L'x'));
}

}  // namespace
}  // namespace fennix::test
