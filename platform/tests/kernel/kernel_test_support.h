// Shared by the kernel tests: a private machine folder per test, the clock
// put back afterwards, and a second process of this test program in one of
// the helper modes of child_modes.cpp.
#pragma once

#include <platform/clock.h>
#include <platform/machine.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace kernel_test {

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& machineDir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// This test program started again in helper mode `mode` (see child_modes.cpp)
// on the kernel object `name`, sharing the test's machine folder.
class Child {
 public:
  Child(const std::filesystem::path& machineDir, const std::string& mode, const std::wstring& name);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The line the child writes once it holds its object; empty when it wrote
  // none within the time limit.
  std::string readLine();
  // Asks the child to end normally (it reads its input until end of file).
  void finish();
  void kill(int signal);
  // The exit code, or 128 + signal number when a signal ended it; -1 when it
  // did not end within the time limit.
  int wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

}  // namespace kernel_test
