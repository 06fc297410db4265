// Waits, events and mutexes within one process.
#include "kernel_test_support.h"

#include <devsim/testing.h>
#include <platform/handles.h>
#include <win/kernel.h>

#include <atomic>
#include <ctime>
#include <future>
#include <thread>

namespace {

using kernel_test::KernelTest;
namespace clk = platform::clock;

// Runs `f` on another thread and returns its result.
template <class F>
auto onOtherThread(F f) {
  // Blocks until the other thread finishes. The work therefore runs under a different thread
  // identity, which matters for who owns a mutex.
  return std::async(std::launch::async, f).get();
}

// Each test gets two unnamed manual-reset events, both unset; they are closed before the base
// fixture removes the folder.
class WaitTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    a_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    b_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseHandle(a_);
    CloseHandle(b_);
    KernelTest::TearDown();
  }
  HANDLE a_ = nullptr;
  HANDLE b_ = nullptr;
};

TEST_F(WaitTest, TimeOutsRunOnTheLayersClock) {
  // At speed 1000 the layer's clock runs a thousand times faster than real time, so a 15000 ms
  // time-out passes in about 15 ms of real time.
  clk::setSpeed(1000.0);
  for (DWORD timeout : {0u, 2000u, 15000u}) {
    HANDLE both[] = {a_, b_};
    auto realStart = std::chrono::steady_clock::now();
    clk::Ms start = clk::now();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, timeout), WAIT_TIMEOUT) << timeout;
    EXPECT_EQ(WaitForSingleObject(a_, timeout), WAIT_TIMEOUT) << timeout;
    // Two timed-out waits each use up their whole time-out on the layer's clock. For 2000, at
    // least 4000 ms must pass there while less than 2 s passes in reality.
    EXPECT_GE(clk::now() - start, 2 * clk::Ms{timeout});
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
  }
}

TEST_F(WaitTest, WaitForAnyTakesTheFirstSignalledObject) {
  HANDLE both[] = {a_, b_};
  SetEvent(b_);
  // In a wait for any object, the lowest signalled index wins: with only b_ set the result is
  // index 1, and once a_ is set too, index 0 wins.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(a_);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  HANDLE twice[] = {a_, a_};  // allowed when waiting for any
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
}

TEST_F(WaitTest, WaitForAllTakesNothingUntilEveryObjectIsSignalled) {
  HANDLE autoA = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE autoB = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {autoA, autoB};
  // autoA is set and autoB is not, so the wait for all times out at once and must consume neither
  // event.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(autoA, 0), WAIT_OBJECT_0);  // still set: not taken by the failed wait

  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
  // Waits until the waiter is asleep, so that the SetEvent calls below wake a wait that is already
  // sleeping.
  ASSERT_TRUE(devsim::testing::eventually([] { return platform::settledWaiters() == 1; }));
  SetEvent(autoA);
  // The waiter has woken, looked at both and gone back to sleep.
  ASSERT_TRUE(devsim::testing::eventually([] { return platform::settledWaiters() == 1; }));
  EXPECT_EQ(result.load(), WAIT_FAILED);  // still waiting for the second one
  // The second event completes the set, so the waiter takes both auto-reset events together and
  // returns WAIT_OBJECT_0.
  SetEvent(autoB);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoA, 0), WAIT_TIMEOUT);  // both taken
  EXPECT_EQ(WaitForSingleObject(autoB, 0), WAIT_TIMEOUT);
  CloseHandle(autoA);
  CloseHandle(autoB);
}

