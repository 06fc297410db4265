/*
 * Tests the platform printf engine against the Windows runtime's output. formatWide and
 * formatNarrow return the formatted text. formatInto writes into a string only on success, using
 * an argument list from makeFormatArgs. swprintf_s, sprintf_s and wsprintfW keep their output
 * inside a buffer. A Row calls formatWide when it is built, and check compares the collected
 * results, naming the format in any failure. The expectations include 32-bit long, zero-padded
 * text, "(null)" for null strings, and decimal points that ignore the process locale.
 */
#include <platform/format.h>
#include <platform/text.h>
#include <platform/utf8.h>
#include <win/text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

namespace {

// One row: the format, the expected text, and the arguments as a call.
struct Row {
  const wchar_t* format;
  const wchar_t* expected;
  // The output computed when the row was made.
  std::wstring actual;
};

template <class... A>
Row row(const wchar_t* format, const wchar_t* expected, const A&... args) {
  // The arguments keep their own types, which decide how the engine reads each conversion.
  return {format, expected, platform::formatWide(format, args...)};
}

void check(const std::vector<Row>& rows) {
  // The format is converted to UTF-8 because the failure message is narrow text.
  for (const auto& r : rows) EXPECT_EQ(r.actual, r.expected) << "format: " << platform::toUtf8(r.format);
}

TEST(Printf, Integers) {
  // Sizes cut values to their width. Under %u, -1 shows its 32 bits as 4294967295. %hd of 65535
  // keeps 16 bits, giving -1. %hhu of 300 keeps 8 bits, 300 - 256 = 44. A negative * width means
  // left-justified, and %.0d of 0 prints nothing.
  check({
      row(L"%d", L"42", 42),
      row(L"%d", L"-7", -7),
      row(L"%i", L"-2147483648", INT32_MIN),
      row(L"%03d", L"007", 7),
      row(L"%03d", L"-07", -7),
      row(L"%.3d", L"015", 15),
      row(L"%.4d%.2d%.2d_%.2d%.2d%.2d", L"20260105_090807", 2026, 1, 5, 9, 8, 7),
      row(L"%2d:%2d", L" 9:10", 9, 10),
      row(L"%-5d|", L"42   |", 42),
      row(L"%+d %+d", L"+5 -5", 5, -5),
      row(L"% d", L" 5", 5),
      row(L"%05.3d", L"  012", 12),  // a precision turns '0' off
      row(L"%.0d|", L"|", 0),
      row(L"%u", L"4294967295", -1),
      row(L"%u", L"3000000000", 3000000000u),
      row(L"%x %X", L"ff FF", 255, 255),
      row(L"%02X-%02X", L"0A-FF", 10, 255),
      row(L"%.2x", L"0c", 12),
      row(L"%#x %#X %#x", L"0x1f 0X1F 0", 31, 31, 0),
      row(L"%o %#o", L"10 010", 8, 8),
      row(L"%ld", L"-3", -3L),
      row(L"%lld", L"-9000000000", -9000000000LL),
      row(L"%I64u", L"18446744073709551615", UINT64_MAX),
      row(L"%zu", L"123", std::size_t{123}),
      row(L"%hd", L"-1", 65535),
      row(L"%hhu", L"44", 300),
      row(L"%d", L"1", true),
      row(L"%*d|%-*d|", L"   42|42   |", 5, 42, 5, 42),
      row(L"%*d|", L"42   |", -5, 42),
      row(L"%.*d", L"00042", 5, 42),
      row(L"%d%%", L"80%", 80),
      row(L"%%%d", L"%3", 3),
      row(L"%d%% %s", L"81% Good", 81, L"Good"),
  });
}

// 0xFFFFFFFF read as a signed 32-bit value is -1, and 0x100000001 keeps its low 1.
TEST(Printf, WindowsTruncatesPlainAndLongIntegersTo32Bits) {
  // On Windows long is 32 bits; a wider value under %d or %ld keeps its low half.
  check({row(L"%d", L"1", 0x100000001LL), row(L"%ld", L"-1", 0xFFFFFFFFLL), row(L"%I32d", L"2", 0x200000002LL)});
}

TEST(Printf, TextAndCharacters) {
  std::string narrow = "ANSI \xE9";
  CString cstring(L"cs");
  const wchar_t* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  // %S takes narrow text converted from ANSI, %hs is always narrow, and %ls and %ws are always
  // wide. std::wstring, std::wstring_view and CString are accepted for %s. %C and %hc take a
  // narrow character, and a wchar_t above U+FFFF prints as that one character.
  check({
      row(L"%s", L"wide \u00e9", L"wide \u00e9"),
      row(L"%S", L"ANSI \u00e9", narrow.c_str()),
      row(L"%hs|%ls|%ws", L"n|w|w", "n", L"w", L"w"),
      row(L"%s %s", L"std view", std::wstring(L"std"), std::wstring_view(L"view")),
      row(L"[%s]", L"[cs]", cstring),
      row(L"%s %d/%d", L"Recipients 3/100", L"Recipients", 3, 100),
      row(L"%-10s|", L"left      |", L"left"),
      row(L"%10s|", L"     right|", L"right"),
      row(L"%.3s", L"abc", L"abcdef"),
      row(L"%05s", L"000ab", L"ab"),  // the Windows runtime pads text with zeros too
      row(L"%s|%S", L"(null)|(null)", nullWide, nullNarrow),
      row(L"%c%c-%c%c", L"0a-1B", L'0', L'a', '1', 'B'),
      row(L"%C|%hc|%lc", L"\u00e9|\u00e9|\u20ac", '\xE9', '\xE9', L'\u20ac'),
      row(L"%3c|", L"  x|", L'x'),
      row(L"%c", L"\U0001F5A8", static_cast<wchar_t>(0x1F5A8)),
      row(L"\u4e2d%s", L"\u4e2d\u6587", L"\u6587"),
  });
}

TEST(Printf, FloatingPoint) {
  // Rounding follows the stored binary value. 0.125 is exact and rounds half to even, giving 0.12.
  // 1.005 is stored just below, so 1e-9 lifts it over. A tiny negative keeps its sign as -0.00. %g
  // drops trailing zeros unless # is given. It switches to an exponent below 1e-4 or at the
  // precision, so 123456789 at 6 digits becomes 1.23457e+08. Infinity and NaN print as words, in
  // capitals under %F.
  check({
      row(L"%.2f", L"3.14", 3.14159),
      row(L"%5.2f", L"12.00", 12.0),
      row(L"%5.2f", L" 4.50", 4.5),
      row(L"%5.0f", L"  216", 215.9),
      row(L"%5.0f", L"    2", 2.5),  // exact binary halves round to even
      row(L"%.2f", L"0.12", 0.125),
      row(L"%.2f", L"1.01", 1.005 + 1e-9),
      row(L"%f", L"1.500000", 1.5),
      row(L"%f", L"3.000000", 3),  // integers convert
      row(L"%.0f|%#.0f", L"2|2.", 2.0, 2.0),
      row(L"%+.1f % .1f", L"+1.5  1.5", 1.5, 1.5),
      row(L"%08.2f|%-8.2f|", L"-0003.25|-3.25   |", -3.25, -3.25),
      row(L"%.2f", L"-0.00", -0.001),
      row(L"%e", L"1.234560e+02", 123.456),
      row(L"%.2E", L"1.23E-05", 0.0000123),
      row(L"%e", L"1.000000e+100", 1e100),
      row(L"%g %g %g", L"0.0001 1e-05 100000", 0.0001, 0.00001, 100000.0),
      row(L"%g %G", L"1e+06 1.5E+06", 1e6, 1.5e6),
      row(L"%g|%#g", L"2.5|2.50000", 2.5, 2.5),
      row(L"%.3g", L"3.14", 3.14159),
      row(L"%.0g", L"3", 3.14159),
      row(L"%g|%g|%g", L"0|0.5|1.23457e+08", 0.0, 0.5, 123456789.0),
      row(L"%f %F", L"inf INF", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()),
      row(L"%5.1f", L" -inf", -std::numeric_limits<double>::infinity()),
      row(L"%f", L"nan", std::nan("")),
  });
}

// A process locale with a decimal comma, built into a temporary folder.
class CommaLocale : public ::testing::Test {
 protected:
  // Builds a locale with a decimal comma in a fresh temporary folder and points LOCPATH at it, so
  // the test needs no installed locale. It skips where localedef or loading fails.
  void SetUp() override {
    char pattern[] = "/tmp/text-locale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::string command = "localedef -i de_DE -f ISO-8859-1 '" + folder_ + "/de_DE' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    setenv("LOCPATH", folder_.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE")) GTEST_SKIP() << "the built locale does not load";
    char probe[8];
    // The probe confirms that the C library itself now writes a comma. Without that, the test
    // below would prove nothing about ignoring the locale.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the C library now writes a comma
  }
  void TearDown() override {
    // The C locale is restored for later tests. folder_ stays empty if mkdtemp failed, and then
    // nothing is removed.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::string folder_;
};

TEST_F(CommaLocale, NumbersIgnoreTheProcessLocale) {
  // The engine writes a point even though the C library writes a comma, and _wtof also reads a
  // point.
  EXPECT_EQ(platform::formatWide(L"%.2f %d %e", 1234.5, 1234567, 0.5), L"1234.50 1234567 5.000000e-01");
  EXPECT_EQ(platform::formatNarrow("%5.2f", 4.5), " 4.50");
  EXPECT_DOUBLE_EQ(_wtof(L"2.75"), 2.75);
}

TEST(Printf, Pointers) {
  int value = 0;
  auto address = reinterpret_cast<std::uintptr_t>(&value);
  std::wstring hex = platform::formatWide(L"%016llX", static_cast<unsigned long long>(address));
  // %p prints the address as 16 upper-case hex digits with leading zeros, like %016llX of its
  // integer value. Null gives sixteen zeros.
  EXPECT_EQ(platform::formatWide(L"%p", &value), hex);
  EXPECT_EQ(platform::formatWide(L"%p", nullptr), L"0000000000000000");
}

TEST(Printf, BadFormatsAndArgumentListsFail) {
  std::wstring out = L"kept";
  struct Case {
    const wchar_t* format;
  } formats[] = {{L"%d %d"}, {L"%n"}, {L"%q"}, {L"50%"}, {L"%s"}, {L"%99999999d"}, {L"%.9999999f"}, {L"%a"}};
  for (const auto& c : formats) {
    SCOPED_TRACE(platform::toUtf8(c.format));
    // A fresh argument list for each case, so no case sees another's consumed arguments.
    auto args = platform::makeFormatArgs(1);
    EXPECT_FALSE(platform::formatInto(out, c.format, args));
    // A failed formatInto leaves the string as it was.
    EXPECT_EQ(out, L"kept");
  }
  auto textForNumber = platform::makeFormatArgs(L"text");
  EXPECT_FALSE(platform::formatInto(out, L"%d", textForNumber));
  auto floatForInteger = platform::makeFormatArgs(1.5);
  EXPECT_FALSE(platform::formatInto(out, L"%x", floatForInteger));
  // With its argument missing, formatWide returns empty instead of throwing.
  EXPECT_EQ(platform::formatWide(L"%d"), L"");
  // Extra arguments are ignored, as in C.
  EXPECT_EQ(platform::formatWide(L"%d", 1, 2), L"1");
}

TEST(Printf, NarrowFormatsTakeWideTextUnderCapitalS) {
  EXPECT_EQ(platform::formatNarrow("@TYV_SET%03d%s%03d%s", 8, "TESTPAGE", 8, "SELFTEST"),
            "@TYV_SET008TESTPAGE008SELFTEST");
  // In a narrow format, %s is narrow, while %S and %ls take wide text converted to ANSI. A
  // character with no ANSI form becomes '?'.
  EXPECT_EQ(platform::formatNarrow("%s|%S|%ls", "n", L"w\u00e9", L"\u4e2d"), "n|w\xE9|?");
  EXPECT_EQ(platform::formatNarrow("%c%C%lc%hc", 'a', L'\u20ac', L'\u00e9', 'b'),
            "a\x80\xE9"
            "b");
  EXPECT_EQ(platform::formatNarrow("%s", L"wide"), "wide");
  EXPECT_EQ(platform::formatNarrow("%5.2f", 8.5), " 8.50");
}

TEST(PrintfToBuffer, SecureFunctionsEmptyTheBufferWhenTextDoesNotFit) {
  wchar_t buffer[8];
  // The array's size, 8, is deduced. The return counts the characters written, without the NUL.
  EXPECT_EQ(swprintf_s(buffer, L"%d-%d", 12, 34), 5);
  EXPECT_STREQ(buffer, L"12-34");
  EXPECT_EQ(swprintf_s(buffer, L"%s", L"1234567"), 7);  // exactly fits with its NUL
  // 8 characters and a NUL need 9, so the call returns -1 and empties the buffer.
  EXPECT_EQ(swprintf_s(buffer, L"%s", L"12345678"), -1);
  EXPECT_STREQ(buffer, L"");
  // An explicit size of 4 cannot hold "1234" and its NUL, which need 5.
  EXPECT_EQ(swprintf_s(buffer, 4, L"%d", 1234), -1);
  EXPECT_EQ(swprintf_s(buffer, L"%q", 1), -1);
  EXPECT_STREQ(buffer, L"");
  // A null buffer or a zero size returns -1 without writing.
  EXPECT_EQ(swprintf_s(nullptr, 4, L"%d", 1), -1);
  std::size_t noRoom = 0;
  EXPECT_EQ(swprintf_s(buffer, noRoom, L"%d", 1), -1);

  char narrow[6] = "#####";
  // "015" plus its NUL fits in 6.
  EXPECT_EQ(sprintf_s(narrow, "%03d", 15), 3);
  EXPECT_STREQ(narrow, "015");
  EXPECT_EQ(sprintf_s(narrow, "%s", "123456"), -1);
  EXPECT_STREQ(narrow, "");
}

TEST(PrintfToBuffer, WsprintfTruncatesToItsBuffer) {
  wchar_t small[6];
  // Given an array, wsprintfW truncates to it: 5 characters of "label 3/100" and a NUL fill 6.
  EXPECT_EQ(wsprintfW(small, L"%s %d/%d", L"label", 3, 100), 5);
  EXPECT_STREQ(small, L"label");
  wchar_t* pointer = small;
  EXPECT_EQ(wsprintf(pointer, L"%d", 42), 2);
  EXPECT_STREQ(small, L"42");

  // Through a pointer wsprintf trusts Windows' own limit of 1,024 characters.
  std::vector<wchar_t> big(2000, L'#');
  std::wstring longText(1500, L'x');
  // 1023 characters are written, then a NUL at 1023, and element 1024 keeps its '#'.
  EXPECT_EQ(wsprintfW(big.data(), L"%s", longText), 1023);
  EXPECT_EQ(big[1023], L'\0');
  EXPECT_EQ(big[1024], L'#');
}

}  // namespace

namespace {

// Arbitrary formats against a fixed argument list: whatever the format, the
// call either fails or writes a terminated text inside the buffer.
TEST(PrintfToBuffer, ArbitraryFormatsNeverWritePastTheBuffer) {
  // '%' appears several times so that conversions come up often. The other characters mix flags,
  // widths, sizes and conversion letters.
  const std::wstring alphabet = L"%%%%-+ #0123456789.*hlLIjzt6sScCdiuoxXpfeEgGn%a\u00e9";
  // A fixed seed makes every run use the same formats, so a failure repeats.
  std::mt19937 random(20261214);
  constexpr std::size_t kCapacity = 16;
  // Fills the four elements past the capacity; any change there means a write out of bounds.
  constexpr wchar_t kGuard = L'\uFDD0';
  for (int round = 0; round < 20000; ++round) {
    std::wstring format;
    std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) format += alphabet[random() % alphabet.size()];
    std::array<wchar_t, kCapacity + 4> buffer;
    buffer.fill(kGuard);
    // Arguments of several types, so conversions meet both matching and mismatched values.
    int result = swprintf_s(buffer.data(), kCapacity, format.c_str(), 7, L"text", -2.5, "ansi", 123456789LL);
    SCOPED_TRACE(platform::toUtf8(format));
    ASSERT_GE(result, -1);
    ASSERT_LT(result, static_cast<int>(kCapacity));
    // On failure the buffer must start with a NUL; on success the NUL sits at the returned length.
    ASSERT_EQ(buffer[result < 0 ? 0 : static_cast<std::size_t>(result)], L'\0');
    for (std::size_t i = kCapacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard);
  }
}

}  // namespace
