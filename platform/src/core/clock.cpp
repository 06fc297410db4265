#include <platform/clock.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace platform::clock {
namespace {

using RealClock = std::chrono::steady_clock;

// Virtual time is virtualBase + (real now - realBase) * speed, or virtualBase
// alone while stepping or held. Changing the speed, the mode or whether it
// is held re-bases.
struct State {
  std::mutex mutex;
  std::condition_variable stepped;  // woken by advance()
  RealClock::time_point realBase = RealClock::now();
  std::chrono::system_clock::time_point wallEpoch = std::chrono::system_clock::now();
  double virtualBase = 0;  // ms
  double speed = initialSpeed();
  bool stepping = false;
  std::size_t holds = 0;            // Hold objects alive: virtual time stands still
  std::multiset<double> deadlines;  // of the threads in sleep()

  static double initialSpeed() {
    if (const char* text = std::getenv("PLATFORM_CLOCK_SPEED")) {
      char* end = nullptr;
      double value = std::strtod(text, &end);
      if (end != text && value > 0) return value;
    }
    return 1.0;
  }

  double nowLocked(RealClock::time_point real) const {
    if (stepping || holds > 0) return virtualBase;
    return virtualBase + std::chrono::duration<double, std::milli>(real - realBase).count() * speed;
  }
  void rebase() {
    auto real = RealClock::now();
    virtualBase = nowLocked(real);
    realBase = real;
  }
};

// Never destroyed: threads may still sleep on it while the process exits, and
// destroying a condition variable with waiters blocks the exit for ever.
State& state() {
  static auto* s = new State;
  return *s;
}

// While stepping, waiters poll for advance() this often in real time.
constexpr auto kSteppingPoll = std::chrono::milliseconds(1);

}  // namespace

Ms now() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<Ms>(s.nowLocked(RealClock::now()));
}

double speed() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.speed;
}

void setSpeed(double factor) {
  if (!(factor > 0)) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.rebase();
  s.speed = factor;
}

bool stepping() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.stepping;
}

void setStepping(bool on) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.rebase();
    // Whole milliseconds while stepping (now() shows no fraction anyway), so
    // that steps add up exactly to a sleeper's deadline.
    if (on) s.virtualBase = std::floor(s.virtualBase);
    s.stepping = on;
  }
  s.stepped.notify_all();
}

void advance(Ms ms) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (!s.stepping) return;
    s.virtualBase += static_cast<double>(ms);
  }
  s.stepped.notify_all();
}

Hold::Hold() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.holds == 0) s.rebase();
  ++s.holds;
}

Hold::~Hold() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Time goes on from where it stood.
  if (--s.holds == 0) s.realBase = RealClock::now();
}

std::chrono::nanoseconds realDuration(Ms ms) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (ms == kForever) return std::chrono::nanoseconds::max();
  double ns = static_cast<double>(ms) * 1e6 / s.speed;
  constexpr double kMaxNs = 1e18;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(ns, kMaxNs)));
}

std::chrono::system_clock::time_point wallNow() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto elapsed = std::chrono::duration<double, std::milli>(s.nowLocked(RealClock::now()));
  return s.wallEpoch + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

void sleep(Ms ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  State& s = state();
  std::unique_lock lock(s.mutex);
  const double deadline = s.nowLocked(RealClock::now()) + static_cast<double>(ms);
  const auto mine = s.deadlines.insert(deadline);
  for (;;) {
    double current = s.nowLocked(RealClock::now());
    if (current >= deadline) {
      s.deadlines.erase(mine);
      return;
    }
    if (s.stepping) {
      s.stepped.wait(lock);
    } else {
      auto real = std::chrono::duration<double, std::milli>((deadline - current) / s.speed);
      s.stepped.wait_for(lock,
                         std::chrono::duration_cast<std::chrono::nanoseconds>(real) + std::chrono::nanoseconds(1));
    }
  }
}

std::size_t sleepers() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const double current = s.nowLocked(RealClock::now());
  return static_cast<std::size_t>(std::distance(s.deadlines.upper_bound(current), s.deadlines.end()));
}

namespace detail {
void waitSlice(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ms deadline) {
  if (deadline == kForever && !stepping()) {
    cv.wait(lock);
    return;
  }
  if (stepping()) {
    cv.wait_for(lock, kSteppingPoll);
    return;
  }
  Ms current = now();
  if (current >= deadline) return;
  cv.wait_for(lock, realDuration(deadline - current) + std::chrono::nanoseconds(1));
}
}  // namespace detail

}  // namespace platform::clock
