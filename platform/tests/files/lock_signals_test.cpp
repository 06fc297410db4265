// A host program's own handlers of the real-time signals, set before the
// layer's first lock wait or after it, are never run by a lock wait, and the
// wait still ends as soon as the lock is given back.
#include "scoped_machine.h"

#include "../../src/files/atomic.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::detail::FileLock;

std::atomic<int> hostHandlerRuns{0};

void hostHandler(int, siginfo_t*, void*) { ++hostHandlerRuns; }

// Sets the host's handler on every real-time signal.
void takeEveryRealTimeSignal() {
  struct sigaction host {};
  host.sa_sigaction = hostHandler;
  host.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&host.sa_mask);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &host, nullptr);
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

}  // namespace
