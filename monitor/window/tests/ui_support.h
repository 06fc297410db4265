// What the monitor window's tests share on the UI thread: plain windows,
// pumping until something holds, and the surroundings of the address setting.
#pragma once

#include <platform/echo.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/iphlpapi.h>
#include <win/user.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A window of a class that only does the default: top-level (visible, with a
// caption) or a child with an id.
inline HWND TestWindow(HWND parent = nullptr, int id = 0) {
  static const ATOM registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"MonitorTestWindow";
    return RegisterClassW(&windowClass);
  }();
  (void)registered;
  const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  return CreateWindowExW(0, L"MonitorTestWindow", parent ? L"" : L"Main", style, 10, 10, 400, 300, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Runs the calling thread's messages until `condition` holds.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds realTimeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    platform::pumpUntilIdle();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// Pings that nobody answers, and an ARP row learnt on an interface, as a PC
// on a LAN has: what the address setting needs to try.
inline void PrepareAddressSetting() {
  platform::echo::setResponder(platform::echo::hostsAnswering({}));
  MIB_IPNETROW row{};
  row.dwIndex = 2;
  row.dwPhysAddrLen = 6;
  row.dwAddr = inet_addr("192.168.1.1");
  row.dwType = MIB_IPNET_TYPE_DYNAMIC;
  ASSERT_EQ(CreateIpNetEntry(&row), NO_ERROR);
}
