/*
 * Tests the access-code rules on raw blocks made by readBlock. Codes placed at offset 46 of block
 * 5 and offset 56 of block 9 are matched against an entry; cleared blocks, or blocks carrying
 * another number, give no code. Byte 57 of block 1 decides whether a code is required. New codes
 * are checked for printable text, length, confirmation and allowed characters.
 */
#include "AccessCode.h"

#include "block_builder.h"
#include "test_print.h"

#include <gtest/gtest.h>

namespace {

struct DeviceCodes {
  TestBlock block5 = readBlock(5);
  TestBlock block9 = readBlock(9);
  // The first code is written at byte 46 of block 5 and the second at byte 56 of block 9, the
  // offsets the access-code readers look at.
  DeviceCodes(std::string_view first, std::string_view second) {
    putText(block5, 46, first);
    putText(block9, 56, second);
  }
  std::optional<BYTE> modeFor(const CString& entry) const {
    return AccessModeForEntry(entry, FirstAccessCode(block5), SecondAccessCode(block9));
  }
};

TEST(AccessCode, EntriesGiveTheirAccessLevel) {
  const DeviceCodes device("AB12", "XY");
  EXPECT_EQ(device.modeFor(L"AB12"), kAccessFirstCode);
  EXPECT_EQ(device.modeFor(L"XY"), kAccessSecondCode);
  EXPECT_EQ(device.modeFor(L""), kAccessEmptyCode);
  EXPECT_EQ(device.modeFor(L"ab12"), std::nullopt);  // case matters
  // Matching is exact: a missing last character or a trailing space fails just as a change of case
  // does.
  EXPECT_EQ(device.modeFor(L"AB1"), std::nullopt);
  EXPECT_EQ(device.modeFor(L"AB12 "), std::nullopt);
}

TEST(AccessCode, EightCharacterCodesAreComparedWhole) {
  const DeviceCodes device("12345678", "abcdefgh");
  EXPECT_EQ(FirstAccessCode(device.block5), CString(L"12345678"));
  EXPECT_EQ(device.modeFor(L"12345678"), kAccessFirstCode);
  EXPECT_EQ(device.modeFor(L"abcdefgh"), kAccessSecondCode);
  // Seven characters of an eight-character code do not match, so the whole stored code is
  // compared.
  EXPECT_EQ(device.modeFor(L"1234567"), std::nullopt);
}

TEST(AccessCode, AnEmptyDeviceCodeMatchesTheEmptyEntryOnlyWhenItsBlockWasRead) {
  // A device that reports an empty first code: the empty entry gives level 1.
  const DeviceCodes emptyFirst("", "XY");
  EXPECT_EQ(emptyFirst.modeFor(L""), kAccessFirstCode);
  const DeviceCodes emptySecond("AB12", "");
  EXPECT_EQ(emptySecond.modeFor(L""), kAccessSecondCode);

  // Slots that a failed read cleared never match: not the empty entry, and
  // never the service level.
  const TestBlock cleared{};
  EXPECT_EQ(FirstAccessCode(cleared), std::nullopt);
  // An empty entry with neither code readable still gives kAccessEmptyCode, not a code level.
  EXPECT_EQ(AccessModeForEntry(L"", FirstAccessCode(cleared), SecondAccessCode(cleared)), kAccessEmptyCode);
  EXPECT_EQ(AccessModeForEntry(L"", FirstAccessCode(emptySecond.block5), SecondAccessCode(cleared)), kAccessEmptyCode);
  // A block echoed under another number does not count either.
  TestBlock wrongNumber = readBlock(6);
  EXPECT_EQ(SecondAccessCode(wrongNumber), std::nullopt);
}

TEST(AccessCode, ProtectionIsAssumedWhenBlockOneWasNotRead) {
  TestBlock block1 = readBlock(1);
  EXPECT_FALSE(AccessCodeRequired(block1));
  // In a read block, only the value 1 at byte 57 requires a code; 2 does not, while a cleared
  // block requires one.
  block1[57] = 1;
  EXPECT_TRUE(AccessCodeRequired(block1));
  block1[57] = 2;
  EXPECT_FALSE(AccessCodeRequired(block1));
  EXPECT_TRUE(AccessCodeRequired(TestBlock{}));
}

TEST(AccessCode, PrintableTextAndNewCodes) {
  // The cases show printable as space through tilde: DEL, accented letters and tab fail, and the
  // empty string passes.
  EXPECT_TRUE(IsPrintableAccessText(L"a b~"));
  EXPECT_TRUE(IsPrintableAccessText(L""));
  EXPECT_FALSE(IsPrintableAccessText(L"ab\x7F"));
  EXPECT_FALSE(IsPrintableAccessText(L"\x00E9t\x00E9"));
  EXPECT_FALSE(IsPrintableAccessText(L"a\tb"));

  struct Case {
    const wchar_t* code;
    const wchar_t* confirmation;
    NewCodeCheck result;
  } cases[] = {
      {L"abc123", L"abc123", NewCodeCheck::Accepted},
      {L"ABCdef12", L"ABCdef12", NewCodeCheck::Accepted},
      {L"abcdefghi", L"abcdefghi", NewCodeCheck::TooLong},
      {L"abc", L"abcdefghi", NewCodeCheck::TooLong},
      {L"Ab", L"ab", NewCodeCheck::Mismatch},
      {L"", L"", NewCodeCheck::Invalid},
      {L"ab-1", L"ab-1", NewCodeCheck::Invalid},
      {L"ab 1", L"ab 1", NewCodeCheck::Invalid},
  };
  // The code is streamed into the failure message to show which case failed.
  for (const auto& c : cases) EXPECT_EQ(CheckNewAccessCode(c.code, c.confirmation), c.result) << c.code;
}

}  // namespace
