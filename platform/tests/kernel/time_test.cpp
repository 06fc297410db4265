#include "kernel_test_support.h"

#include <win/kernel.h>

#include <cstdlib>
#include <ctime>

namespace {

using kernel_test::KernelTest;
namespace clk = platform::clock;

using TimeTest = KernelTest;

TEST_F(TimeTest, SleepRunsOnTheLayersClock) {
  clk::setSpeed(1000.0);
  auto realStart = std::chrono::steady_clock::now();
  clk::Ms start = clk::now();
  Sleep(3000);
  EXPECT_GE(clk::now() - start, 3000u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(500));
}

TEST_F(TimeTest, TickCountFollowsTheClock) {
  clk::setStepping(true);
  ULONGLONG before = GetTickCount64();
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(before));
  clk::advance(250);
  EXPECT_EQ(GetTickCount64(), before + 250);
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(before + 250));
}

int minuteOfDay(const SYSTEMTIME& t) { return t.wHour * 60 + t.wMinute; }

TEST_F(TimeTest, SystemAndLocalTimeFollowTheClockAndTheTimeZone) {
  ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC, no daylight saving
  ::tzset();
  clk::setStepping(true);
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ((minuteOfDay(utc) + 120) % 1440, minuteOfDay(local));
  EXPECT_EQ(utc.wSecond, local.wSecond);
  EXPECT_EQ(utc.wMilliseconds, local.wMilliseconds);
  EXPECT_GE(utc.wYear, 2024);
  EXPECT_LT(utc.wDayOfWeek, 7);

  clk::advance(24 * 60 * 60 * 1000 + 1500);  // a day and a second and a half later
  SYSTEMTIME later{};
  GetSystemTime(&later);
  EXPECT_EQ(later.wDayOfWeek, (utc.wDayOfWeek + 1) % 7);
  EXPECT_EQ(minuteOfDay(later) * 60 + later.wSecond,
            (minuteOfDay(utc) * 60 + utc.wSecond + (utc.wMilliseconds + 1500) / 1000) % 86400);
  EXPECT_EQ(later.wMilliseconds, (utc.wMilliseconds + 500) % 1000);
}

}  // namespace
