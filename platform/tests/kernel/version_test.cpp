/*
 * Checks that GetVersionExW reports NT 6.2 for either record size, and refuses a size that matches
 * neither record or a null record.
 */
#include <win/version.h>

#include <gtest/gtest.h>

namespace {

TEST(Version, ReportsNt62ForBothRecordSizes) {
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
  EXPECT_EQ(extended.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(extended.dwMajorVersion, 6u);
  EXPECT_EQ(extended.dwMinorVersion, 2u);

  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, 6u);
}

TEST(Version, RefusesAnUnknownRecordSize) {
  OSVERSIONINFOW info{};
  // 12 is neither sizeof(OSVERSIONINFOW) nor sizeof(OSVERSIONINFOEXW).
  info.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(GetVersionExW(nullptr));
}

}  // namespace
