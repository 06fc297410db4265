// The clock's speed for tests that drive the scan dialog with the real scan
// engine against the simulated scanner.
#pragma once

#include <platform/sanitizer.h>

namespace mirvo::test {

// The dialog's first question, the side channel's status (the scanner's
// feeder among its answers), and each job's after it wait three rounds of a
// second for the reply: 1.5 s of real time at twice the speed. Faster, a
// busy machine turns the scanner's prompt answer into none (at four times,
// 750 ms, the dialog once found no feeder beside a CPU hog; at eight a job
// in eight failed so under the sanitizers). Under
// ThreadSanitizer the clock keeps its pace: a tick of the preview's flash
// (100 ms, 25 at four times) costs more there than the tick itself, and the
// dialog's loop would never go idle.
inline constexpr double kRealEngineClockSpeed = platform::sanitizer::kThread ? 1 : 2;

}  // namespace mirvo::test
