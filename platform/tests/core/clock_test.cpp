#include <devsim/testing.h>
#include <platform/clock.h>

#include <gtest/gtest.h>

#include <atomic>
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

TEST_F(ClockTest, RealDurationScalesWithSpeed) {
  clk::setSpeed(100.0);
  EXPECT_EQ(clk::realDuration(3000), std::chrono::milliseconds(30));
}

}  // namespace
