#include <win/base.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

// Asked for by nearly every window call (whose thread, whose handle), and
// each ask of the kernel is a system call: each id is kept once known. A
// forked child, whose one thread and process have ids of their own, asks
// again.
std::atomic<pid_t> processId{0};
thread_local pid_t threadId = 0;

void forgetIds() {
  processId.store(0, std::memory_order_relaxed);
  threadId = 0;
}

[[maybe_unused]] const int forgetInChild = pthread_atfork(nullptr, nullptr, forgetIds);

}  // namespace

DWORD GetCurrentThreadId() {
  if (threadId == 0) threadId = ::gettid();
  return static_cast<DWORD>(threadId);
}

DWORD GetCurrentProcessId() {
  pid_t id = processId.load(std::memory_order_relaxed);
  if (id == 0) {
    id = ::getpid();
    processId.store(id, std::memory_order_relaxed);
  }
  return static_cast<DWORD>(id);
}
