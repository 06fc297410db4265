/*
 * Tests SetIpWorker against the simulated device, started with the query service blocked. Each
 * test starts a worker with a request built from the device's address, a MAC, a mask and a
 * gateway. It then reads the outcome as a WM_SETIP_RESULT message posted to a test window, whose
 * wParam the tests expect to be 1 when the device takes the address and 0 on failure. DataPending
 * is expected to be 1 while a worker runs and 0 once it has ended. Device faults make the address
 * be refused, so that TimeUp and Stop can be tried on a worker that is still retrying.
 */
#include "SetIpWorker.h"

#include "device_fixture.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/echo.h>
#include <win/iphlpapi.h>
#include <win/user.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

class SetIpWorkerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    PrepareAddressSetting();
    ASSERT_TRUE(StartDevice(devsim::kBlockQueryService)) << device_.lastError();
    window_ = TestWindow();
  }
  void TearDown() override {
    DestroyWindow(window_);
    platform::echo::setResponder({});
    DeviceTest::TearDown();
  }
  // The default MAC is written with hyphens; the malformed-MAC test passes the same digits without
  // them.
  SetIpRequest Request(const char* mac = "00-80-92-1A-2B-3C") const {
    return {address_, mac, "255.0.0.0", "127.0.0.1"};
  }
  // Polls the window's queue, removing only WM_SETIP_RESULT messages, until one arrives or
  // realTimeout passes; an empty optional means no result came in time.
  std::optional<WPARAM> Result(std::chrono::milliseconds realTimeout = std::chrono::seconds(20)) {
    std::optional<WPARAM> result;
    eventually(
        [&] {
          MSG msg{};
          if (PeekMessageW(&msg, window_, WM_SETIP_RESULT, WM_SETIP_RESULT, PM_REMOVE)) result = msg.wParam;
          return result.has_value();
        },
        realTimeout);
    return result;
  }
  HWND window_ = nullptr;
};

TEST_F(SetIpWorkerTest, TheDeviceTakesTheAddress) {
  SetIpWorker worker;
  ASSERT_TRUE(worker.Start(window_, Request()));
  EXPECT_EQ(DataPending.load(), 1);
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(eventually([] { return DataPending == 0; }));
}

TEST_F(SetIpWorkerTest, AFailingDeviceIsTriedUntilTheTimeIsUp) {
  devsim::Faults faults;
  faults.addressRefused = true;
  device_.setFaults(faults);
  SetIpWorker worker;
  ASSERT_TRUE(worker.Start(window_, Request()));
  // 300 ms without a result shows the refused address is retried rather than failed at once.
  EXPECT_FALSE(Result(std::chrono::milliseconds(300)).has_value());
  worker.TimeUp();
  EXPECT_EQ(Result(), 0u);
}

TEST_F(SetIpWorkerTest, AMalformedMacFailsOnceWithoutAttempts) {
  SetIpWorker worker;
  ASSERT_TRUE(worker.Start(window_, Request("0080921A2B3C")));
  EXPECT_EQ(Result(), 0u);
  // The worker posts its result just before it ends; once ended, it makes room.
  EXPECT_TRUE(eventually([&] { return worker.Start(window_, Request()); }));
  EXPECT_EQ(Result(), 1u);
}

TEST_F(SetIpWorkerTest, ClosingTheDialogEndsTheWorkerWithoutAResult) {
  devsim::Faults faults;
  faults.addressRefused = true;
  device_.setFaults(faults);
  {
    SetIpWorker worker;
    ASSERT_TRUE(worker.Start(window_, Request()));
    EXPECT_FALSE(worker.Start(window_, Request()));  // one at a time
    worker.Stop();
    EXPECT_FALSE(worker.Running());
  }
  // After Stop and the worker's destruction the flag is 0 and nothing was posted, so a closed
  // dialog gets no late result.
  EXPECT_EQ(DataPending.load(), 0);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, window_, WM_SETIP_RESULT, WM_SETIP_RESULT, PM_REMOVE));
}

}  // namespace
