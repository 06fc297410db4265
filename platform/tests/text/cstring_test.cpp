/*
 * Checks the platform CString against the behaviour of the Windows string class. The tests cover
 * construction from wide, narrow, counted and repeated-character sources, range-checked indexing,
 * concatenation and ordinal comparison, extraction, searching, editing, trimming, case change,
 * tokenizing, formatting and direct buffer access. Each test builds its own strings, so the tests
 * can run in any order. The str helper and EXPECT_STREQ both read a CString through its LPCWSTR
 * conversion, so gtest can print both sides of a failed comparison.
 */
#include <platform/text.h>
#include <win/text.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace {

// Copies the text into a std::wstring, so the result does not change when the CString is edited
// later.
std::wstring str(const CString& s) { return static_cast<LPCWSTR>(s); }

TEST(CString, Construction) {
  EXPECT_EQ(str(CString()), L"");
  // A null wide pointer gives an empty string instead of being dereferenced.
  EXPECT_EQ(str(CString(static_cast<const wchar_t*>(nullptr))), L"");
  EXPECT_EQ(str(CString(L"abc")), L"abc");
  // The count limits how many characters are taken: 3 of "abcdef" gives "abc".
  EXPECT_EQ(str(CString(L"abcdef", 3)), L"abc");
  EXPECT_EQ(str(CString("Caf\xE9 \x80")), L"Caf\u00e9 \u20ac");  // narrow text is ANSI
  EXPECT_EQ(str(CString("abcdef", 2)), L"ab");
  EXPECT_EQ(str(CString(L'-', 3)), L"---");
  // A negative repeat count acts like zero.
  EXPECT_EQ(str(CString(L'x', -2)), L"");
  EXPECT_EQ(str(CString(std::wstring(L"std"))), L"std");
  CString assigned;
  // Assigning narrow text goes through the same ANSI conversion as the narrow constructor.
  assigned = "\xE9";
  EXPECT_EQ(str(assigned), L"\u00e9");
  assigned = L'z';
  EXPECT_EQ(str(assigned), L"z");
}

TEST(CString, LengthAndCharacters) {
  CString s(L"abc");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_EQ(s.GetAt(1), L'b');
  EXPECT_EQ(s[2], L'c');
  s.SetAt(0, L'X');
  EXPECT_STREQ(s, L"Xbc");
  // Only indexes 0 to length-1 are accepted. For "Xbc" index 3, the terminator's place, throws
  // just as -1 does, and SetAt keeps the same rule.
  EXPECT_THROW(s.GetAt(3), std::out_of_range);
  EXPECT_THROW(s.GetAt(-1), std::out_of_range);
  EXPECT_THROW(s.SetAt(3, L'y'), std::out_of_range);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  // After Empty, GetString still returns a terminated pointer, not null.
  EXPECT_STREQ(s.GetString(), L"");
}

TEST(CString, ConcatenationAndComparison) {
  CString a(L"ab");
  // The chain is evaluated left to right, and each + makes a new CString. One expression therefore
  // covers pointer, character and CString right-hand operands.
  CString joined = a + L"cd" + L'e' + CString(L"f");
  EXPECT_STREQ(joined, L"abcdef");
  // A literal or character on the left needs the free operator+ overloads.
  EXPECT_STREQ(L"<" + a, L"<ab");
  EXPECT_STREQ(L'<' + a, L"<ab");
  a += L"c";
  a += L'd';
  a += CString(L"e");
  EXPECT_STREQ(a, L"abcde");

  EXPECT_TRUE(a == L"abcde");
  EXPECT_TRUE(L"abcde" == a);
  EXPECT_TRUE(a != L"abcdE");
  EXPECT_TRUE(CString(L"a") < CString(L"b"));
  // Ordinal order compares code values: 'B' is 0x42 and 'a' is 0x61, so "B" sorts first.
  EXPECT_TRUE(CString(L"B") < L"a");  // ordinal
  EXPECT_TRUE(L"b" > CString(L"a"));
  EXPECT_EQ(a.Compare(L"abcde"), 0);
  EXPECT_LT(a.Compare(L"abcdf"), 0);
  // A null argument counts as empty, so any non-empty string compares greater.
  EXPECT_GT(a.Compare(nullptr), 0);
  EXPECT_EQ(CString(L"Model-X").CompareNoCase(L"mODEL-x"), 0);
  EXPECT_NE(CString(L"\u00e9").CompareNoCase(L"\u00c9"), 0);  // A-Z only, as in the "C" locale
  EXPECT_LT(CString(L"a").CompareNoCase(L"B"), 0);

  // std::map needs operator< to be a strict ordering; begin() is the smallest key, "a".
  std::map<CString, int> byName{{L"b", 2}, {L"a", 1}};
  EXPECT_STREQ(byName.begin()->first, L"a");
}

