// The layer's one clock. Every timer, Sleep, tick count, local time and
// socket time-out of the system goes through it, so that tests can run the
// system's 3-, 15- or 420-second waits in milliseconds.
//
// Two ways to drive it:
// - a speed factor: virtual time runs `speed` times as fast as real time
//   (1 by default; the environment variable PLATFORM_CLOCK_SPEED sets it for a
//   whole process, so a program started by a test runs fast too);
// - stepping: virtual time stands still until advance() moves it, for
//   single-threaded logic that a test wants to step exactly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform::clock {

using Ms = std::uint64_t;

// Virtual milliseconds since the clock's epoch (the first use in the process).
Ms now();

// Blocks the calling thread for `ms` virtual milliseconds.
void sleep(Ms ms);

double speed();
void setSpeed(double factor);

bool stepping();
void setStepping(bool on);
// In stepping mode, moves virtual time forward and wakes every waiter.
void advance(Ms ms);
// For tests: how many threads are in sleep() with their deadline set and not
// yet reached, so that a test steps time once a sleeper is where it means it
// to be, and a step that reaches a sleeper's deadline counts it out at once
// (before the sleeper itself has run again).
std::size_t sleepers();

// Holds virtual time still while any Hold lives (holds nest, from any
// thread): work that stands for no time of the simulated world, such as a
// simulated device building a page, then counts against no virtual wait
// however long a loaded machine takes for it. Waits only end later for it,
// never sooner; a thread caught waiting by a hold waits for its end. Stepping
// is unaffected: advance() still moves time. A child forked while a hold
// lives starts with its time running.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  std::uint64_t generation_;  // of the process it was taken in, before or after a fork
};

// Real time that `ms` virtual milliseconds take at the current speed (for
// time-outs handed to the kernel, such as select or poll).
std::chrono::nanoseconds realDuration(Ms ms);

// Wall-clock time as the system sees it: the real time of the epoch plus the
// virtual time elapsed since.
std::chrono::system_clock::time_point wallNow();

// Waits on `cv` until `pred` holds or `timeoutMs` virtual milliseconds have
// passed (INFINITE-like values above any deadline wait for ever). Returns
// pred() at the end, as std::condition_variable::wait_for does.
namespace detail {
// One slice of waiting: until notified, or until the real time that the
// remaining virtual time takes, or (stepping) a short poll for advance().
void waitSlice(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ms deadline);
}  // namespace detail

constexpr Ms kForever = ~Ms{0};

template <class Pred>
bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ms timeoutMs, Pred pred) {
  const Ms start = now();
  const Ms deadline = (timeoutMs >= kForever - start) ? kForever : start + timeoutMs;
  while (!pred()) {
    if (deadline != kForever && now() >= deadline) return pred();
    detail::waitSlice(lock, cv, deadline);
  }
  return true;
}

}  // namespace platform::clock
