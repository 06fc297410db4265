/*
 * Tests the main window's request bookkeeping and timer handlers against plain test windows.
 * AskForData records the awaited request ID and sets DataPending. DataArrived ends the wait only
 * for that ID. The time-out handlers end the wait and post a message to the window that should
 * react. TearDown clears the wait and every shared global the tests touch, because those globals
 * outlive each test.
 */
#include "MainTimers.h"

#include <Data/LinkState.h>
#include <platform/window_manager.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include "ui_support.h"

#include <optional>

namespace {

// Removes the first queued message of that type for the window, so a later check sees only
// messages posted after it.
std::optional<MSG> posted(HWND window, UINT message) {
  MSG msg{};
  if (PeekMessageW(&msg, window, message, message, PM_REMOVE)) return msg;
  return std::nullopt;
}

class MainTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = TestWindow();
    page_ = TestWindow();
  }
  void TearDown() override {
    // Passing the ID still awaited ends any wait a test left open before its windows are
    // destroyed.
    DataArrived(main_, AwaitedRequest());
    DestroyWindow(main_);
    DestroyWindow(page_);
    SPMode1Window = nullptr;
    SPMode4Window = nullptr;
    RemotePageWindow = nullptr;
    ActivePage = 0;
    RequestID = kRequestIdle;
    UpdateTYVData([](tagTYVData& data) { data = tagTYVData{}; });  // the model a test set, for the tests after it
  }
  HWND main_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(MainTimers, OnlyTheAwaitedRequestEndsTheWait) {
  AskForData(main_, 9);
  EXPECT_EQ(RequestID.load(), 9);
  EXPECT_EQ(DataPending.load(), 1);
  // The configuration button asks next; the job list's late answer arrives.
  AskForData(main_, 40);
  // The wait now belongs to request 40, so the earlier request's answer is ignored.
  EXPECT_FALSE(DataArrived(main_, 9));
  EXPECT_EQ(DataPending.load(), 1);
  EXPECT_TRUE(DataArrived(main_, 40));
  EXPECT_EQ(DataPending.load(), 0);
  EXPECT_EQ(AwaitedRequest(), 0);
  EXPECT_FALSE(DataArrived(main_, 40));  // once only
}

TEST_F(MainTimers, TheDataTimeOutEndsTheWaitAndTellsTheHousekeeping) {
  platform::trace::Capture trace;
  AskForData(main_, 11);
  OnDataTimeout(main_);
  EXPECT_EQ(DataPending.load(), 0);
  EXPECT_EQ(AwaitedRequest(), 0);
  const auto message = posted(main_, WM_HOUSEKEEP);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->wParam, kHousekeepDataTimedOut);
  EXPECT_TRUE(trace.contains(L"--------IDT_TIMEOUT PostMessage------------\r\n"));
  EXPECT_FALSE(DataArrived(main_, 11));  // the answer after the time-out changes nothing
}

TEST_F(MainTimers, TheCommandTimeOutGoesToSpModeOne) {
  SPMode1Window = page_;
  DataPending = 1;
  OnCommandTimeout(main_);
  EXPECT_EQ(DataPending.load(), 0);
  const auto message = posted(page_, WM_DATA_SPMODE1);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->wParam, 3u);
}

TEST_F(MainTimers, TheRemoteTimeOutGoesToThePageShown) {
  HWND remote = TestWindow();
  SPMode4Window = page_;
  RemotePageWindow = remote;
  // With the SP mode 4 page active, the time-out goes only to its window. With any other page (16
  // below), it goes to the remote page window with wParam 3.
  ActivePage = kSPMode4Page;
  RequestID = 51;
  OnRemoteTimeout(main_);
  EXPECT_TRUE(posted(page_, WM_DATA_SPMODE4).has_value());
  EXPECT_FALSE(posted(remote, WM_DATA_REMOTE).has_value());
  EXPECT_EQ(RequestID.load(), kRequestIdle);

  ActivePage = 16;
  OnRemoteTimeout(main_);
  const auto message = posted(remote, WM_DATA_REMOTE);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->wParam, 3u);
  EXPECT_FALSE(posted(page_, WM_DATA_SPMODE4).has_value());
  DestroyWindow(remote);
}

TEST_F(MainTimers, TheStatusTimerKeepsTheModelWhileTheDeviceAnswers) {
  UpdateTYVData([](tagTYVData& data) {
    std::fill(std::begin(data.NormalUse), std::end(data.NormalUse), 0);
    data.NormalUse[kStatusStateByte] = kStateNotAnswering;
    data.NormalUse[kStatusModelByte] = 6;
    data.ModelIndex = 2;
  });
  StatusWatch watch;
  // While the state byte says the device is not answering, the model byte is not applied and
  // ModelIndex stays 2.
  EXPECT_TRUE(OnStatusTimer(watch));
  EXPECT_EQ(TYVDataSnapshot().ModelIndex, 2);
  UpdateTYVData([](tagTYVData& data) {
    data.NormalUse[kStatusStateByte] = 1;
    data.NormalUse[kStatusBrandByte] = 0x09;
  });
  EXPECT_TRUE(OnStatusTimer(watch));
  EXPECT_EQ(TYVDataSnapshot().ModelIndex, 6);
  EXPECT_EQ(TYVDataSnapshot().WirelessCapable, 1);
  // A third tick with the status bytes unchanged since the second tick returns false.
  EXPECT_FALSE(OnStatusTimer(watch));
}

}  // namespace
