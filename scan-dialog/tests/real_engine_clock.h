// The clock's speed for tests that drive the scan dialog with the real scan
// engine against the simulated scanner.
#pragma once

#include <platform/sanitizer.h>

namespace mirvo::test {

// The job's first question, the side channel's status, waits a second a
// round, 250 ms of real time at four times: faster, a busy machine turns the
// scanner's prompt answer into "not ready" (at eight times, 125 ms, a job in
// eight failed so beside a CPU hog under the sanitizers). Under
// ThreadSanitizer the clock keeps its pace: a tick of the preview's flash
// (100 ms, 25 at four times) costs more there than the tick itself, and the
// dialog's loop would never go idle.
inline constexpr double kRealEngineClockSpeed = platform::sanitizer::kThread ? 1 : 4;

}  // namespace mirvo::test
