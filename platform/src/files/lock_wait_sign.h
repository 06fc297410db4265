// What a thread shows while it waits for a lock another process holds. The
// windows' side registers a sign that every wait calls between its
// attempts, so that a window's thread standing in a wait shows the wait
// cursor and keeps its windows painted, rather than stand still unseen.
#pragma once

#include <chrono>

namespace platform::detail {

// Called on the waiting thread between attempts, at most every 20 ms, with
// the real time waited so far (`over` false), and once more (`over` true)
// when that wait ends.
using LockWaitSign = void (*)(std::chrono::steady_clock::duration waited, bool over);
void setLockWaitSign(LockWaitSign sign);

// One wait's calls of the sign.
class LockWaitSignal {
 public:
  LockWaitSignal() = default;
  ~LockWaitSignal();
  LockWaitSignal(const LockWaitSignal&) = delete;
  LockWaitSignal& operator=(const LockWaitSignal&) = delete;
  void waiting(std::chrono::steady_clock::time_point since);

 private:
  bool signalled_ = false;
  std::chrono::steady_clock::time_point last_{};  // the sign's last call
};

}  // namespace platform::detail
