// The front end's X thread writes to a server that may end at any time.
#include "../../src/display/no_pipe_signal.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

using platform::display::NoPipeSignal;

bool pipeSignalIn(const sigset_t& set) { return sigismember(&set, SIGPIPE) == 1; }

// A thread that holds the guard writes to a socket whose peer has gone: the
// write fails (EPIPE) and the process goes on; once the guard is gone, no
// SIGPIPE is left pending and the thread's signal mask is as it was.
TEST(NoPipeSignal, AWriteToAPeerGoneFailsWithoutTheSignal) {
  int pair[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  close(pair[1]);
  std::thread([&] {
    sigset_t before{}, after{}, pending{};
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    {
      const NoPipeSignal quiet;
      errno = 0;
      EXPECT_EQ(write(pair[0], "x", 1), -1);
      EXPECT_EQ(errno, EPIPE);
    }
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    sigpending(&pending);
    EXPECT_EQ(pipeSignalIn(after), pipeSignalIn(before));
    EXPECT_FALSE(pipeSignalIn(pending));
  }).join();
  close(pair[0]);
}

}  // namespace
