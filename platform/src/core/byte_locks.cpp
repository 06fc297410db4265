#include "byte_locks.h"

#include "../files/atomic.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace platform::detail {

namespace {

// The gates lie past this offset, every lock of a whole file below it.
constexpr off_t kGates = off_t{1} << 62;

struct Range {
  off_t start;
  off_t length;
};

// Byte `at` (-1: every byte below the gates), or its gate.
enum class LockPart { Lock, Gate };
Range rangeOf(off_t at, LockPart part) {
  if (part == LockPart::Gate) return {kGates + 1 + at, 1};
  return at < 0 ? Range{0, kGates} : Range{at, 1};
}

struct flock lockOf(short type, Range range) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = range.start;
  lock.l_len = range.length;
  return lock;
}

// One attempt (F_OFD_SETLK), never a wait: 0, kLockHeld, or an errno.
int setLock(int fd, short type, Range range) {
  struct flock lock = lockOf(type, range);
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
    if (errno != EINTR) return errno == EAGAIN || errno == EACCES ? kLockHeld : errno;
  return 0;
}

}  // namespace

int tryLockAt(int fd, short type, off_t at) { return setLock(fd, type, rangeOf(at, LockPart::Lock)); }

int tryLockByte(int fd, short type, off_t at) { return tryLockAt(fd, type, at); }

int tryLockWhole(int fd, short type) { return tryLockAt(fd, type, -1); }

bool lockByte(int fd, short type, off_t at, bool wait) {
  const int error = LockWait(wait).take(fd, type, at);
  errno = error;
  return error == 0;
}

void closeUnlocked(int fd) {
  setLock(fd, F_UNLCK, Range{0, 0});  // a length of 0: to the end of every file
  ::close(fd);
}

bool keepsOthersOut(int fd, off_t at) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // A read lock, which the file open only for reading takes: its close then
  // wakes no waiter for the lock's release (LockReleases).
  const int other =
      ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (other < 0) return true;  // no /proc: cannot tell, as before the question
  const bool out = tryLockAt(other, F_RDLCK, at) == kLockHeld;
  closeUnlocked(other);
  return out;
}

bool lockedElsewhere(int fd, off_t at, short against) {
  struct flock lock = lockOf(against, rangeOf(at, LockPart::Lock));
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int tryGate(int fd, off_t at) { return setLock(fd, F_WRLCK, rangeOf(at, LockPart::Gate)); }

void leaveGate(int fd, off_t at) { setLock(fd, F_UNLCK, rangeOf(at, LockPart::Gate)); }

struct timespec lockProgress(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ctim : timespec{};
}

void markLockTaken(int fd) {
  const char mark = 0;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, &mark, 1, 0);  // an unmarked turn only costs a waiter time
}

namespace {

// The calling thread's inotify instance (LockReleases), or -1 where none
// can be had. A forked child's copy is the parent thread's: the child's
// thread makes its own.
int threadsWatches() {
  thread_local struct Instance {
    int fd = -1;
    pid_t process = 0;
    ~Instance() {
      if (fd >= 0) ::close(fd);
    }
  } instance;
  const pid_t self = ::getpid();
  if (instance.fd < 0 || instance.process != self) {
    if (instance.fd >= 0) ::close(instance.fd);
    instance.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    instance.process = self;
  }
  return instance.fd;
}

}  // namespace

LockReleases::~LockReleases() {
  if (watch_ >= 0) ::inotify_rm_watch(releases_, watch_);
}

bool LockReleases::sleep(std::chrono::nanoseconds most) {
  if (fd_ >= 0 && !tried_) {
    tried_ = true;
    releases_ = threadsWatches();
    const std::string file = "/proc/self/fd/" + std::to_string(fd_);
    if (releases_ >= 0) watch_ = ::inotify_add_watch(releases_, file.c_str(), IN_CLOSE_WRITE | IN_ATTRIB);
    return watch_ >= 0;
  }
  if (watch_ < 0) return false;
  struct pollfd released {
    releases_, POLLIN, 0
  };
  const struct timespec wait {
    static_cast<time_t>(most.count() / 1'000'000'000), static_cast<long>(most.count() % 1'000'000'000)
  };
  if (::ppoll(&released, 1, &wait, nullptr) > 0) {
    char events[4096];
    [[maybe_unused]] const ssize_t read = ::read(releases_, events, sizeof events);  // what is left wakes the next
  }
  return true;
}

}  // namespace platform::detail
