#include "byte_locks.h"

#include "../files/atomic.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace platform::detail {

namespace {

// The gates lie past this offset, every lock of a whole file below it.
constexpr off_t kGates = off_t{1} << 62;

struct Range {
  off_t start;
  off_t length;
};

Range rangeOf(off_t at, LockPart part) {
  if (part == LockPart::Gate) return {kGates + 1 + at, 1};
  return at < 0 ? Range{0, kGates} : Range{at, 1};
}

// `command` F_OFD_SETLK or F_OFD_SETLKW; a wait that a signal ended is the
// lock still held.
int setLock(int fd, int command, short type, Range range) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = range.start;
  lock.l_len = range.length;
  while (::fcntl(fd, command, &lock) != 0) {
    if (errno == EINTR && command == F_OFD_SETLKW) return kLockHeld;
    if (errno != EINTR) return errno == EAGAIN || errno == EACCES ? kLockHeld : errno;
  }
  return 0;
}

void endSlice(int) {}

bool isSliceHandler(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == endSlice;
}

// The signal that ends a slice, chosen and handled once; 0 when every
// real-time signal has a handler already.
int sliceSignal() {
  static const int chosen = [] {
    for (int signal = SIGRTMAX; signal >= SIGRTMIN; --signal) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
          current.sa_handler != SIG_DFL)
        continue;
      struct sigaction ours {};
      ours.sa_handler = endSlice;
      ::sigemptyset(&ours.sa_mask);
      ours.sa_flags = 0;  // no SA_RESTART: the wait ends with EINTR
      if (::sigaction(signal, &ours, nullptr) == 0) return signal;
    }
    return 0;
  }();
  return chosen;
}

}  // namespace

int tryLockAt(int fd, short type, off_t at) { return setLock(fd, F_OFD_SETLK, type, rangeOf(at, LockPart::Lock)); }

int tryLockByte(int fd, short type, off_t at) { return tryLockAt(fd, type, at); }

int tryLockWhole(int fd, short type) { return tryLockAt(fd, type, -1); }

bool lockByte(int fd, short type, off_t at, bool wait) {
  const int error = LockWait(wait).take(fd, type, at);
  errno = error;
  return error == 0;
}

void closeUnlocked(int fd) {
  setLock(fd, F_OFD_SETLK, F_UNLCK, Range{0, 0});  // a length of 0: to the end of every file
  ::close(fd);
}

bool keepsOthersOut(int fd, off_t at) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const int other = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (other < 0) return true;  // no /proc: cannot tell, as before the question
  const bool out = tryLockAt(other, F_WRLCK, at) == kLockHeld;
  closeUnlocked(other);
  return out;
}

bool lockedElsewhere(int fd, off_t at) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

void LockSlices::arm() {
  state_ = State::Polling;
  const int signal = sliceSignal();
  struct sigaction current {};
  if (signal == 0 || ::sigaction(signal, nullptr, &current) != 0 || !isSliceHandler(current)) return;
  struct sigevent event {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = signal;
  event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, unnamed in older glibc
  ::sigemptyset(&signal_);
  ::sigaddset(&signal_, signal);
  // Blocked but in the wait itself: whatever the thread runs between slices
  // (the lock wait sign's paints, a caller's attempt) is never interrupted.
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &signal_, &before);
  unblockedBefore_ = !::sigismember(&before, signal);
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    restoreMask();
    return;
  }
  const auto slice = std::chrono::duration_cast<std::chrono::nanoseconds>(kSlice).count();
  // Again each slice: a wait the signal missed (sent just before it began)
  // ends with the next.
  const struct itimerspec every {
    {0, slice}, { 0, slice }
  };
  ::timer_settime(timer_, 0, &every, nullptr);
  state_ = State::Armed;
}

LockSlices::~LockSlices() {
  if (state_ != State::Armed) return;
  ::timer_delete(timer_);
  // A signal the timer sent before it went is taken here, never left for a
  // later call of the thread once its mask is given back.
  const struct timespec now {};
  while (::sigtimedwait(&signal_, nullptr, &now) > 0) {
  }
  restoreMask();
}

// Gives the timer's signal back the thread's mask of it, and touches no other
// signal: one a caller blocked or let through meanwhile stays so.
void LockSlices::restoreMask() {
  if (unblockedBefore_) ::pthread_sigmask(SIG_UNBLOCK, &signal_, nullptr);
}

int LockSlices::wait(int fd, short type, off_t at, LockPart part) {
  const Range range = rangeOf(at, part);
  if (part == LockPart::Gate) type = F_WRLCK;
  // Tried first: a lock nobody holds costs no timer.
  const int error = setLock(fd, F_OFD_SETLK, type, range);
  if (error != kLockHeld) return error;
  if (state_ == State::Unarmed) arm();
  if (state_ == State::Armed) {
    ::pthread_sigmask(SIG_UNBLOCK, &signal_, nullptr);
    const int waited = setLock(fd, F_OFD_SETLKW, type, range);
    ::pthread_sigmask(SIG_BLOCK, &signal_, nullptr);
    return waited;
  }
  std::this_thread::sleep_for(pause_);
  pause_ = std::min(pause_ * 2, std::chrono::milliseconds(16));
  return kLockHeld;
}

void leaveGate(int fd, off_t at) { setLock(fd, F_OFD_SETLK, F_UNLCK, rangeOf(at, LockPart::Gate)); }

struct timespec lockProgress(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ctim : timespec{};
}

void markLockTaken(int fd) {
  const char mark = 0;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, &mark, 1, 0);  // an unmarked turn only costs a waiter time
}

}  // namespace platform::detail
