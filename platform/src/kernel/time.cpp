/*
 * Time calls on the layer's clock. GetTickCount64 adds a fixed offset, taken once from the
 * machine's uptime, to clk::now(). GetLocalTime splits the wall-clock time into SYSTEMTIME fields,
 * and Sleep waits on the layer's clock.
 */
#include <platform/clock.h>
#include <win/kernel.h>

#include <algorithm>
#include <ctime>

namespace clk = platform::clock;

namespace {

// The tick count counts from the machine's start, as on Windows, and then
// runs on the layer's clock.
clk::Ms bootOffset() {
  static const clk::Ms offset = [] {
    timespec uptime{};
    ::clock_gettime(CLOCK_BOOTTIME, &uptime);
    auto ms = static_cast<clk::Ms>(uptime.tv_sec) * 1000 + static_cast<clk::Ms>(uptime.tv_nsec / 1000000);
    // With an uptime of 5000 ms and clk::now() at 1200, the offset is 3800, and the first tick
    // count read is 5000. The min keeps the offset at 0 rather than wrapping below zero when the
    // layer's clock is already ahead of the uptime.
    return ms - std::min(ms, clk::now());
  }();
  return offset;
}

void fillSystemTime(LPSYSTEMTIME out, bool local) {
  if (!out) return;
  auto since = clk::wallNow().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  if (local) {
    ::localtime_r(&seconds, &parts);
  } else {
    ::gmtime_r(&seconds, &parts);
  }
  // std::tm counts years from 1900 and months from 0.
  out->wYear = static_cast<WORD>(parts.tm_year + 1900);
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  // The milliseconds are the remainder that the conversion to whole seconds dropped.
  out->wMilliseconds = static_cast<WORD>(ms % 1000);
}

}  // namespace

void Sleep(DWORD milliseconds) {
  if (milliseconds != INFINITE) {
    clk::sleep(milliseconds);
    return;
  }
  // INFINITE sleeps forever, in day-long steps.
  for (;;) clk::sleep(24 * 60 * 60 * 1000);
}

ULONGLONG GetTickCount64() { return bootOffset() + clk::now(); }
// Truncates to 32 bits, so the value wraps after 2^32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void GetLocalTime(LPSYSTEMTIME time) { fillSystemTime(time, true); }
