// The monitor window's tests against the simulated device: a private machine,
// a fast clock and a device on a loopback address of the test's own.
#pragma once

#include "scoped_machine.h"

#include "MainTimers.h"
#include "MonitorGlobals.h"

#include <Data/LinkState.h>
#include <devsim/device.h>
#include <devsim/testing.h>
#include <platform/clock.h>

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

  devsim::Device device_;
  std::string address_;
};