// The two Local\Twice handles name one object, so passing both to a wait for all is refused just
// like one handle passed twice.
TEST_F(WaitTest, BadWaitArgumentsFail) {
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, L"Local\\Twice");
  HANDLE again = CreateEventW(nullptr, TRUE, FALSE, L"Local\\Twice");
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(closed);
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  std::fill(std::begin(many), std::end(many), a_);
  HANDLE sameTwice[] = {a_, a_};
  HANDLE twoHandlesOneObject[] = {second, again};
  HANDLE withNull[] = {a_, nullptr};
  HANDLE withClosed[] = {closed, a_};
  struct Case {
    const char* what;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {"no handles", 0, many, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
      {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"one handle twice, all", 2, sameTwice, TRUE, ERROR_INVALID_PARAMETER},
      {"one object twice, all", 2, twoHandlesOneObject, TRUE, ERROR_INVALID_PARAMETER},
      {"null handle", 2, withNull, FALSE, ERROR_INVALID_HANDLE},
      {"closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
  };
  // The last error is cleared before each case so that the expected code cannot be left over from
  // an earlier call. The no-handles case passes a valid array with a count of 0.
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(second);
  CloseHandle(again);
}

// Measures the waiting thread's CPU time rather than wall time, across a wait that lasts at least
// 300 ms.
TEST_F(WaitTest, InfiniteWaitSleepsUntilWoken) {
  std::atomic<double> cpuMs{-1};
  std::thread waiter([&] {
    timespec before{}, after{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    WaitForSingleObject(a_, INFINITE);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    // Converts the timespec difference to milliseconds: 1 s and 500000 ns give 1000.5.
    cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  });
  ASSERT_TRUE(devsim::testing::eventually([] { return platform::settledWaiters() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // asleep in the wait meanwhile
  SetEvent(a_);
  waiter.join();
  EXPECT_GE(cpuMs.load(), 0.0);
  EXPECT_LT(cpuMs.load(), 30.0);  // a polling wait would have used far more
}

using EventTest = KernelTest;

// Each row gives the results of the two zero-time-out waits right after creation. An auto-reset
// event created set is consumed by the first wait, while a manual-reset one stays set.
TEST_F(EventTest, AutoResetEventsReleaseOneWaitManualOnesStaySet) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD firstWait, secondWait;
  } cases[] = {
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // After SetEvent the first wait succeeds for both kinds of event; only the manual-reset event
    // succeeds a second time.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST_F(EventTest, SettingReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualOne) {
  // Virtual time stands still: only the event ends a wait, until the test
  // steps past the waits' limit for the waiter an auto-reset event leaves.
  clk::setStepping(true);
  for (BOOL manual : {FALSE, TRUE}) {
    HANDLE event = CreateEventW(nullptr, manual, FALSE, nullptr);
    std::atomic<int> released{0};
    auto waiter = [&] {
      if (WaitForSingleObject(event, 3000) == WAIT_OBJECT_0) ++released;
    };
    std::thread first(waiter), second(waiter);
    // Both threads must be asleep in the wait before the event is set; otherwise one of them could
    // arrive after an auto-reset event had already been consumed.
    ASSERT_TRUE(devsim::testing::eventually([] { return platform::settledWaiters() == 2; }));
    SetEvent(event);
    EXPECT_TRUE(devsim::testing::eventually([&] { return released.load() == (manual ? 2 : 1); }));
    // With the clock stepping, the waiter left over by the auto-reset event returns WAIT_TIMEOUT
    // only once 3000 ms are advanced. In the manual-reset case both waiters have already returned.
    clk::advance(3000);
    first.join();
    second.join();
    EXPECT_EQ(released.load(), manual ? 2 : 1) << "manual " << manual;
    CloseHandle(event);
  }
}

using MutexTest = KernelTest;

// The mutex is created owned and then taken twice more by the same thread, so three releases are
// needed before another thread can take it.
TEST_F(MutexTest, OwnerMayTakeItAgainAndMustReleaseAsOften) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned three times now
  auto otherWaits = [&] { return onOtherThread([&] { return WaitForSingleObject(mutex, 0); }); };
  EXPECT_EQ(otherWaits(), WAIT_TIMEOUT);
  // A release from a thread that does not own the mutex fails with ERROR_NOT_OWNER and leaves the
  // count unchanged; three releases are still needed afterwards.
  EXPECT_EQ(onOtherThread([&] {
              BOOL released = ReleaseMutex(mutex);
              return std::pair(released, GetLastError());
            }),
            std::pair(FALSE, ERROR_NOT_OWNER));

  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  // After two of the three releases one ownership remains, so the other thread still cannot take
  // the mutex.
  EXPECT_EQ(otherWaits(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  // Free now: the other thread takes it, and ends owning it.
  EXPECT_EQ(otherWaits(), WAIT_OBJECT_0);
  // The other thread ended while owning the mutex, so this thread's next wait gets it as abandoned
  // and must then release it once.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

// Takes the mutex with a zero time-out and returns without releasing it, so the thread ends as its
// owner.
DWORD takeAndEnd(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), 0); }

TEST_F(MutexTest, MutexOfAnEndedThreadIsAbandonedOnce) {
  struct Case {
    const char* thread;
    std::function<void(HANDLE)> takeOnThread;
  } cases[] = {
      {"CreateThread",
       [](HANDLE mutex) {
         // Covers both kinds of thread: one made by CreateThread and waited on through its handle,
         // and a std::thread that is simply joined.
         HANDLE thread = CreateThread(nullptr, 0, takeAndEnd, mutex, 0, nullptr);
         WaitForSingleObject(thread, INFINITE);
         CloseHandle(thread);
       }},
      {"std::thread", [](HANDLE mutex) { std::thread([&] { takeAndEnd(mutex); }).join(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thread);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE unset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    c.takeOnThread(mutex);
    HANDLE both[] = {unset, mutex};
    // The unset event at index 0 is passed over, and the abandoned mutex at index 1 gives
    // WAIT_ABANDONED_0 + 1; the wait also takes ownership of it.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_ABANDONED_0 + 1);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // now ours, abandoned no more
    // Two releases match the two successful waits above.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Another thread now gets WAIT_OBJECT_0: an abandonment is reported to one wait only.
    EXPECT_EQ(onOtherThread([&] {
                DWORD result = WaitForSingleObject(mutex, 0);
                ReleaseMutex(mutex);
                return result;
              }),
              WAIT_OBJECT_0);
    CloseHandle(unset);
    CloseHandle(mutex);
  }
}

TEST_F(MutexTest, WaitForAllReportsTheAbandonedMutex) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([&] { WaitForSingleObject(mutex, 0); }).join();
  HANDLE both[] = {event, mutex};
  // Every object is signalled and the mutex at index 1 is abandoned, so the wait for all returns
  // WAIT_ABANDONED_0 + 1 and owns the mutex.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(event);
  CloseHandle(mutex);
}

// Signalled when a wait looks, but taken by another process before this one
// can take it.
class TakenElsewhere : public platform::KernelObject {
 public:
  bool waitable() const override { return true; }
  bool signalled(clk::Ms) override { return true; }
  // Because every take is refused, a wait for all that found every object signalled must give back
  // whatever it had already taken.
  platform::Taken take(clk::Ms) override { return platform::Taken::No; }
};

TEST_F(MutexTest, AWaitForAllThatGivesAnAbandonedMutexBackLeavesItAbandoned) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([&] { WaitForSingleObject(mutex, 0); }).join();
  HANDLE lost = platform::openHandle(std::make_shared<TakenElsewhere>());
  HANDLE both[] = {mutex, lost};
  // The wait times out because lost refuses to be taken. The mutex it had taken is given back, so
  // this thread does not own it.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(mutex));
  // The other thread still gets WAIT_ABANDONED_0, so the mutex that was given back kept its
  // abandoned mark.
  EXPECT_EQ(onOtherThread([&] {
              const DWORD result = WaitForSingleObject(mutex, 0);
              ReleaseMutex(mutex);
              return result;
            }),
            WAIT_ABANDONED_0);
  CloseHandle(lost);
  CloseHandle(mutex);
}

}  // namespace
