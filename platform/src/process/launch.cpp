// The child is cloned sharing the caller's memory and suspending the caller
// until it execs or ends (as posix_spawn does it), so that it costs no copy
// of a large caller's pages; but posix_spawn only execs a path, where the
// program is a descriptor here (execveat with AT_EMPTY_PATH).
#include "launch.h"

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc's own name for clone. ThreadSanitizer intercepts clone and takes the
// child for a forked copy of the caller: it resets its own state there, which
// a child sharing the caller's memory resets for the caller, and the caller
// dies at its next thread. posix_spawn's clone is glibc's own too.
extern "C" int __clone(int (*)(void*), void*, int, void*, ...);

namespace platform::process {
namespace {

// The child's own stack until its exec: room for the few calls it makes (and
// their first binding), only touched pages taken.
constexpr std::size_t kChildStack = 256 * 1024;

struct Start {
  int program;
  int folder;
  char* const* argv;
  char* const* envp;
  sigset_t callersMask;
  int error;  // set by the child when it ends before its exec
};

// Runs in the child, on memory the suspended caller shares: only calls safe
// in a signal handler; and no sanitizer's bookkeeping, which would be the
// caller's. Every signal arrives blocked (the caller blocked them all before
// the clone): a handler of the caller's that ran here would act on the
// caller's memory, so each handled signal is put back to its default (through
// the kernel: a sanitizer's sigaction would record it in the caller's memory)
// before the caller's mask is.
__attribute__((no_sanitize("address", "thread"))) int child(void* data) {
  auto& start = *static_cast<Start*>(data);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
      continue;
    // The kernel's sigaction, all zero: the default handler, no flags, an
    // empty mask (whatever the architecture's order of its fields).
    const std::uint64_t defaults[8] = {};
    ::syscall(SYS_rt_sigaction, signal, defaults, nullptr, sizeof(std::uint64_t));
  }
  ::sigprocmask(SIG_SETMASK, &start.callersMask, nullptr);
  if (start.folder < 0 || ::fchdir(start.folder) == 0)
    ::execveat(start.program, "", start.argv, start.envp, AT_EMPTY_PATH);
  start.error = errno;
  // Not _exit: a sanitizer's _exit ends its run, in the caller's memory.
  ::syscall(SYS_exit, 127);
  return 127;
}

}  // namespace

int launch(int program, int folder, char* const argv[], char* const envp[], pid_t& pid) {
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return errno;
  Start start{program, folder, argv, envp, {}, 0};
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &start.callersMask);
  pid = __clone(child, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int cloneError = errno;
  ::pthread_sigmask(SIG_SETMASK, &start.callersMask, nullptr);
  ::munmap(stack, kChildStack);
  if (pid < 0) return cloneError;
  if (start.error == 0) return 0;
  // The child ended without its exec: reaped here, and never reported.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return start.error;
}

}  // namespace platform::process
