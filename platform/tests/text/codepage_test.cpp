/*
 * Checks the platform's text conversions against the Windows rules they copy: the ANSI code page
 * (Windows-1252 per the cases below), MultiByteToWideChar and WideCharToMultiByte with their size
 * queries and error codes, CW2A, UTF-16 with surrogate pairs, BOM-chosen decoding of Windows text
 * files, and fixed-size text fields. The tests share no state except the thread's last error, so
 * SetLastError(0) runs before each call that is expected to fail. That way a stale code cannot
 * pass the check.
 */
#include <platform/text.h>
#include <win/text.h>

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(AnsiCodePage, AllBytesRoundTripThroughWideText) {
  std::string bytes;
  // Byte 0 is left out so that the -1 count below covers all 255 bytes plus the terminating NUL.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  std::wstring wide = platform::fromAnsi(bytes);
  ASSERT_EQ(wide.size(), bytes.size());
  // Starts true so the check below proves toAnsi clears it, rather than leaving it as it was.
  bool usedDefault = true;
  EXPECT_EQ(platform::toAnsi(wide, &usedDefault), bytes);
  EXPECT_FALSE(usedDefault);

  // The same through the Windows calls, NUL included.
  int needed = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, nullptr, 0);
  // 255 characters plus the NUL that a -1 count includes gives 256.
  ASSERT_EQ(needed, 256);
  std::wstring viaApi(static_cast<std::size_t>(needed), L'x');
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, viaApi.data(), needed), 256);
  EXPECT_EQ(viaApi, wide + L'\0');
  std::string back(256, 'x');
  // TRUE on entry, so the FALSE expected below must have been written by the call.
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, viaApi.c_str(), 256, back.data(), 256, nullptr, &used), 256);
  EXPECT_EQ(back, bytes + '\0');
  EXPECT_EQ(used, FALSE);
}

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the same-numbered code points, so every byte has a
// character, which the round trip above depends on.
TEST(AnsiCodePage, MapsTheWindows1252Characters) {
  struct Case {
    unsigned char byte;
    wchar_t wide;
  } cases[] = {{0x41, L'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},    {0x90, 0x0090},
               {0x9D, 0x009D}, {0x92, 0x2019}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, L'\u00e9'}, {0xFF, 0x00FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(platform::fromAnsi(std::string(1, static_cast<char>(c.byte))), std::wstring(1, c.wide));
    EXPECT_EQ(platform::toAnsi(std::wstring(1, c.wide)), std::string(1, static_cast<char>(c.byte)));
  }
}

TEST(AnsiCodePage, TheThreadsCodePageIsTheAnsiCodePage) {
  wchar_t wide[8] = {};
  // "\x80x" with -1 gives three units: the euro sign, 'x' and the NUL.
  ASSERT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, "\x80x", -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"\u20acx");
  // An unknown code page fails with 0 instead of falling back to ANSI.
  EXPECT_EQ(MultiByteToWideChar(42, 0, "x", -1, wide, 8), 0);
}

TEST(AnsiCodePage, UnmappableCharactersBecomeTheDefaultCharacter) {
  bool usedDefault = false;
  // Each unmappable character becomes one '?', the supplementary U+1F5A8 included, so five
  // characters in give five bytes out.
  EXPECT_EQ(platform::toAnsi(L"a\u0100b\u4e2d\U0001F5A8", &usedDefault), "a?b??");
  EXPECT_TRUE(usedDefault);

  char out[8] = {};
  BOOL used = FALSE;
  // A caller-given default character replaces the built-in '?'.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"x\u0100", 2, out, sizeof out, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "x#");
  EXPECT_EQ(used, TRUE);
}

