// A host program's own handlers of the real-time signals, set before the
// layer's first lock wait, after it or during one, are never run by a lock
// wait; the wait still ends as soon as the lock is given back, and still
// within its bound. A host that takes its signals itself (signalfd, sigwait)
// gets every one it was sent during a wait.
#include "forked.h"
#include "scoped_machine.h"

#include "../../src/files/atomic.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::detail::FileLock;
using platform::detail::kLockWaitAtLeast;
using RealClock = std::chrono::steady_clock;

std::atomic<int> hostHandlerRuns{0};

void hostHandler(int, siginfo_t*, void*) { ++hostHandlerRuns; }

// Sets the host's handler on every real-time signal; with `before`, keeps
// what each had.
void takeEveryRealTimeSignal(std::vector<struct sigaction>* before = nullptr) {
  struct sigaction host {};
  host.sa_sigaction = hostHandler;
  host.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&host.sa_mask);
  if (before) before->resize(static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    sigaction(signal, &host, before ? &(*before)[static_cast<std::size_t>(signal - SIGRTMIN)] : nullptr);
}

void restoreRealTimeSignals(const std::vector<struct sigaction>& before) {
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    sigaction(signal, &before[static_cast<std::size_t>(signal - SIGRTMIN)], nullptr);
}

sigset_t realTimeSignals() {
  sigset_t all;
  sigemptyset(&all);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&all, signal);
  return all;
}

// A waiter for a lock this process holds on another descriptor, let go once
// the waiter queues at its gate: whether the waiter then took it.
bool waitForAHeldLock(const fs::path& lockFile) {
  auto held = std::make_unique<FileLock>(lockFile, FileLock::On::LockFile);
  if (!held->held()) return false;
  auto waiter = std::async(std::launch::async, [&] { return FileLock(lockFile, FileLock::On::LockFile).held(); });
  const int look = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  // The gate of a whole file's lock: the byte far past any content.
  while (!platform::detail::lockedElsewhere(look, off_t{1} << 62))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::close(look);
  held.reset();
  return waiter.get();
}

using LockSignals = ScopedMachine;

TEST_F(LockSignals, AHostsHandlersSetBeforeTheFirstWaitAreNeverRun) {
  takeEveryRealTimeSignal();
  EXPECT_TRUE(waitForAHeldLock(machine() / "store.lock"));
  EXPECT_EQ(hostHandlerRuns, 0);
}

TEST_F(LockSignals, AHostsHandlersSetAfterAWaitAreNeverRun) {
  ASSERT_TRUE(waitForAHeldLock(machine() / "store.lock"));
  takeEveryRealTimeSignal();
  EXPECT_TRUE(waitForAHeldLock(machine() / "store.lock"));
  EXPECT_EQ(hostHandlerRuns, 0);
}

// A handler that restarts what it interrupts (SA_RESTART), set while the
// wait goes on, neither holds the wait past its bound nor is run by it.
TEST_F(LockSignals, AHostsRestartingHandlerSetDuringAWaitLeavesItBounded) {
  platform::clock::setSpeed(1000);  // the bound: its real least
  const fs::path lockFile = machine() / "store.lock";
  auto held = std::make_unique<FileLock>(lockFile, FileLock::On::LockFile);
  ASSERT_TRUE(held->held());
  std::vector<struct sigaction> before;
  struct Outcome {
    int error;
    RealClock::duration waited;
  };
  auto waiter = std::async(std::launch::async, [&] {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    const auto start = RealClock::now();
    // Between the wait's looks, on the waiting thread: the wait is under way.
    const int error = platform::detail::LockWait(true).take(fd, F_WRLCK, -1, {}, [&] {
      if (before.empty()) takeEveryRealTimeSignal(&before);
      return true;
    });
    const Outcome outcome{error, RealClock::now() - start};
    ::close(fd);
    return outcome;
  });
  // Twice the bound: a wait held past it is given its lock, so that the test
  // fails rather than hangs.
  const bool ended = waiter.wait_for(2 * kLockWaitAtLeast) == std::future_status::ready;
  if (!ended) held.reset();
  const Outcome outcome = waiter.get();
  platform::clock::setSpeed(1);
  if (!before.empty()) restoreRealTimeSignals(before);
  EXPECT_TRUE(ended) << "the wait outlasted its bound";
  EXPECT_EQ(outcome.error, platform::detail::kLockHeld);
  EXPECT_GE(outcome.waited, kLockWaitAtLeast);
  EXPECT_EQ(hostHandlerRuns, 0);
}

// A host that blocks its real-time signals in every thread and takes them
// from a signalfd (a fresh process of its own, whose every thread blocks
// them) is sent each of them between the looks of a wait: none is lost.
TEST_F(LockSignals, AHostTakingItsSignalsFromASignalfdLosesNoneToAWait) {
  const fs::path lockFile = machine() / "store.lock";
  FileLock held(lockFile, FileLock::On::LockFile);
  ASSERT_TRUE(held.held());
  constexpr int kLooks = 5;
  enum Answer { kAllTaken, kNoSignalfd, kWaitNotEnded, kSignalsLost };
  Forked host([&] {
    const sigset_t all = realTimeSignals();
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const int taken = ::signalfd(-1, &all, SFD_NONBLOCK | SFD_CLOEXEC);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (taken < 0 || fd < 0) return kNoSignalfd;
    int looks = 0, sent = 0;
    const int error = platform::detail::LockWait(true).take(fd, F_WRLCK, -1, {}, [&] {
      if (++looks > kLooks) return false;
      for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sent += ::kill(::getpid(), signal) == 0;
      return true;
    });
    int got = 0;
    struct signalfd_siginfo info {};
    while (::read(taken, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) ++got;
    if (error != platform::detail::kLockUnwanted) return kWaitNotEnded;
    return got == sent && sent > 0 ? kAllTaken : kSignalsLost;
  });
  EXPECT_EQ(host.exitCode(), kAllTaken);
}

}  // namespace
