/*
 * Keeps one sign for the whole process and calls it for each wait: between attempts at most every
 * 20 ms, then once with over true, only if it was called during that wait.
 */
#include "lock_wait_sign.h"

#include <atomic>

namespace platform::detail {

namespace {
std::atomic<LockWaitSign> registered{nullptr};
}  // namespace

void setLockWaitSign(LockWaitSign sign) { registered = sign; }

LockWaitSignal::~LockWaitSignal() {
  // The sign is read anew here, so one unregistered during the wait gets no closing call.
  if (const LockWaitSign sign = registered; signalled_ && sign) sign({}, true);
}

void LockWaitSignal::waiting(std::chrono::steady_clock::time_point since) {
  constexpr auto kEvery = std::chrono::milliseconds(20);  // a wait looks far more often
  const LockWaitSign sign = registered;
  const auto now = std::chrono::steady_clock::now();
  if (!sign || now - last_ < kEvery) return;
  signalled_ = true;
  last_ = now;
  sign(now - since, false);
}

}  // namespace platform::detail
