// The monitor window's tests against the simulated device: a private machine,
// a fast clock, a device on a loopback address of the test's own, and the
// main window run against it.
#pragma once

#include "scoped_machine.h"

#include "ui_support.h"

#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "TYVGDIPCLDlg.h"
#include "resource.h"

#include <Data/LinkState.h>
#include <devsim/device.h>
#include <devsim/testing.h>
#include <platform/clock.h>
#include <platform/ui.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Virtual time runs this much faster than real time: the link's 3-second UDP
// wait takes 250 ms, no less, so that a busy machine's late reply is still a reply.
constexpr double kTestClockSpeed = 12.0;

// A loopback address of the running test's own.
inline std::string TestAddress() { return devsim::testing::testAddress(); }

using devsim::testing::eventually;

class DeviceTest : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    platform::clock::setSpeed(kTestClockSpeed);
    address_ = TestAddress();
  }
  void TearDown() override {
    device_.stop();
    // Nothing of one test's monitor may be served or shown in the next.
    RequestID = kRequestIdle;
    ConfigRequested = 0;
    DataPending = 0;
    DataArrived(nullptr, AwaitedRequest());  // a main window closed while it waited
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });
    SetDeviceAddress(L"");
    SetChannelName(L"");
    SetCurrentPortName(L"");
    NetworkMode = 0;
    LastChannel.Empty();
    LastAddress.Empty();
    CurrentPrinterName.Empty();
    platform::clock::setSpeed(1.0);
    ScopedMachine::TearDown();
  }
  bool StartDevice(unsigned services = devsim::kAllNetworkServices) { return device_.start(address_, services); }
  std::wstring WideAddress() const { return std::wstring(address_.begin(), address_.end()); }
  // Runs the monitor's main window: once the device has answered (the
  // Printer Configuration button is enabled) the user turns to the User Tools
  // tab and `act` plays the user; then the window is closed.
  static void RunMonitor(const std::function<void(HWND main, HWND tools)>& act) {
    platform::ui::Hook main(
        platform::ui::Match::dialog(IDD_MAIN_WINDOW),
        [&](HWND window) {
          HWND tools = GetParent(platform::ui::findControl(window, IDC_PRINTER_CONFIGURATION));
          EXPECT_TRUE(
              PumpUntil([&] { return IsWindowEnabled(GetDlgItem(tools, IDC_PRINTER_CONFIGURATION)) != FALSE; }));
          EXPECT_TRUE(platform::ui::userChoose(platform::ui::findControl(window, IDC_TABS), 2));
          act(window, tools);
          platform::ui::click(window, IDC_CLOSE);
        },
        platform::ui::Times::Once, platform::ui::When::AtIdle);
    CTYVGDIPCLDlg dialog(nullptr);
    dialog.DoModal();
  }

  devsim::Device device_;
  std::string address_;
};
