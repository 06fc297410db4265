#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/base.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ALREADY_EXISTS);
  DWORD seenByOther = 1;
  std::thread([&] { seenByOther = GetLastError(); }).join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(Utf8, RoundTripsEveryPlane) {
  std::wstring text = L"Pr\u00e9f\u00e9rences \u20ac \U0001F5A8";
  EXPECT_EQ(platform::fromUtf8(platform::toUtf8(text)), text);
  EXPECT_EQ(platform::toUtf8(L"\u00e9"), "\xC3\xA9");
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string input;
    std::wstring expected;
  } cases[] = {
      {"a\x80"
       "b",
       L"a\uFFFDb"},                            // stray continuation byte
      {"\xC3", L"\uFFFD"},                      // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong encoding
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // UTF-16 surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(platform::fromUtf8(c.input), c.expected) << c.input;
}

TEST(MachineDir, IsPrivateAndOverridable) {
  auto dir = std::filesystem::temp_directory_path() / ("machine-test-" + std::to_string(::getpid()));
  platform::setMachineDir(dir);
  auto sub = platform::machinePath("registry");
  EXPECT_EQ(sub, dir / "registry");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  platform::setMachineDir({});
  std::filesystem::remove_all(dir);
}

}  // namespace
