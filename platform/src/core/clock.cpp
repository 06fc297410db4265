#include <platform/clock.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform::clock {
namespace {

using RealClock = std::chrono::steady_clock;

// Virtual time is virtualBase + (real now - realBase) * speed, or virtualBase
// alone while stepping or held. Changing the speed, the mode or whether it
// is held re-bases.
struct State {
  std::mutex mutex;
  std::condition_variable stepped;  // woken by advance(), setStepping() and the end of a hold
  RealClock::time_point realBase = RealClock::now();
  std::chrono::system_clock::time_point wallEpoch = std::chrono::system_clock::now();
  double virtualBase = 0;  // ms
  double speed = initialSpeed();
  bool stepping = false;
  std::size_t holds = 0;            // Hold objects alive: virtual time stands still
  std::uint64_t generation = 0;     // counts forks into this process (Hold::generation_)
  std::multiset<double> deadlines;  // of the threads in sleep()
  // The condition variables that threads in waitSlice wait on while time is
  // held. A waiter is listed only while it is inside waitSlice (it takes
  // itself off under the mutex before it leaves), so the end of a hold,
  // notifying them under the mutex, reaches only live ones.
  std::vector<std::condition_variable*> heldWaiters;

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

State& state();

// A child forked while another thread held the clock's lock, waited on its
// condition or held a Hold would keep them for good: those threads are not
// in the child (and a condition with waiters that never come back can block
// its notifier). The fork takes the lock, so the child copies a consistent
// clock; the child, whose one thread is the one that took it, gives it back
// (a lock made afresh over a held one is, to ThreadSanitizer, locked twice)
// and starts with a fresh condition, and no sleepers, waiters or holds; its
// time goes on from where it stood.
void beforeFork() { state().mutex.lock(); }
void afterForkInParent() { state().mutex.unlock(); }
void afterForkInChild() {
  State& s = state();
  new (&s.stepped) std::condition_variable;
  s.rebase();
  s.holds = 0;
  ++s.generation;
  s.deadlines.clear();
  s.heldWaiters.clear();
  s.mutex.unlock();
}

// Never destroyed: threads may still sleep on it while the process exits, and
// destroying a condition variable with waiters blocks the exit for ever.
State& state() {
  static auto* s = [] {
    auto* fresh = new State;
    pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    return fresh;
  }();
  return *s;
}

// While stepping, waiters poll for advance() this often in real time.
constexpr auto kSteppingPoll = std::chrono::milliseconds(1);
// While held, a waiter on a condition of its own wakes at the hold's end;
// this bounds the wait in case that notice came just before it waited.
constexpr auto kHeldBackstop = std::chrono::milliseconds(100);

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
  generation_ = s.generation;
}

Hold::~Hold() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // A hold taken before a fork is none of the child's.
  if (generation_ != s.generation || --s.holds > 0) return;
  // Time goes on from where it stood, and the waiters caught by the hold,
  // which wait without a time-out, look again.
  s.realBase = RealClock::now();
  s.stepped.notify_all();
  for (std::condition_variable* waiter : s.heldWaiters) waiter->notify_all();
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
    if (s.stepping || s.holds > 0) {
      // Only a step or the hold's end moves time, and both notify.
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
  State& s = state();
  std::unique_lock clockLock(s.mutex);
  if (s.holds > 0) {
    // Held, time stands still, and the remainder's real time would come
    // round again and again: wait for the hold's end (or the caller's own
    // notice), listed until then.
    s.heldWaiters.push_back(&cv);
    clockLock.unlock();
    cv.wait_for(lock, kHeldBackstop);
    clockLock.lock();
    if (auto listed = std::find(s.heldWaiters.begin(), s.heldWaiters.end(), &cv); listed != s.heldWaiters.end())
      s.heldWaiters.erase(listed);
    return;
  }
  clockLock.unlock();
  Ms current = now();
  if (current >= deadline) return;
  cv.wait_for(lock, realDuration(deadline - current) + std::chrono::nanoseconds(1));
}
}  // namespace detail

}  // namespace platform::clock
