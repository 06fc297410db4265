// A process a test forks to run part of it: its answer is its exit code; it
// is killed and reaped when the object goes, whatever the test did.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

// fork(2) for a test, the child in a process group of its own while the test
// stays in its group of the same session. The kernel sends SIGHUP and SIGCONT
// to a group that holds a stopped process when the group loses its last
// member with a parent outside it: in the test's group that is whenever the
// run's launcher ends (a job's shell, a CI step), and a child stopped on
// purpose went on in the middle of its test. In a group of its own, whose
// parent is the test, a stopped child stays stopped until the test ends,
// and gets them, and goes, should the test die first.
inline pid_t forkInGroupOfItsOwn() {
  const pid_t pid = ::fork();
  if (pid == 0) ::setpgid(0, 0);
  if (pid > 0) ::setpgid(pid, pid);  // also here: in place before the parent goes on, whichever runs first
  return pid;
}

class Forked {
 public:
  explicit Forked(const std::function<int()>& body) : pid_(forkInGroupOfItsOwn()) {
    if (pid_ == 0) ::_exit(body());
  }
  ~Forked() { kill(); }
  Forked(const Forked&) = delete;
  Forked& operator=(const Forked&) = delete;

  pid_t pid() const { return pid_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Whether it stopped itself (SIGSTOP).
  bool stopped() const {
    int status = 0;
    return pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  // Waits for its end: its exit code, or -1.
  int exitCode() {
    int status = 0;
    const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_;
};
