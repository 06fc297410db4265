// A private machine-state folder for one test, removed afterwards; the layer
// and any process the test starts use it. And helpers that run work in a
// second process.
#pragma once

#include <platform/machine.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

class ScopedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("orvan-" + std::string(test->name()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    ::setenv("PLATFORM_MACHINE_DIR", dir_.c_str(), 1);
    ::unsetenv("PLATFORM_TEMP_DIR");
    platform::setMachineDir(dir_);
  }
  void TearDown() override {
    platform::setMachineDir({});
    ::unsetenv("PLATFORM_MACHINE_DIR");
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& machine() const { return dir_; }

  // Moves the machine state into a folder inside this one whose path is
  // `length` characters long, as a user's may lie deep.
  void deepen(std::size_t length) {
    const std::string base = (dir_ / "").string();
    ASSERT_LT(base.size(), length);
    const std::filesystem::path deep = base + std::string(length - base.size(), 'm');
    std::filesystem::create_directories(deep);
    ::setenv("PLATFORM_MACHINE_DIR", deep.c_str(), 1);
    platform::setMachineDir(deep);
  }

 private:
  std::filesystem::path dir_;
};

// Runs `body` in a forked process and waits for it; true when it succeeded.
inline bool inChild(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `body` in a forked process and, until it ends (10 s at most), calls
// `meanwhile` here (a test's message pump, for a child that asks this
// process's windows); true when the child succeeded.
inline bool inChildWhile(const std::function<bool()>& body, const std::function<void()>& meanwhile) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  if (child < 0) return false;
  int status = 0;
  for (int round = 0; round < 10000; ++round) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    meanwhile();
    ::usleep(1000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

// Runs `work` in this process and, at the same time, in a forked one (which
// gets `true`); true when both succeeded.
inline bool inTwoProcesses(const std::function<bool(bool inChild)>& work) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work(true) ? 0 : 1);
  const bool here = work(false);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && here;
}
