/*
 * Tests trace capture through OutputDebugStringW. A Capture collects, in order, each text traced
 * from any thread while it lives, and captures alive at the same time each get every text. The
 * PLATFORM_TRACE variable also copies traces to standard error as UTF-8.
 */
#include <platform/window_manager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

TEST(TraceTest, ACaptureRecordsEveryTextTracedWhileItLives) {
  OutputDebugStringW(L"before");
  std::vector<std::wstring> lines;
  {
    platform::trace::Capture capture;
    OutputDebugStringW(L"housekeep....111\r\n");
    std::thread([] { OutputDebugStringW(L"from a reader thread"); }).join();
    // A null string adds no line.
    OutputDebugStringW(nullptr);
    lines = capture.lines();
    EXPECT_TRUE(capture.contains(L"....111"));
    EXPECT_FALSE(capture.contains(L"before"));
  }
  // Texts are kept verbatim, line ends included.
  std::vector<std::wstring> expected{L"housekeep....111\r\n", L"from a reader thread"};
  EXPECT_EQ(lines, expected);
}

TEST(TraceTest, CapturesAreIndependent) {
  platform::trace::Capture outer;
  OutputDebugStringW(L"one");
  {
    platform::trace::Capture inner;
    OutputDebugStringW(L"two");
    EXPECT_EQ(inner.lines(), (std::vector<std::wstring>{L"two"}));
  }
  OutputDebugStringW(L"three");
  // The outer capture also got "two": a nested capture takes nothing from it.
  EXPECT_EQ(outer.lines(), (std::vector<std::wstring>{L"one", L"two", L"three"}));
}

TEST(TraceTest, TheEnvironmentSwitchCopiesTracesToStandardError) {
  ::setenv("PLATFORM_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(L"Kopie f\u00FCr stderr");
  OutputDebugStringW(L"already ended\n");
  std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("PLATFORM_TRACE");
  // A newline is added only to a text lacking one; ü is written as two UTF-8 bytes.
  EXPECT_EQ(err, "Kopie f\xC3\xBCr stderr\nalready ended\n");
  testing::internal::CaptureStderr();
  // With the variable removed, nothing more reaches stderr.
  OutputDebugStringW(L"quiet");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
