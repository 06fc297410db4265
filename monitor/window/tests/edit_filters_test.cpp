#include "EditFilters.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  const wchar_t* text;
  int selStart;
  int selEnd;
  wchar_t ch;
  bool accepted;
};

EditKey keyOf(const KeyCase& c) { return EditKey{c.text, c.selStart, c.selEnd, c.ch}; }

struct LimitCase {
  int mode;
  KeyCase key;
};

TEST(LimitEdit, FiltersKeysByMode) {
  const LimitCase cases[] = {
      // Mode 0: digits and points, at most seven characters.
      {0, {L"1234567", 7, 7, L'8', false}},
      {0, {L"1234567", 3, 4, L'8', true}},  // typed over one selected character
      {0, {L"1.2", 3, 3, L'.', true}},      // several points may be typed
      {0, {L"", 0, 0, L'a', false}},
      {0, {L"1234567", 7, 7, kBackspace, true}},
      // Mode 2: digits only, the same length rule.
      {2, {L"12", 2, 2, L'.', false}},
      {2, {L"123456", 6, 6, L'7', true}},
      {2, {L"1234567", 7, 7, L'8', false}},
      // Mode 4: printable ASCII.
      {4, {L"", 0, 0, L' ', true}},
      {4, {L"", 0, 0, L'~', true}},
      {4, {L"", 0, 0, 0x7F, false}},
      {4, {L"", 0, 0, 0xE9, false}},
      {4, {L"", 0, 0, L'\t', false}},
      // Mode 6: digits, no length rule.
      {6, {L"12345678901", 11, 11, L'2', true}},
      {6, {L"", 0, 0, L'.', false}},
      // Mode 7: digits and letters.
      {7, {L"", 0, 0, L'Z', true}},
      {7, {L"", 0, 0, L'-', false}},
      {7, {L"", 0, 0, L'_', false}},
      {7, {L"", 0, 0, L' ', false}},
      // Mode 8: hexadecimal digits, ':' and '%'.
      {8, {L"", 0, 0, L'f', true}},
      {8, {L"", 0, 0, L'g', false}},
      {8, {L"", 0, 0, L'%', true}},
      {8, {L"", 0, 0, L'.', false}},
      // Mode 9 and 10: host names; ':' only in 9.
      {9, {L"", 0, 0, L':', true}},
      {9, {L"", 0, 0, L'_', true}},
      {10, {L"", 0, 0, L':', false}},
      {10, {L"", 0, 0, L'-', true}},
      {10, {L"", 0, 0, L'@', false}},
      // Mode 11: address texts.
      {11, {L"", 0, 0, L'.', true}},
      {11, {L"", 0, 0, L'%', true}},
      {11, {L"", 0, 0, L'g', false}},
      // Modes without a set admit backspace only.
      {1, {L"", 0, 0, L'1', false}},
      {5, {L"", 0, 0, kBackspace, true}},
      {12, {L"", 0, 0, L'a', false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LimitEditAccepts(c.mode, keyOf(c.key)), c.key.accepted)
        << "mode " << c.mode << " text '" << c.key.text << "' key " << int(c.key.ch);
  }
}

TEST(LimitEdit, BackspaceAndControlCharactersInEveryMode) {
  for (int mode : {0, 2, 4, 6, 7, 8, 9, 10, 11}) {
    EXPECT_TRUE(LimitEditAccepts(mode, EditKey{L"1234567", 7, 7, kBackspace})) << mode;
    EXPECT_FALSE(LimitEditAccepts(mode, EditKey{L"", 0, 0, L'\r'})) << mode;
    EXPECT_FALSE(LimitEditAccepts(mode, EditKey{L"", 0, 0, 0x16})) << mode;  // Ctrl+V arrives as a character
  }
}

TEST(AdjustEdit, AdmitsAnOptionalLeadingMinusAndTwoDigits) {
  const KeyCase cases[] = {
      {L"", 0, 0, L'-', true},          {L"-", 1, 1, L'5', true},
      {L"-5", 2, 2, L'3', true},        {L"-53", 3, 3, L'1', false},  // three characters already
      {L"12", 2, 2, L'3', false},       {L"1", 1, 1, L'-', false},    // a minus after a digit
      {L"12", 0, 0, L'-', true},                                      // a minus in front of two digits
      {L"-", 1, 1, L'-', false},                                      // a second minus
      {L"-1", 0, 0, L'-', false},       {L"5", 0, 0, L'7', true},
      {L"-5", 0, 0, L'7', false},                                   // a digit in front of the minus
      {L"", 0, 0, L'+', false},         {L"12", 0, 2, L'9', true},  // typed over the whole text
      {L"-53", 3, 3, kBackspace, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdjustEditAccepts(keyOf(c)), c.accepted) << "text '" << c.text << "' key " << char(c.ch);
  }
}

TEST(PitchEdit, AdmitsFiveCharactersWithTwoDecimals) {
  const KeyCase cases[] = {
      {L"12", 2, 2, L'3', false},   {L"12", 2, 2, L'.', true},     {L"12.", 3, 3, L'3', true},
      {L"12.3", 4, 4, L'4', true},  {L"12.34", 5, 5, L'5', false},  // five characters already
      {L"1.23", 4, 4, L'4', false},                                 // a third decimal
      {L"1", 0, 0, L'.', true},     {L"", 0, 0, L'-', false},      {L"12.34", 5, 5, kBackspace, true},
      {L"123", 3, 3, L'.', true},  // pasted text is not checked; typing goes on from it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PitchEditAccepts(keyOf(c)), c.accepted) << "text '" << c.text << "' key " << char(c.ch);
  }
}

TEST(EditKey, RemainingAndCandidateFollowTheSelectionInEitherDirection) {
  EditKey key{L"abcdef", 4, 1, L'X'};
  EXPECT_EQ(key.remaining(), L"aef");
  EXPECT_EQ(key.candidate(), L"aXef");
  EditKey outOfRange{L"ab", 5, 9, L'Z'};
  EXPECT_EQ(outOfRange.candidate(), L"abZ");
}

}  // namespace
