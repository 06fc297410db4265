/*
 * Checks the thread calls against Windows behaviour: when a thread's handle becomes signalled,
 * suspension and resumption, a thread outliving its closed handle, a process exiting while threads
 * still run, and rejected arguments. Each test shares a Work record with the thread it starts. The
 * thread records its own id, then waits on the record's event before it finishes, so the test
 * decides when it ends.
 */
#include "kernel_test_support.h"

#include <win/kernel.h>

#include <atomic>
#include <thread>

namespace {

using kernel_test::Child;
using kernel_test::KernelTest;

struct Work {
  // Manual reset, so once set it stays set and lets through a thread that only starts waiting
  // later.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> seenId{0};
  std::atomic<bool> ran{false};
  ~Work() { CloseHandle(go); }
};

DWORD WINAPI waitForGoThenAnswer(LPVOID parameter) {
  auto* work = static_cast<Work*>(parameter);
  work->seenId = GetCurrentThreadId();
  // Holds the thread here so the test can see its handle still unsignalled while it runs.
  WaitForSingleObject(work->go, INFINITE);
  work->ran = true;
  return 42;
}

using ThreadTest = KernelTest;

TEST_F(ThreadTest, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
  Work work;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, waitForGoThenAnswer, &work, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  SetEvent(work.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(work.seenId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyOnceResumed) {
  Work work;
  // Set before the thread exists, so only the suspension keeps it from finishing.
  SetEvent(work.go);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, waitForGoThenAnswer, &work, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  // Gives a thread that was wrongly left running time to set ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(work.ran);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  // ResumeThread returns the previous suspend count: 1 from CREATE_SUSPENDED here, then 0 once the
  // thread is no longer suspended.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(work.ran);
  EXPECT_EQ(work.seenId.load(), id);
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST_F(ThreadTest, ThreadWhoseHandleIsClosedRunsToItsEnd) {
  Work work;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Job {
    Work* work;
    HANDLE done;
  } job{&work, done};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        WaitForSingleObject(j->work->go, INFINITE);
        SetEvent(j->done);
        return 0;
      },
      &job, 0, nullptr);
  // With the handle gone, the done event is the only sign that the thread ran. job stays on the
  // stack until that wait ends.
  ASSERT_TRUE(CloseHandle(thread));
  SetEvent(work.go);
  // A bounded wait, so a lost thread fails the test instead of hanging it.
  EXPECT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
  CloseHandle(done);
}

TEST_F(ThreadTest, ProcessEndsCleanlyWhileItsThreadsStillRun) {
  Child child(machineDir(), "exit-with-running-threads", L"");
  // Exit code 0 shows the child's exit went through despite its running threads.
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(ThreadTest, BadArgumentsFail) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

}  // namespace
