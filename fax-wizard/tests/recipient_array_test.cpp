/*
 * Checks CRecipientArray, the wizard's list of at most kMaxEntries (100) recipients, and the
 * number rules applied to typed and book numbers. Entries are keyed by the book index, or by a
 * typed key from NextTypedKey, which starts at 1000. Adding a key already present only raises its
 * RefCount, and ReleaseKey lowers it, removing the entry at zero. GetAt and GetPart read an
 * entry's name, company and fax, and CopyTo and CopyFrom copy the list with counts reset or kept.
 */
#include "RecipientArray.h"
#include "fennix_test_support.h"

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

// The key decides whether AddEntry makes a new entry or only counts an existing one.
tagAddressRecord Indexed(int index, const std::wstring& name, const std::wstring& fax, const std::wstring& company) {
  tagAddressRecord r = MakeContact(name, fax, company);
  r.index = index;
  return r;
}

TEST(RecipientArray, AContactReachedTwiceIsOneEntryWithACount) {
  CRecipientArray list;
  list.AddEntry(Indexed(5, L"Eve", L"555", L"Acme"), false);
  // A group holding 5 and 7.
  list.AddEntry(Indexed(5, L"Eve", L"555", L"Acme"), false);
  list.AddEntry(Indexed(7, L"Sam", L"777", L""), false);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.RefCount(0), 2);
  // GetAt joins name, company and fax, in that order, with ESC (\x1b) between them.
  EXPECT_EQ(list.GetAt(0),
            L"Eve\x1b"
            L"Acme\x1b"
            L"555");
  // Deleting the group's node releases both members.
  list.ReleaseKey(5);
  // Key 5 drops from 2 to 1 and stays; key 7 drops to 0 and its entry is removed.
  list.ReleaseKey(7);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Key(0), 5);
  EXPECT_EQ(list.RefCount(0), 1);
  list.ReleaseKey(42);  // unknown: ignored
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(RecipientArray, TypedKeysAreNeverReused) {
  CRecipientArray list;
  for (const wchar_t* number : {L"100", L"200"}) {
    tagAddressRecord typed = Indexed(list.NextTypedKey(), L"", number, L"");
    list.AddEntry(typed, true);
  }
  EXPECT_EQ(list.Key(0), 1000);
  EXPECT_EQ(list.Key(1), 1001);
  list.ReleaseKey(1000);
  list.ReleaseKey(1001);
  EXPECT_EQ(list.GetCount(), 0);
  // Releasing every typed entry does not rewind NextTypedKey.
  EXPECT_EQ(list.NextTypedKey(), 1002);
}

TEST(RecipientArray, PartsOfAnEntry) {
  CRecipientArray list;
  list.AddEntry(Indexed(1000, L"", L"0P12", L""), true);
  list.AddEntry(Indexed(3, L"Ann", L"33", L"Co"), false);
  const struct {
    int position, part;
    const wchar_t* text;
  } cases[] = {{0, 0, L""}, {0, 1, L""}, {0, 2, L"0P12"}, {1, 0, L"Ann"}, {1, 1, L"Co"}, {1, 2, L"33"}, {1, 3, L""}};
  // Parts 0, 1 and 2 are name, company and fax, and part 3 gives an empty string; a position past
  // the list throws std::out_of_range.
  for (const auto& each : cases) EXPECT_EQ(list.GetPart(each.position, each.part), each.text);
  EXPECT_THROW(list.GetPart(2, 0), std::out_of_range);
}

TEST(RecipientArray, CopyToGivesCountsOfOne) {
  CRecipientArray list, copy, again;
  list.AddEntry(Indexed(4, L"A", L"1", L""), false);
  list.AddEntry(Indexed(4, L"A", L"1", L""), false);
  list.AddEntry(Indexed(1000, L"", L"2", L""), true);
  list.CopyTo(copy);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.RefCount(0), 1);
  EXPECT_EQ(copy.GetAt(1), list.GetAt(1));
  // CopyTo resets each count to 1, and the copy's next typed key is 1001, one past the typed key
  // 1000 it holds; CopyFrom keeps the counts.
  EXPECT_EQ(copy.NextTypedKey(), 1001);
  again.CopyFrom(list);
  EXPECT_EQ(again.RefCount(0), 2);
  EXPECT_EQ(again.Key(1), 1000);
}

TEST(RecipientArray, AFullListNeverGrowsPastAHundred) {
  CRecipientArray list;
  for (int i = 0; i < CRecipientArray::kMaxEntries; ++i) list.AddEntry(Indexed(i, L"", L"1", L""), false);
  // The 101st distinct key throws std::length_error and the list stays at 100; a key already
  // present still gains a count.
  EXPECT_THROW(list.AddEntry(Indexed(500, L"", L"1", L""), false), std::length_error);
  EXPECT_EQ(list.GetCount(), 100);
  list.AddEntry(Indexed(99, L"", L"1", L""), false);  // a known key only counts
  EXPECT_EQ(list.RefCount(99), 2);
}

TEST(NumberRules, KeystrokeFilter) {
  const struct {
    wchar_t typed, passed;
  } cases[] = {{L'0', L'0'}, {L'9', L'9'},   {L'p', L'P'}, {L'P', L'P'}, {L'#', L'#'}, {L'*', L'*'}, {L'-', L'-'},
               {L' ', L' '}, {L'\b', L'\b'}, {L'a', 0},    {L'x', 0},    {L'+', 0},    {L'(', 0},    {L'\t', 0}};
  // Digits, P (a lower-case p is raised to P), #, *, -, blank and backspace pass; any other key
  // maps to 0.
  for (const auto& each : cases) EXPECT_EQ(FilterNumberKey(each.typed), each.passed) << int(each.typed);
}

TEST(NumberRules, FaxAndTelephoneValidity) {
  const struct {
    const wchar_t* number;
    bool validFax, validTelephone;
  } cases[] = {
      {L"", false, true},      {L"03-1234 5678", true, true}, {L"0P#*p", true, true},
      {L"12x4", false, false}, {L"+4930", false, false},      {L"12\t3", false, false},
  };
  // An empty number is no valid fax number but a valid telephone number. Letters other than P, a
  // '+' or a tab make both invalid.
  for (const auto& each : cases) {
    tagAddressRecord r;
    SetFieldText(r.fax, each.number);
    SetFieldText(r.telephone, each.number);
    EXPECT_EQ(IsValidFaxNumber(r), each.validFax) << "'" << std::filesystem::path(each.number) << "'";
    EXPECT_EQ(IsValidTelephone(r), each.validTelephone) << "'" << std::filesystem::path(each.number) << "'";
  }
}

TEST(NumberRules, TypedNumbersAreTrimmedOfBlanks) {
  // Blanks and tabs go only from both ends; the inner blank stays.
  EXPECT_EQ(TrimBlanks(L" \t 0123 45\t "), L"0123 45");
  EXPECT_EQ(TrimBlanks(L" \t "), L"");
  EXPECT_EQ(TrimBlanks(L""), L"");
}

}  // namespace
}  // namespace fennix::test
