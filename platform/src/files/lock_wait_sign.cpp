#include "lock_wait_sign.h"

#include <atomic>

namespace platform::detail {

namespace {
std::atomic<LockWaitSign> registered{nullptr};
}  // namespace

void setLockWaitSign(LockWaitSign sign) { registered = sign; }

LockWaitSignal::~LockWaitSignal() {
  if (const LockWaitSign sign = registered; signalled_ && sign) sign({}, true);
}

void LockWaitSignal::waiting(std::chrono::steady_clock::time_point since) {
  const LockWaitSign sign = registered;
  if (!sign) return;
  signalled_ = true;
  sign(std::chrono::steady_clock::now() - since, false);
}

}  // namespace platform::detail
