#include "sync.h"
#include "wait_lock.h"

#include <platform/handles.h>
#include <win/kernel.h>
#include <win/loader.h>

#include <cxxabi.h>
#include <pthread.h>

#include <system_error>
#include <thread>

namespace {

// The library that a thread ending through FreeLibraryAndExitThread still
// holds, freed once the thread's stack has been unwound: by CreateThread's
// own start, which is then all that is left of the stack, or, on any other
// thread, by the key's destructor, which runs after the thread's thread_local
// objects are gone.
pthread_key_t heldLibraryKey() {
  static const pthread_key_t key = [] {
    pthread_key_t created{};
    pthread_key_create(&created, [](void* library) { FreeLibrary(static_cast<HMODULE>(library)); });
    return created;
  }();
  return key;
}

void freeHeldLibrary() {
  if (void* library = pthread_getspecific(heldLibraryKey())) {
    pthread_setspecific(heldLibraryKey(), nullptr);
    FreeLibrary(static_cast<HMODULE>(library));
  }
}

thread_local DWORD exitCodeOfExit = 0;

// A thread's handle: signalled when the thread has ended. The running thread
// holds the object too, so closing every handle leaves the thread running.
class ThreadObject : public platform::KernelObject {
 public:
  explicit ThreadObject(DWORD suspendCount) : suspendCount_(suspendCount) {}

  bool waitable() const override { return true; }
  bool signalled(platform::clock::Ms) override { return ended_; }

  // On the new thread: publishes its id, waits while suspended, runs.
  void run(LPTHREAD_START_ROUTINE start, LPVOID parameter) {
    {
      platform::StateChange change;
      id_ = GetCurrentThreadId();
    }
    waitUntil([&] { return suspendCount_ == 0; });
    DWORD exitCode = 0;
    try {
      exitCode = start(parameter);
    } catch (abi::__forced_unwind&) {  // the thread exits: nothing of `start` is left on the stack
      freeHeldLibrary();
      end(exitCodeOfExit);
      throw;
    }
    end(exitCode);
  }

  DWORD waitForId() {
    waitUntil([&] { return id_ != 0; });
    return id_;
  }

  // Returns the suspend count before the call.
  DWORD resume() {
    platform::StateChange change;
    DWORD previous = suspendCount_;
    if (suspendCount_ > 0) --suspendCount_;
    return previous;
  }

  void end(DWORD exitCode) {
    platform::kernel::abandonMutexesOfThisThread();
    platform::StateChange change;
    exitCode_ = exitCode;
    ended_ = true;
  }

  DWORD exitCode() {
    std::lock_guard lock(platform::kernel::waitLock().mutex);
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }

 private:
  template <class Pred>
  static void waitUntil(Pred pred) {
    platform::kernel::WaitLock& w = platform::kernel::waitLock();
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, pred);
  }

  // Guarded by the wait lock.
  DWORD id_ = 0;
  DWORD suspendCount_;
  bool ended_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>((creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  try {
    std::thread([thread, start, parameter] { thread->run(start, parameter); }).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD id = thread->waitForId();
  if (threadId) *threadId = id;
  return platform::openHandle(std::move(thread));
}

DWORD ResumeThread(HANDLE handle) {
  auto thread = platform::handleObject<ThreadObject>(handle);
  return thread ? thread->resume() : static_cast<DWORD>(-1);
}

void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode) {
  pthread_setspecific(heldLibraryKey(), module);
  exitCodeOfExit = exitCode;
  pthread_exit(nullptr);
}
