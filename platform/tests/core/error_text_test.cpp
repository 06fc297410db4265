// The system's texts of error codes, as messages and traces show them.
#include <platform/ext.h>
#include <win/base.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(ErrorText, KnownCodesGiveWindowsTextsEndingInALineEnd) {
  struct Case {
    DWORD code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
      {ERROR_LOCK_VIOLATION,
       L"The process cannot access the file because another process has locked a portion of the file.\r\n"},
      {ERROR_DISK_FULL, L"There is not enough space on the disk.\r\n"},
      {ERROR_FILE_TOO_LARGE, L"The file size exceeds the limit allowed and cannot be saved.\r\n"},
  };
  for (const Case& c : cases) {
    std::array<wchar_t, 256> buffer{};
    // Language 0 and ignored inserts take the system text as is; the returned count excludes the
    // terminator, so the string must equal the text with its "\r\n".
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                        buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    EXPECT_EQ(std::wstring(buffer.data(), length), c.text) << c.code;
  }
}

TEST(ErrorText, UnknownCodesSmallBuffersAndOtherFlagsFail) {
  std::array<wchar_t, 8> buffer{};
  const auto format = [&](DWORD flags, DWORD code, DWORD size) {
    // Cleared first, so the error checked after each call is the one that call set.
    SetLastError(ERROR_SUCCESS);
    return FormatMessageW(flags, nullptr, code, 0, buffer.data(), size, nullptr);
  };
  // 0xDEAD has no system text.
  EXPECT_EQ(format(FORMAT_MESSAGE_FROM_SYSTEM, 0xDEAD, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Eight characters cannot hold "Access is denied.\r\n", 19 characters plus the terminator, so
  // the call fails instead of cutting the text short.
  EXPECT_EQ(format(FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Without FORMAT_MESSAGE_FROM_SYSTEM the call has no text to take.
  EXPECT_EQ(format(0, ERROR_ACCESS_DENIED, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ErrorText, ForMessagesWithoutTheLineEndOrByNumber) {
  EXPECT_EQ(platform::ext::errorText(ERROR_ACCESS_DENIED), L"Access is denied.");
  // An unknown code is given by its decimal number: 0xDEAD is 57005.
  EXPECT_EQ(platform::ext::errorText(0xDEAD), L"Error 57005.");
}

}  // namespace
