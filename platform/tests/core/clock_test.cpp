#include <devsim/testing.h>
#include <platform/clock.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace clk = platform::clock;

namespace {

// Restores the process clock after each test.
class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clk::setStepping(false);
    clk::setSpeed(1.0);
  }
};

TEST_F(ClockTest, SpeedFactorShortensVirtualWaits) {
  clk::setSpeed(1000.0);
  auto realStart = std::chrono::steady_clock::now();
  clk::Ms start = clk::now();
  clk::sleep(3000);  // 3 virtual seconds = 3 real milliseconds
  clk::Ms elapsed = clk::now() - start;
  auto real = std::chrono::steady_clock::now() - realStart;
  EXPECT_GE(elapsed, 3000u);
  EXPECT_LT(real, std::chrono::milliseconds(500));
}

TEST_F(ClockTest, SteppingHoldsTimeUntilAdvanced) {
  clk::setStepping(true);
  clk::Ms start = clk::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clk::now(), start);
  clk::advance(250);
  EXPECT_EQ(clk::now(), start + 250);
}

TEST_F(ClockTest, SleeperWakesOnlyWhenSteppedPastItsDeadline) {
  clk::setStepping(true);
  const clk::Ms begin = clk::now();
  std::atomic<bool> woke{false};
  std::atomic<clk::Ms> wokeAt{0};
  std::thread sleeper([&] {
    clk::sleep(1000);
    wokeAt = clk::now();
    woke = true;
  });
  EXPECT_TRUE(devsim::testing::eventually([] { return clk::sleepers() == 1; }));
  for (int step = 0; step < 9; ++step) clk::advance(100);
  clk::advance(99);
  EXPECT_FALSE(woke);  // a millisecond short of its deadline, it cannot have returned
  EXPECT_EQ(clk::sleepers(), 1u);
  clk::advance(1);
  EXPECT_EQ(clk::sleepers(), 0u);  // its deadline reached, whether or not it has run yet
  EXPECT_TRUE(devsim::testing::eventually([&] { return woke.load(); }));
  sleeper.join();
  EXPECT_EQ(wokeAt.load() - begin, 1000u);
}

TEST_F(ClockTest, WaitForTimesOutInVirtualTimeAndReturnsPredicate) {
  clk::setSpeed(1000.0);
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lock(m);
  clk::Ms start = clk::now();
  EXPECT_FALSE(clk::waitFor(lock, cv, 15000, [] { return false; }));
  EXPECT_GE(clk::now() - start, 15000u);
}

TEST_F(ClockTest, WaitForReturnsAsSoonAsNotifiedPredicateHolds) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard g(m);
    ready = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  auto realStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(clk::waitFor(lock, cv, 60000, [&] { return ready; }));
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
  lock.unlock();
  setter.join();
}

TEST_F(ClockTest, WallTimeFollowsVirtualTime) {
  clk::setStepping(true);
  auto before = clk::wallNow();
  clk::advance(60 * 60 * 1000);
  auto after = clk::wallNow();
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(after - before).count(), 60);
}

// Held, virtual time stands still however much real time passes: a sleeper
// whose deadline real time alone would have passed many times over wakes
// only once the last of the nested holds is gone, and time goes on from
// where it stood.
TEST_F(ClockTest, AHoldKeepsVirtualTimeStillAndWaitsEndOnlyAfterIt) {
  clk::setSpeed(100.0);
  std::optional<clk::Hold> hold(std::in_place);
  const clk::Ms held = clk::now();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clk::sleep(1000);  // 10 ms of real time, were the clock running
    woke = true;
  });
  {
    clk::Hold nested;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(clk::now(), held);
  EXPECT_FALSE(woke);
  const auto released = std::chrono::steady_clock::now();
  hold.reset();
  sleeper.join();
  const clk::Ms after = clk::now();
  const std::chrono::duration<double, std::milli> running = std::chrono::steady_clock::now() - released;
  EXPECT_GE(after, held + 1000);
  // The time held is not made up: virtual time ran only since the release.
  EXPECT_LE(static_cast<double>(after - held), running.count() * 100 + 1);
}

// How often the calling thread has blocked so far (its voluntary context
// switches): once for each wait it woke from.
long timesBlocked() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// A thread caught waiting by a hold, however little of its wait remains,
// waits for the hold's end: the held time never shortens that remainder,
// and waking at each pass of it in real time took the processor again and
// again (thousands of times in the 300 ms held here). For a sleeper and for
// a waiter on a condition of its own.
TEST_F(ClockTest, AWaiterCaughtByAHoldWaitsForItsEnd) {
  clk::setSpeed(1000.0);
  std::mutex mutex;
  std::condition_variable condition;
  const std::pair<const char*, std::function<void()>> waits[] = {
      {"sleep", [] { clk::sleep(5); }},
      {"waitFor",
       [&] {
         std::unique_lock lock(mutex);
         clk::waitFor(lock, condition, 5, [] { return false; });
       }},
  };
  for (const auto& [name, wait] : waits) {
    SCOPED_TRACE(name);
    std::optional<clk::Hold> hold(std::in_place);
    std::atomic<bool> started{false};
    std::atomic<long> blocked{-1};
    std::thread waiter([&, wait = wait] {
      const long before = timesBlocked();
      started = true;
      wait();
      blocked = timesBlocked() - before;
    });
    ASSERT_TRUE(devsim::testing::eventually([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the time held
    EXPECT_EQ(blocked.load(), -1) << "a wait ended while time was held";
    hold.reset();
    waiter.join();
    EXPECT_LT(blocked.load(), 12);
  }
}

// A child forked while a hold lives has its time running: the hold of
// another thread is not there to end, and one of the forking thread's own
// that ends in the child is its parent's.
TEST_F(ClockTest, AChildForkedWhileAHoldLivesHasItsTimeRunning) {
  clk::setSpeed(1000.0);
  for (const bool ownThread : {false, true}) {
    SCOPED_TRACE(ownThread ? "held by the forking thread" : "held by another thread");
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, release = false;
    std::optional<clk::Hold> own;
    std::thread holder([&] {
      std::optional<clk::Hold> hold;
      if (!ownThread) hold.emplace();
      std::unique_lock lock(mutex);
      held = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    if (ownThread) own.emplace();
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return held; });
    }
    const pid_t child = fork();
    if (child == 0) {
      own.reset();
      const clk::Ms start = clk::now();
      clk::sleep(1000);  // a millisecond of real time while the clock runs
      _exit(clk::now() >= start + 1000 ? 0 : 1);
    }
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    holder.join();
    own.reset();
    ASSERT_GT(child, 0);
    int status = 0;
    const bool ended = devsim::testing::eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the child's clock stood still";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST_F(ClockTest, RealDurationScalesWithSpeed) {
  clk::setSpeed(100.0);
  EXPECT_EQ(clk::realDuration(3000), std::chrono::milliseconds(30));
}

}  // namespace
