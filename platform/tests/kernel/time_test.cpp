/*
 * Checks that Sleep, the tick counts and local time are driven by the layer's clock rather than
 * the real one. Each test first puts that clock into a controlled mode, either sped up or stepped,
 * and then reads it through the Windows calls.
 */
#include "kernel_test_support.h"

#include <win/kernel.h>

#include <cstdlib>
#include <ctime>

namespace {

using kernel_test::KernelTest;
namespace clk = platform::clock;

using TimeTest = KernelTest;

TEST_F(TimeTest, SleepRunsOnTheLayersClock) {
  // At this speed Sleep(3000) must finish within 500 ms of real time.
  clk::setSpeed(1000.0);
  auto realStart = std::chrono::steady_clock::now();
  clk::Ms start = clk::now();
  Sleep(3000);
  EXPECT_GE(clk::now() - start, 3000u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(500));
}

TEST_F(TimeTest, TickCountFollowsTheClock) {
  // The clock moves only by advance, so the tick counts before and after differ by exactly the
  // amount advanced.
  clk::setStepping(true);
  ULONGLONG before = GetTickCount64();
  // GetTickCount gives the low 32 bits of GetTickCount64.
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(before));
  clk::advance(250);
  EXPECT_EQ(GetTickCount64(), before + 250);
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(before + 250));
}

int minuteOfDay(const SYSTEMTIME& t) { return t.wHour * 60 + t.wMinute; }

TEST_F(TimeTest, LocalTimeFollowsTheClock) {
  ::setenv("TZ", "UTC-2", 1);  // no daylight saving
  ::tzset();
  clk::setStepping(true);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  EXPECT_LT(now.wDayOfWeek, 7);

  // 86,401,500 ms later. Starting from 10:00:00.700, this gives 10:00:02.200 the next day: the
  // seconds go up by (700+1500)/1000 = 2, and the milliseconds become (700+500)%1000 = 200.
  clk::advance(24 * 60 * 60 * 1000 + 1500);  // a day and a second and a half later
  SYSTEMTIME later{};
  GetLocalTime(&later);
  EXPECT_EQ(later.wDayOfWeek, (now.wDayOfWeek + 1) % 7);
  EXPECT_EQ(minuteOfDay(later) * 60 + later.wSecond,
            (minuteOfDay(now) * 60 + now.wSecond + (now.wMilliseconds + 1500) / 1000) % 86400);
  EXPECT_EQ(later.wMilliseconds, (now.wMilliseconds + 500) % 1000);
}

}  // namespace
