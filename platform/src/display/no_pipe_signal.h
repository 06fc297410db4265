// Writes to a peer that may go away at any time (the X server), without the
// signal that would end the process.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace platform::display {

// A write to a peer that went away raises SIGPIPE, whose default ends the
// process (code 141) before the writer hears of it: Xlib, of a server gone.
// While this lives, the thread's writes fail instead (EPIPE, which Xlib
// takes for the break); a SIGPIPE they left pending goes with it, and the
// thread's signals are as they were.
class NoPipeSignal {
 public:
  NoPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    wasPending_ = pending();
  }
  ~NoPipeSignal() {
    if (!wasPending_ && pending()) {
      const timespec none{};
      sigtimedwait(&pipe_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  NoPipeSignal(const NoPipeSignal&) = delete;
  NoPipeSignal& operator=(const NoPipeSignal&) = delete;

 private:
  static bool pending() {
    sigset_t set;
    sigpending(&set);
    return sigismember(&set, SIGPIPE) == 1;
  }
  sigset_t pipe_{}, previous_{};
  bool wasPending_ = false;
};

}  // namespace platform::display
