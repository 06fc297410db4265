// The stopped processes the tests hold locks with stay stopped however the
// test run was started. A process group that loses its last member with a
// parent outside it (the run's launcher ended, as a job's shell may) while a
// member is stopped gets SIGHUP and SIGCONT from the kernel: a holder in the
// run's group went on in the middle of its test, and the run with it.
#include "stopped_process.h"
#include "forked.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(StoppedProcesses, StayStoppedWhenTheRunsGroupLosesItsLauncher) {
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  // The launcher: a group of its own, as a shell's job, running the test run
  // in it; it ends once the run holds a stopped process.
  Forked launcher([&] {
    ::close(answer[0]);
    int ready[2];
    if (::setpgid(0, 0) != 0 || ::pipe(ready) != 0) return 2;
    if (::fork() == 0) {
      ::close(ready[0]);
      const int launcherEnd = static_cast<int>(::syscall(SYS_pidfd_open, ::getppid(), 0));
      StoppedProcess holder([] { return true; });
      char said = holder.stopped() && launcherEnd >= 0 ? 1 : 0;
      if (::write(ready[1], &said, 1) != 1) ::_exit(1);
      // Readable once the launcher has ended: what the kernel sends its group
      // on the way has been sent.
      pollfd ended{launcherEnd, POLLIN, 0};
      siginfo_t seen{};
      said = said && ::poll(&ended, 1, -1) == 1 &&
                     ::waitid(P_PID, static_cast<id_t>(holder.pid()), &seen,
                              WEXITED | WCONTINUED | WNOHANG | WNOWAIT) == 0 &&
                     seen.si_pid == 0
                 ? 'S'
                 : 'G';
      if (::write(answer[1], &said, 1) != 1) ::_exit(1);
      ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    return ::read(ready[0], &said, 1) == 1 && said == 1 ? 0 : 3;
  });
  ::close(answer[1]);
  ASSERT_EQ(launcher.exitCode(), 0) << "no run holding a stopped process";
  char said = 0;
  const bool answered = ::read(answer[0], &said, 1) == 1;
  ::close(answer[0]);
  ASSERT_TRUE(answered) << "the run was hung up";
  EXPECT_EQ(said, 'S') << "the holder went on";
}

}  // namespace
