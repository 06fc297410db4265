#include "byte_locks.h"

#include "../files/atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace platform::detail {

namespace {

// `length` 0: to the end of the file, however long it grows.
int tryLock(int fd, short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0)
    if (errno != EINTR) return errno == EAGAIN || errno == EACCES ? kLockHeld : errno;
  return 0;
}

}  // namespace

int tryLockByte(int fd, short type, off_t at) { return tryLock(fd, type, at, 1); }

int tryLockWhole(int fd, short type) { return tryLock(fd, type, 0, 0); }

bool lockByte(int fd, short type, off_t at, bool wait) {
  const int error = LockWait(wait).take(fd, at, [&] { return tryLockByte(fd, type, at); });
  errno = error;
  return error == 0;
}

bool keepsOthersOut(int fd, off_t at) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const int other = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (other < 0) return true;  // no /proc: cannot tell, as before the question
  const bool out = (at < 0 ? tryLockWhole(other, F_WRLCK) : tryLockByte(other, F_WRLCK, at)) == kLockHeld;
  ::close(other);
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

}  // namespace platform::detail
