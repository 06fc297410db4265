// A private machine-state folder for one test, removed afterwards; the layer
// and any program the test starts use it.
#pragma once

#include <platform/machine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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

 private:
  std::filesystem::path dir_;
};
