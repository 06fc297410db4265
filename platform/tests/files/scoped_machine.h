// A private machine-state folder for one test, removed afterwards; the layer
// and any process the test starts use it. And helpers that write and read
// real files and that run work in a second process.
#pragma once

#include <platform/machine.h>
#include <platform/test_folder.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

// A file name on another file system than the folder `machine` (/dev/shm),
// for moves across file systems; empty where there is none.
inline std::filesystem::path fileOnAnotherFileSystem(const std::filesystem::path& machine) {
  const std::filesystem::path shm = "/dev/shm";
  struct stat here {
  }, there{};
  if (::stat(machine.c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev) return {};
  return shm / ("orvan-move-" + std::to_string(::getpid()));
}

class ScopedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // A parameterised test's name ends in "/<parameter>": one folder, not a
    // folder in a folder that would outlive the test.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '.');
    dir_ = std::filesystem::temp_directory_path() /
           ("orvan-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    ::unsetenv("PLATFORM_TEMP_DIR");
    environment_.emplace(dir_);
  }
  void TearDown() override {
    environment_.reset();
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& machine() const { return dir_; }

  // Moves the machine state into the folder "machine" of this one, so that
  // the rest of this one stands for the host outside the machine; returns it.
  std::filesystem::path nestMachine() {
    const std::filesystem::path inner = dir_ / "machine";
    std::filesystem::create_directories(inner);
    environment_->moveTo(inner);
    return inner;
  }

  // Moves the machine state into a folder inside this one whose path is
  // `length` characters long, as a user's may lie deep.
  void deepen(std::size_t length) {
    const std::string base = (dir_ / "").string();
    ASSERT_LT(base.size(), length);
    const std::filesystem::path deep = base + std::string(length - base.size(), 'm');
    std::filesystem::create_directories(deep);
    environment_->moveTo(deep);
  }

 private:
  std::filesystem::path dir_;
  std::optional<platform::testing::MachineEnvironment> environment_;
};

// Writes a real file, with its folders.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