TEST(MultiByteToWideChar, FollowsWindowsBufferRules) {
  wchar_t out[4] = {L'-', L'-', L'-', L'-'};
  // Size query, with and without the NUL.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);
  // Five UTF-8 bytes, é as C3 A9 twice around 't', decode to three characters.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9t\xC3\xA9", 5, nullptr, 0), 3);
  // Exactly enough room; no NUL is added when the count excludes it.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 3), 3);
  EXPECT_EQ(std::wstring(out, 4), L"abc-");
  // Too small: fails, nothing past the buffer.
  SetLastError(0);
  // "abcd" plus its NUL needs 5 units but only 4 are offered.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, out, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  struct Bad {
    UINT codePage;
    const char* input;
    int inputCount;
    int outputCount;
  } bad[] = {{932, "abc", -1, 4},
             {CP_ACP, nullptr, -1, 4},
             {CP_ACP, "abc", 0, 4},
             {CP_ACP, "abc", -2, 4},
             {CP_ACP, "abc", 3, -1}};
  // Each row breaks one argument: the unsupported code page 932, null input, a zero count, a count
  // below -1, or a negative output size. Each is refused the same way.
  for (const auto& b : bad) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(b.codePage, 0, b.input, b.inputCount, out, b.outputCount), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(MultiByteToWideChar, InvalidUtf8IsReplacedOrRefused) {
  const char input[] =
      "a\xFF"
      "b\xC3";
  wchar_t out[8] = {};
  // The stray 0xFF and the truncated lead byte 0xC3 each become one U+FFFD, so the count stays 4.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, input, 4, out, 8), 4);
  EXPECT_EQ(std::wstring(out, 4), L"a\uFFFDb\uFFFD");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, input, 4, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // Valid text, U+FFFD itself included, passes the strict check.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD\xF0\x9F\x96\xA8", -1, out, 8), 3);
  EXPECT_EQ(std::wstring(out), L"\uFFFD\U0001F5A8");
}

TEST(WideCharToMultiByte, FollowsWindowsBufferRules) {
  char out[4] = {'-', '-', '-', '-'};
  // In UTF-8, é takes two bytes: 2+1+2 plus the NUL gives 6. ANSI takes one byte each: 4.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9t\u00e9", -1, nullptr, 0, nullptr, nullptr), 6);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00e9t\u00e9", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00e9t\u00e9", -1, out, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 4), std::string("\xE9t\xE9\0", 4));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9t\u00e9", -1, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // UTF-8 takes no default character.
  BOOL used = FALSE;
  SetLastError(0);
  // Asking for a used-default flag with CP_UTF8 is itself an invalid parameter.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", -1, out, 4, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A lone surrogate is refused on request, replaced otherwise.
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // The lone surrogate becomes U+FFFD, which takes 3 UTF-8 bytes: 'a' + 3 + NUL = 5.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, nullptr, 0, nullptr, nullptr), 5);
}

TEST(CW2A, ConvertsThroughTheCodePageOfItsChoice) {
  const struct {
    const wchar_t* wide;
    UINT codePage;
    const char* expected;
  } cases[] = {
      {L"192.168.1.20", CP_ACP, "192.168.1.20"},
      {L"", CP_ACP, ""},
      {L"Caf\u00e9 \u20ac5", CP_ACP,
       "Caf\xe9 \x80"
       "5"},  // Windows-1252
      {L"Caf\u00e9", CP_UTF8, "Caf\xc3\xa9"},
      {L"\u4e2d-1", CP_ACP, "?-1"},  // outside the code page
  };
  for (const auto& c : cases) {
    CW2A converted(c.wide, c.codePage);
    // The euro sign becomes 0x80 in Windows-1252, and 中 has no byte there, so it becomes '?'.
    EXPECT_STREQ(static_cast<LPSTR>(converted), c.expected) << c.codePage;
  }
  CW2A null(nullptr);
  // A null source gives a null result, not an empty string.
  EXPECT_EQ(static_cast<LPSTR>(null), nullptr);
}

TEST(Utf16, SurrogatePairsBothWays) {
  std::wstring text = L"A\u00e9\u20ac\U0001F5A8\U0010FFFF";
  // U+1F5A8 splits into D83D DDA8. U+10FFFF, the highest code point, gives DBFF DFFF.
  std::u16string units = platform::toUtf16le(text);
  EXPECT_EQ(units, std::u16string(u"A\u00e9\u20ac\xD83D\xDDA8\xDBFF\xDFFF"));
  EXPECT_EQ(platform::fromUtf16le(units), text);
  std::string bytes = platform::toUtf16leBytes(L"A\U0001F5A8");
  // Each unit is written low byte first: 'A' 00, 3D D8, A8 DD.
  EXPECT_EQ(bytes, std::string("A\0\x3D\xD8\xA8\xDD", 6));
  EXPECT_EQ(platform::fromUtf16leBytes(bytes), L"A\U0001F5A8");
}