TEST(CString, Extraction) {
  CString s(L"abcdef");
  // Each Case stores a finished result, so every call runs while the array is built, before any
  // check.
  struct Case {
    CString actual;
    const wchar_t* expected;
  } cases[] = {
      {s.Mid(2), L"cdef"},
      {s.Mid(2, 3), L"cde"},
      {s.Mid(4, 10), L"ef"},
      {s.Mid(6), L""},
      {s.Mid(10), L""},
      {s.Mid(-1, 2), L"ab"},
      {s.Mid(1, -1), L""},
      {s.Left(2), L"ab"},
      {s.Left(10), L"abcdef"},
      {s.Left(-1), L""},
      {s.Right(2), L"ef"},
      {s.Right(10), L"abcdef"},
      {s.Right(0), L""},
      {CString(L"123abc").SpanIncluding(L"0123456789"), L"123"},
      {CString(L"key=value").SpanExcluding(L"=;"), L"key"},
      {CString(L"novalue").SpanExcluding(L"="), L"novalue"},
      {CString(L"abc").SpanIncluding(L"x"), L""},
  };
  // Positions and counts are clamped, never rejected. Mid(4, 10) keeps only the 2 remaining
  // characters. Mid(-1, 2) starts at 0. A negative count, or Left(-1), gives empty. SpanIncluding
  // stops at the first character not in the set. SpanExcluding stops at the first one in it and
  // keeps the whole text when none occurs.
  for (const auto& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(CString, Searching) {
  CString s(L"a.b.c");
  struct Case {
    int actual;
    int expected;
  } cases[] = {
      {s.Find(L'.'), 1},         {s.Find(L'.', 2), 3},     {s.Find(L'x'), -1},        {s.Find(L'.', 5), -1},
      {s.Find(L'.', -1), -1},    {s.Find(L"b.c"), 2},      {s.Find(L"b", 3), -1},     {s.Find(L"", 2), 2},
      {s.Find(L"c", 9), -1},     {s.ReverseFind(L'.'), 3}, {s.ReverseFind(L'x'), -1}, {s.FindOneOf(L"cb"), 2},
      {s.FindOneOf(L"xyz"), -1}, {s.FindOneOf(L""), -1},
  };
  // On "a.b.c" (length 5), a start at or past the end, or a negative start, gives -1. An empty
  // search text matches at the start it is given (2). ReverseFind returns the last match (3).
  // FindOneOf returns the earliest position of any listed character and -1 for an empty set. The
  // index in the message names the failing case.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

TEST(CString, Editing) {
  CString s(L"00-11-22");
  // Replace returns how many occurrences it changed, here the two dashes.
  EXPECT_EQ(s.Replace(L'-', L':'), 2);
  EXPECT_STREQ(s, L"00:11:22");
  EXPECT_EQ(s.Replace(L":", L""), 2);  // replacing with nothing removes
  EXPECT_STREQ(s, L"001122");
  // An empty search text replaces nothing and returns 0.
  EXPECT_EQ(s.Replace(L"", L"x"), 0);
  EXPECT_EQ(s.Replace(L"11", L"<eleven>"), 1);
  EXPECT_STREQ(s, L"00<eleven>22");
  EXPECT_EQ(s.Replace(L"zz", L"y"), 0);
  CString overlapping(L"aaa");
  // Matches are taken left to right without overlap. In "aaa" the first "aa" becomes "b", and the
  // single "a" left over cannot match, which gives "ba" and a count of 1.
  EXPECT_EQ(overlapping.Replace(L"aa", L"b"), 1);
  EXPECT_STREQ(overlapping, L"ba");

  CString r(L"a-b-c");
  // Remove returns the number of characters it removed.
  EXPECT_EQ(r.Remove(L'-'), 2);
  EXPECT_STREQ(r, L"abc");
  // Insert returns the new length: "abc" with X at 1 becomes "aXbc", length 4.
  EXPECT_EQ(r.Insert(1, L'X'), 4);
  EXPECT_EQ(r.Insert(100, L"!"), 5);  // past the end appends
  // A negative position clamps to the start.
  EXPECT_EQ(r.Insert(-3, L"<"), 6);
  EXPECT_STREQ(r, L"<aXbc!");
  // Delete returns the new length: removing 2 from index 1 of "<aXbc!" leaves "<bc!", 4.
  EXPECT_EQ(r.Delete(1, 2), 4);
  EXPECT_STREQ(r, L"<bc!");
  // A count past the end removes only up to the end: "<bc!" becomes "<b", 2.
  EXPECT_EQ(r.Delete(2, 100), 2);
  // A start past the end deletes nothing and still returns the length.
  EXPECT_EQ(r.Delete(5), 2);
  // The default count is one character: "<b" becomes "b".
  EXPECT_EQ(r.Delete(0), 1);
  EXPECT_STREQ(r, L"b");
}

TEST(CString, Trimming) {
  struct Case {
    CString actual;
    const wchar_t* expected;
  } cases[] = {
      {CString(L" \t Comment \r\n").Trim(), L"Comment"},
      {CString(L"  left  ").TrimLeft(), L"left  "},
      {CString(L"  right  ").TrimRight(), L"  right"},
      {CString(L"\u3000wide\u00a0").Trim(), L"wide"},
      {CString(L"xxaxx").Trim(L'x'), L"a"},
      {CString(L"xxaxx").TrimLeft(L'x'), L"axx"},
      {CString(L"xxaxx").TrimRight(L'x'), L"xxa"},
      {CString(L"-=a=-").Trim(L"=-"), L"a"},
      {CString(L"-=a=-").TrimLeft(L"=-"), L"a=-"},
      {CString(L"-=a=-").TrimRight(L"=-"), L"-=a"},
      {CString(L"   ").Trim(), L""},
      {CString(L"abc").Trim(L""), L"abc"},
  };
  // With no argument, Trim removes whitespace, including the ideographic and no-break spaces. A
  // character argument removes only that character, and a string argument removes any of its
  // characters. Each end is trimmed on its own. All-whitespace text becomes empty, and an empty
  // set leaves the text as it is. Each call returns the string, which is what initializes the
  // Case.
  for (const auto& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(CString, CaseAndReverse) {
  CString s(L"Mixed \u00e9 Case");
  // Each call works on a copy, so s stays mixed. Only A to Z change case; the accented letter is
  // left as it was.
  EXPECT_STREQ(CString(s).MakeUpper(), L"MIXED \u00e9 CASE");
  EXPECT_STREQ(CString(s).MakeLower(), L"mixed \u00e9 case");
  EXPECT_STREQ(CString(L"abc").MakeReverse(), L"cba");
}

TEST(CString, TokenizeWalksTheTokens) {
  CString reply(L";MFG:Orvan;;MDL:X100;CMD:PCL;");
  std::vector<std::wstring> tokens;
  int position = 0;
  // Tokenize returns the next token and moves position past it. Leading and doubled delimiters are
  // skipped, so no empty tokens appear. When nothing is left it returns empty and sets position to
  // -1. The loop therefore tests position, not the token.
  for (CString token = reply.Tokenize(L";", position); position != -1; token = reply.Tokenize(L";", position)) {
    tokens.push_back(str(token));
  }
  EXPECT_EQ(tokens, (std::vector<std::wstring>{L"MFG:Orvan", L"MDL:X100", L"CMD:PCL"}));
  EXPECT_EQ(position, -1);

  int start = 3;
  CString spaced(L"a b c  ");
  // In "a b c  ", start 3 is a space, so it is skipped and the token is "c" at 4. Position becomes
  // 6, one past the space at 5 that ended the token.
  EXPECT_STREQ(spaced.Tokenize(L" ", start), L"c");
  EXPECT_EQ(start, 6);
  EXPECT_STREQ(spaced.Tokenize(L" ", start), L"");  // only delimiters left
  EXPECT_EQ(start, -1);
  start = -1;
  // A start of -1 returns empty and leaves the position at -1.
  EXPECT_STREQ(CString(L"abc").Tokenize(L" ", start), L"");
  EXPECT_EQ(start, -1);
  // Without delimiters the rest is one token, and the walk then ends.
  start = 1;
  CString whole(L"abc");
  EXPECT_STREQ(whole.Tokenize(L"", start), L"bc");
  EXPECT_STREQ(whole.Tokenize(L"", start), L"");
  EXPECT_EQ(start, -1);
}

TEST(CString, FormatAndAppendFormat) {
  CString s;
  s.Format(L"%s %d/%d", L"Recipients", 3, 100);
  EXPECT_STREQ(s, L"Recipients 3/100");
  // In a wide format, %S takes narrow text.
  s.AppendFormat(L" (%S)", "ansi");
  EXPECT_STREQ(s, L"Recipients 3/100 (ansi)");
  CString other(L"other");
  s.Format(L"[%s]", other);  // a CString is taken as its text
  EXPECT_STREQ(s, L"[other]");
  s.Format(L"%s", s);  // its own text, read before it is replaced
  EXPECT_STREQ(s, L"[other]");
  // The argument is read before appending, so the text doubles instead of growing while it is
  // read.
  s.AppendFormat(L"%s", s);
  EXPECT_STREQ(s, L"[other][other]");
  s = L"[other]";
  s.AppendFormat(L"%q", 1);  // a bad format leaves the text
  EXPECT_STREQ(s, L"[other]");
  // Unlike AppendFormat, Format empties the string when the format is bad.
  s.Format(L"%q", 1);
  EXPECT_STREQ(s, L"");
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s(L"abc");
  // The buffer holds the current text and room for at least 10 characters plus a NUL. The string's
  // length is not updated until ReleaseBuffer.
  wchar_t* buffer = s.GetBuffer(10);
  EXPECT_STREQ(buffer, L"abc");
  lstrcpynW(buffer, L"0123456789", 11);  // fills all 10 characters and the NUL
  s.ReleaseBuffer();
  EXPECT_STREQ(s, L"0123456789");

  buffer = s.GetBuffer(20);
  buffer[2] = 0;
  s.ReleaseBuffer();  // -1: up to the first NUL
  EXPECT_STREQ(s, L"01");

  buffer = s.GetBuffer(8);
  buffer[0] = L'x';
  buffer[1] = L'y';
  buffer[2] = L'z';
  // An explicit length takes exactly that many characters, so the 'z' written at 2 is dropped.
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, L"xy");
  s.GetBuffer(4);
  s.ReleaseBuffer(100);  // clipped to the buffer
  // Only the length is checked here: the buffer from GetBuffer(4) bounds it at 4.
  EXPECT_EQ(s.GetLength(), 4);

  // GetBufferSetLength fixes the length at once, so the text reads correctly without a
  // ReleaseBuffer.
  buffer = s.GetBufferSetLength(3);
  buffer[0] = L'a';
  buffer[1] = L'b';
  buffer[2] = L'c';
  EXPECT_STREQ(s, L"abc");
  EXPECT_EQ(s.GetLength(), 3);

  CString small(L"long text");
  small.GetBuffer(2);  // never shrinks
  small.ReleaseBuffer();
  EXPECT_STREQ(small, L"long text");
}

}  // namespace
