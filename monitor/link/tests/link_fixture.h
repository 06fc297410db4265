// What the device-link tests share: a private machine, a fast clock, a
// simulated device on a loopback address of the test's own, and a window that
// receives the readers' messages.
#pragma once

#include "Data/LinkState.h"

#include <devsim/device.h>
#include <devsim/testing.h>
#include <platform/clock.h>
#include <platform/machine.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// Virtual time runs this much faster: the link's 3-second UDP wait takes
// 250 ms, no less, so that a busy machine's late reply is still a reply.
constexpr double kClockSpeed = 12.0;

inline HWND CreateReceiver() {
  static const wchar_t kClass[] = L"LinkTestReceiver";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = kClass;
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, kClass, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The next message posted to `window`, or nothing after `realTimeout`.
inline std::optional<MSG> NextMessage(HWND window, std::chrono::milliseconds realTimeout) {
  auto deadline = std::chrono::steady_clock::now() + realTimeout;
  MSG msg{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) return msg;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

using devsim::testing::eventually;

inline std::array<BYTE, kDeviceBlockSize> Slot(int block) {
  std::array<BYTE, kDeviceBlockSize> copy{};
  CopyBlockSlot(block, copy.data());
  return copy;
}

inline bool SlotEquals(int block, const devsim::Block& expected) {
  auto slot = Slot(block);
  return std::memcmp(slot.data(), expected.data(), kDeviceBlockSize) == 0;
}

inline bool SlotIsZero(int block) {
  auto slot = Slot(block);
  for (BYTE b : slot)
    if (b != 0) return false;
  return true;
}

// A loopback address of the running test's own.
inline std::string TestAddress() { return devsim::testing::testAddress(); }

// The device's log lines that contain `fragment`, gathered while it lives.
class DeviceLog {
 public:
  DeviceLog(devsim::Device& device, std::string fragment) : device_(device), fragment_(std::move(fragment)) {
    device_.setLogger([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      if (line.find(fragment_) != std::string::npos) lines_.push_back(line);
    });
  }
  ~DeviceLog() { device_.setLogger({}); }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  devsim::Device& device_;
  std::string fragment_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A private machine state and a fast clock for the test's lifetime.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ =
        std::filesystem::temp_directory_path() / ("link-test-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(machine_);
    platform::makePrivateFolders(machine_);
    platform::setMachineDir(machine_);
    platform::clock::setSpeed(kClockSpeed);
    receiver_ = CreateReceiver();
    ASSERT_NE(receiver_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(receiver_);
    // The link's inputs that the tests set, as the program starts.
    NetworkMode = 0;
    SetDeviceAddress(L"");
    SetChannelName(L"");
    SetCurrentPortName(L"");
    platform::clock::setSpeed(1.0);
    platform::setMachineDir({});
    std::filesystem::remove_all(machine_);
  }

  std::filesystem::path machine_;
  HWND receiver_ = nullptr;
};

}  // namespace linktest
