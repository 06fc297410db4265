// The one lock under which every kernel object's waitable state is read and
// changed, and the condition that wakes waiters after a change.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace platform::kernel {

struct WaitLock {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t generation = 0;         // counts changes, so a waiter can tell it missed none
  std::multiset<std::uint64_t> asleep;  // the generation each sleeping waiter has seen
};

// Lives for the whole process, past static destruction, because threads
// whose handles were closed may still run while the process exits.
WaitLock& waitLock();

}  // namespace platform::kernel
