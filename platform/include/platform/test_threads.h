// For tests: a while in which the process can start no new thread, as when
// the system has no room for one. Header-only.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace platform::testing {

// While it lives, each new thread's stack (the default every thread start
// takes) is larger than any address space, so that every start fails with
// EAGAIN. Only for a test in which no other thread starts threads meanwhile.
class NoNewThreads {
 public:
  NoNewThreads() {
    ok_ = pthread_getattr_default_np(&saved_) == 0;
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
    ok_ = ok_ && pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
  }
  ~NoNewThreads() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;
  // Whether thread starts are refused now.
  bool applied() const { return ok_; }

 private:
  pthread_attr_t saved_{};
  bool ok_ = false;
};

}  // namespace platform::testing
