/*
 * Checks the platform's GetLocaleInfoW for the paper-size field, and GetTimeFormatW and
 * GetDateFormatW under the system default locale. The PaperSize fixture lets a test force the
 * value with setLocalePaperSizeForTest. TearDown clears that override, so the next test again gets
 * the value derived from LC_ALL and the system's locales.
 */
#include <platform/locale.h>
#include <win/locale.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PaperSize : public ::testing::Test {
 protected:
  void TearDown() override { platform::setLocalePaperSizeForTest(std::nullopt); }
  std::wstring Read() {
    wchar_t buffer[8] = {};
    // A failed call reads as empty text, so a missing value compares equal to L"".
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, buffer, 8) ? buffer : L"";
  }
};

TEST_F(PaperSize, FollowsTheLocalesPaperHeight) {
  // The C locale's paper is A4; a locale the system lacks gives no value.
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(Read(), L"9");
  ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(Read(), L"");
  ::unsetenv("LC_ALL");
}

TEST_F(PaperSize, SizesAndBuffersAsWindowsHasThem) {
  platform::setLocalePaperSizeForTest(DMPAPER_LETTER);
  // A null buffer with size 0 asks for the size needed, counting the NUL: "1" needs 2.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, nullptr, 0), 2);
  wchar_t one[1] = {L'x'};
  // One character cannot hold "1" and its NUL, so the call fails and sets the last error.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, one, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Read(), L"1");
  // An override of 0 makes the call report no value, read back as empty.
  platform::setLocalePaperSizeForTest(0);
  EXPECT_EQ(Read(), L"");
  // An information type the function does not know fails with 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, nullptr, 0), 0);
}

TEST(DateAndTime, TheSystemDefaultFormatsOfEnglishUnitedStates) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 5;
  const struct {
    WORD hour, minute, second;
    const wchar_t* text;
  } times[] = {
      {0, 5, 7, L"12:05:07 AM"}, {9, 5, 7, L"9:05:07 AM"}, {12, 0, 0, L"12:00:00 PM"}, {23, 59, 59, L"11:59:59 PM"}};
  wchar_t buffer[32];
  for (const auto& each : times) {
    t.wHour = each.hour;
    t.wMinute = each.minute;
    t.wSecond = each.second;
    // The return counts the characters written, including the terminator, hence the length plus 1.
    EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, buffer, 32),
              static_cast<int>(wcslen(each.text)) + 1);
    EXPECT_STREQ(buffer, each.text);
  }
  // 9 characters plus the NUL.
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &t, nullptr, buffer, 32), 10);
  EXPECT_STREQ(buffer, L"12/5/2026");
  t.wMonth = 1;
  // A one-digit month shortens the text by one, so the size query returns 9.
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, nullptr, nullptr, 0), 9);
  wchar_t small[8] = {};
  // 8 characters cannot hold 9, so the call fails.
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, nullptr, small, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The explicit picture given here is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, L"yyyy", buffer, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A null time is refused here, with 0 returned.
  EXPECT_EQ(GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, nullptr, nullptr, buffer, 32), 0);
}

}  // namespace
