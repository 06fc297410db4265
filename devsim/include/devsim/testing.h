// What the tests that run a simulated device share. Header-only: it uses
// GoogleTest's notion of the running test, so only test programs include it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace devsim::testing {

// A loopback address of the running test alone: 127.<suite>.<x>.<y> from the
// test's name and process, so that tests run side by side on the device's
// fixed ports (each test folder picks its own <suite>).
inline std::string testAddress(std::uint8_t suite) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid());
  std::uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  const unsigned x = (hash >> 8) & 0xFF, y = 1 + hash % 254;
  return "127." + std::to_string(suite) + "." + std::to_string(x) + "." + std::to_string(y);
}

// Polls `done` in real time until it holds; false when it never did.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

}  // namespace devsim::testing
