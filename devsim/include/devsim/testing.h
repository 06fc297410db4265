// What the tests that run a simulated device share. Header-only: it uses
// GoogleTest's notion of the running test, so only test programs include it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace devsim::testing {

// A /24 loopback network of this test process alone, "127.<x>.<y>" with x
// from 1, so that tests run side by side on the device's fixed ports. The
// network is claimed for the life of the process through a lock on a file of
// its own in the temporary folder, the lowest one free: no two processes
// alive at once hold the same network, whatever their names or numbers.
inline const std::string& testNetwork() {
  static const std::string network = [] {
    const auto folder = std::filesystem::temp_directory_path() / "orvan-test-networks";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (unsigned slot = 0; slot < 254 * 256; ++slot) {
      const auto path = folder / std::to_string(slot);
      // Kept open on purpose: the lock ends with the process.
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return "127." + std::to_string(1 + slot / 256) + "." + std::to_string(slot % 256);
      ::close(fd);
    }
    throw std::runtime_error("no free loopback network for the test in " + folder.string());
  }();
  return network;
}

// An address of the test's own network (testNetwork()): 127.<x>.<y>.<host>.
inline std::string testAddress(std::uint8_t host = 2) { return testNetwork() + "." + std::to_string(host); }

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
