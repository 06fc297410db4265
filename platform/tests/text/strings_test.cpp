/*
 * Compares the platform's lstrcmpW, lstrcmpiW, lstrlenW, lstrcpynW, _wtoi and _wtof with Windows
 * behaviour through tables of cases. A SCOPED_TRACE names each case, so a failure shows which row
 * broke. CString::CompareNoCase sits beside the two compare functions to show that it folds only A
 * to Z.
 */
#include <platform/text.h>
#include <win/cstring.h>
#include <win/text.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(StringFunctions, Comparisons) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int exact;      // lstrcmpW
    int anyCase;    // lstrcmpiW
    int asciiCase;  // CString::CompareNoCase
  } cases[] = {
      {L"USB001", L"USB001", 0, 0, 0},
      {L"usb001", L"USB001", 1, 0, 0},
      {L"\u00e9t\u00e9", L"\u00c9T\u00c9", 1, 0, 1},  // only lstrcmpiW folds beyond A-Z
      {L"abc", L"abd", -1, -1, -1},
      {L"ab", L"abc", -1, -1, -1},
      {L"", L"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The trace shows the first character codes as numbers, which stay readable for non-ASCII
    // text.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.a[0]) << " vs " << static_cast<int>(c.b[0]));
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.exact);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.anyCase);
    EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.asciiCase);
  }
  // Null counts as empty: null against "" is equal, and "a" against null is greater.
  EXPECT_EQ(lstrcmpiW(nullptr, L""), 0);
  EXPECT_EQ(lstrcmpW(L"a", nullptr), 1);
}

TEST(StringFunctions, LengthAndBoundedCopy) {
  EXPECT_EQ(lstrlenW(L"four"), 4);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  wchar_t out[5] = {L'#', L'#', L'#', L'#', L'#'};
  // At most n-1 characters are copied and a NUL is always added when n > 0: n = 5 gives "abcd".
  // The destination is returned.
  EXPECT_EQ(lstrcpynW(out, L"abcdefgh", 5), out);
  EXPECT_STREQ(out, L"abcd");
  lstrcpynW(out, L"xy", 5);
  EXPECT_STREQ(out, L"xy");
  lstrcpynW(out, L"zzz", 1);
  EXPECT_STREQ(out, L"");
  out[0] = L'#';
  lstrcpynW(out, L"zzz", 0);  // no room at all: untouched
  EXPECT_EQ(out[0], L'#');
}

TEST(StringFunctions, DecimalParsing) {
  struct Case {
    const wchar_t* text;
    int integer;
  } cases[] = {
      {L"42", 42},
      {L"  -17x", -17},
      {L"+8", 8},
      {L"\t300 dpi", 300},
      {L"abc", 0},
      {L"", 0},
      {L"- 5", 0},
      {L"2147483647", INT_MAX},
      {L"99999999999", INT_MAX},
      {L"-2147483648", INT_MIN},
      {L"-99999999999999999999", INT_MIN},
      {L"007", 7},
  };
  // _wtoi skips leading whitespace, accepts a sign only directly before a digit, and stops at the
  // first non-digit. It returns 0 when there are no digits and clamps overflow to INT_MAX or
  // INT_MIN.
  for (const auto& c : cases) {
    // The pointer difference gives the case's index.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(_wtoi(c.text), c.integer);
  }
  EXPECT_EQ(_wtoi(nullptr), 0);

  struct FloatCase {
    const wchar_t* text;
    double value;
  } floats[] = {
      {L"8.5", 8.5},  {L" 11.693in", 11.693}, {L"-0.25", -0.25},      {L".5", 0.5},     {L"5.", 5.0},
      {L"1e3", 1000}, {L"2.5E-1x", 0.25},     {L"7e", 7.0},           {L"+3", 3.0},     {L"x1", 0.0},
      {L".", 0.0},    {L"1,5", 1.0},          {L"-1e999", -HUGE_VAL}, {L"1e-999", 0.0},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(testing::Message() << "float case " << (&c - floats));
    // _wtof reads only a decimal point, so "1,5" stops at the comma and gives 1. An exponent with
    // no digits, as in "7e", is ignored. Overflow gives HUGE_VAL with its sign, and underflow
    // gives 0.
    EXPECT_DOUBLE_EQ(_wtof(c.text), c.value);
  }
}

}  // namespace
