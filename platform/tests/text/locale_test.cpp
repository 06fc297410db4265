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
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, nullptr, 0), 2);
  wchar_t one[1] = {L'x'};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, one, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Read(), L"1");
  platform::setLocalePaperSizeForTest(0);
  EXPECT_EQ(Read(), L"");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, nullptr, 0), 0);
}

}  // namespace
