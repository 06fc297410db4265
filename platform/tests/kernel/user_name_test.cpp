/*
 * Checks that GetUserNameW returns the effective user's name from the password database and
 * follows the Windows buffer rules. On success the size is set to the characters written, counting
 * the null. A short buffer or a missing buffer gets the needed size back. A missing size pointer
 * is refused.
 */
#include <platform/utf8.h>
#include <win/kernel.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace {

TEST(GetUserName, GivesTheProcesssUserWithWindowsBufferRules) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::wstring expected = platform::fromUtf8(user->pw_name);
  // The size counts the terminating null, so a five-letter name needs 6.
  const DWORD needed = static_cast<DWORD>(expected.size() + 1);

  wchar_t name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::wstring(name), expected);
  EXPECT_EQ(size, needed);

  // One character short: nothing written, the size needed given back.
  wchar_t small[UNLEN + 1] = {L'x', L'\0'};
  size = needed - 1;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(small, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::wstring(small), L"x");

  // With no buffer and a zero size, the call only reports the size needed.
  size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(size, needed);
  EXPECT_FALSE(GetUserNameW(name, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
