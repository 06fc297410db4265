// What the device-link tests share: a private machine, a fast clock, a
// simulated device on a loopback address of the test's own, and a window that
// receives the readers' messages.
#pragma once

#include "Data/LinkState.h"

#include <devsim/device.h>
#include <platform/clock.h>
#include <platform/machine.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace linktest {

// Virtual time runs this much faster: a 3-second UDP wait takes 60 ms.
constexpr double kClockSpeed = 50.0;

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

// Polls `condition` in real time; false when it never held.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds realTimeout = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + realTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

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

// A loopback address of the running test's own (by its name and process),
// so that tests on the device's fixed ports run in parallel.
inline std::string TestAddress() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::size_t hash = std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name() + "." +
                                              std::to_string(::getpid()));
  return "127.61." + std::to_string(hash % 250 + 1) + "." + std::to_string((hash / 250) % 250 + 1);
}

// A private machine state and a fast clock for the test's lifetime.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::filesystem::temp_directory_path() /
               ("link-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(machine_);
    std::filesystem::create_directories(machine_);
    platform::setMachineDir(machine_);
    platform::clock::setSpeed(kClockSpeed);
    receiver_ = CreateReceiver();
    ASSERT_NE(receiver_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(receiver_);
    platform::clock::setSpeed(1.0);
    platform::setMachineDir({});
    std::filesystem::remove_all(machine_);
  }

  std::filesystem::path machine_;
  HWND receiver_ = nullptr;
};

}  // namespace linktest
