// A process stopped while it holds locks (Ctrl+Z, a debugger at a breakpoint,
// a desktop freezing a background application): forked, it takes them and
// stops itself; the locks stay until it is let go on or killed.
#pragma once

#include "forked.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>

class StoppedProcess {
 public:
  // `take` runs in the child and takes the locks; false makes it give up.
  explicit StoppedProcess(const std::function<bool()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = forkInGroupOfItsOwn();
    if (pid_ == 0) {
      ::close(ready[0]);
      const char held = 1;
      if (!take() || ::write(ready[1], &held, 1) != 1) ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);  // the locks go with it
    }
    ::close(ready[1]);
    char held = 0;
    int status = 0;
    stopped_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && ::waitpid(pid_, &status, WUNTRACED) == pid_ &&
               WIFSTOPPED(status);
    ::close(ready[0]);
  }
  ~StoppedProcess() { end(SIGKILL); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

  bool stopped() const { return stopped_; }
  pid_t pid() const { return pid_; }
  // Lets it go on (SIGCONT: it ends, giving its locks back) or kills it;
  // true once it has ended.
  bool end(int signal) {
    if (pid_ <= 0) return false;
    ::kill(pid_, signal);
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended;
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

// For a StoppedProcess's `take`: a write lock of the open file description
// on the whole of `path`, opened for writing with `flags` (and kept open), as
// the layer's writers lock a file and as a file system shared between
// machines shows another machine's lock.
inline bool lockWholeFile(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// For a StoppedProcess's `take`: a write lock of the file's own (an open file
// description's) on byte `at` of `path`, as named objects and device
// interfaces take them.
inline bool lockByteOf(const std::filesystem::path& path, off_t at) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}