TEST(Utf16, LoneSurrogatesAndStrayBytesBecomeReplacementCharacters) {
  struct Case {
    std::u16string units;
    std::wstring expected;
  } cases[] = {
      {u"a\xD800", L"a\uFFFD"},            // high at the end
      {u"\xD800x", L"\uFFFDx"},            // high without low
      {u"\xDC00\xD800", L"\uFFFD\uFFFD"},  // low before high
  };
  for (const auto& c : cases) EXPECT_EQ(platform::fromUtf16le(c.units), c.expected);
  const wchar_t outside[] = {static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0x110000), 0};
  // A lone low surrogate and a value past U+10FFFF each encode as U+FFFD.
  EXPECT_EQ(platform::toUtf16le(outside), u"\uFFFD\uFFFD");
  // With an odd byte count, the trailing 'B' has no partner byte and becomes U+FFFD.
  EXPECT_EQ(platform::fromUtf16leBytes(std::string("A\0B", 3)), L"A\uFFFD");
}

TEST(WindowsTextFiles, ByteOrderMarkChoosesUtf16OtherwiseAnsi) {
  // FF FE selects UTF-16LE. Without it, bytes are read as ANSI, so a UTF-8 mark decodes as three
  // Latin characters, and a bare mark decodes as empty.
  EXPECT_EQ(platform::decodeWindowsText(std::string("\xFF\xFE[\0\x2D\x4E]\0", 8)), L"[\u4e2d]");
  EXPECT_EQ(platform::decodeWindowsText("[Caf\xE9]"), L"[Caf\u00e9]");
  EXPECT_EQ(platform::decodeWindowsText("\xEF\xBB\xBFx"), L"\u00ef\u00bb\u00bfx");  // no UTF-8 mark on Windows
  EXPECT_EQ(platform::decodeWindowsText(""), L"");
  EXPECT_EQ(platform::decodeWindowsText("\xFF\xFE"), L"");
}

TEST(TextFields, ReadUpToTheFirstNulWithinTheField) {
  const unsigned char block[6] = {'M', 0xE9, 'x', 0, 'y', 'z'};
  // Reading stops at the first NUL, so 'y' and 'z' are ignored.
  EXPECT_EQ(platform::fromAnsiField(std::span(block)), L"M\u00e9x");
  const char full[3] = {'a', 'b', 'c'};  // no NUL: the field's end stops it
  EXPECT_EQ(platform::fromAnsiField(std::span(full)), L"abc");
  const char16_t record[4] = {u'H', 0xD83D, 0xDDA8, 0};
  EXPECT_EQ(platform::fromUtf16Field(std::span(record)), L"H\U0001F5A8");
}

TEST(TextFields, WritingTruncatesAndTerminates) {
  std::array<char, 5> ansi;
  ansi.fill('#');
  // Short text is NUL-padded to the field's end. Long text is cut to leave the last slot for a
  // NUL.
  platform::toAnsiField(ansi, L"ab");
  EXPECT_EQ(std::string(ansi.data(), 5), std::string("ab\0\0\0", 5));
  platform::toAnsiField(ansi, L"abcdefgh");
  EXPECT_EQ(std::string(ansi.data(), 5), std::string("abcd\0", 5));

  std::array<char16_t, 4> units;
  units.fill(u'#');
  // Three units remain before the NUL, and "ab" plus a pair needs four, so the pair is dropped
  // whole rather than split.
  platform::toUtf16Field(units, L"ab\U0001F5A8");  // the pair would not fit whole
  EXPECT_EQ(std::u16string(units.data(), 4), std::u16string(u"ab\0\0", 4));
  platform::toUtf16Field(units, L"a\U0001F5A8");
  EXPECT_EQ(std::u16string(units.data(), 4), std::u16string(u"a\xD83D\xDDA8\0", 4));
}

}  // namespace
