/*
 * Tests sending command texts to a simulated device over TCP and over USB. NetworkSender starts a
 * device offering the setting service at the test address and sets NetworkMode to 1. UsbSender
 * plugs a USB device, opens its path into UsbPrinterHandle under UsbPrinterLock and sets
 * NetworkMode to 0. Tests build texts with SetCommandText or CPJLSetOptions, send them, and check
 * the SendStatus against what the device logged, took or applied.
 */
#include "Src/CommandSenders.h"
#include "Src/PJLSetOptions.h"

#include "link_fixture.h"

#include <platform/window_manager.h>
#include <win/fileio.h>
#include <win/kernel.h>

namespace {

using linktest::LinkTest;
using linktest::TestAddress;

class NetworkSender : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    std::string address = TestAddress();
    ASSERT_TRUE(device_.start(address, devsim::kSettingService)) << device_.lastError();
    SetDeviceAddress(std::wstring(address.begin(), address.end()));
    NetworkMode = 1;
  }
  void TearDown() override {
    device_.stop();
    LinkTest::TearDown();
  }
  // Makes the device refuse TCP connections, so each send fails at connect.
  void RefuseConnections() {
    devsim::Faults faults;
    faults.tcpRefused = true;
    device_.setFaults(faults);  // in force once it returns
  }
  devsim::Device device_;
};

TEST_F(NetworkSender, OneShotCommandArrivesAsSent) {
  SetCommandText text;
  ASSERT_TRUE(text.Append("TESTPAGE", "CRREGTRAY1"));
  EXPECT_EQ(SendSetCommand(text), SendStatus::Complete);
  ASSERT_TRUE(device_.waitForTexts(1, 10000));
  auto commands = device_.commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].keyword, "TESTPAGE");
  EXPECT_EQ(commands[0].value, "CRREGTRAY1");
  EXPECT_EQ(commands[0].via, devsim::Transport::Tcp);
}

TEST_F(NetworkSender, SettingGroupIsAppliedByTheDevice) {
  CPJLSetOptions options;
  options.SetSystemOption(0x1001F, 3);  // COPIES
  options.SetSystemOption(0x10021, 2);  // 2SIDEDPRINT LONGEDGE
  // Both marked options go into one text, so SendGroup reports 1 text handed over.
  ASSERT_EQ(options.SendGroup(SystemGroup), 1);
  EXPECT_EQ(options.LastSendStatus(), SendStatus::Complete);
  EXPECT_FALSE(options.NothingReachedDevice());
  ASSERT_TRUE(device_.waitForTexts(1, 10000));
  auto applied = device_.applied();
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].keyword, "COPIES");
  EXPECT_EQ(applied[0].value, "3");
  EXPECT_EQ(applied[1].keyword, "2SIDEDPRINT");
  EXPECT_EQ(applied[1].value, "LONGEDGE");
  EXPECT_EQ(options.SendGroup(SystemGroup), 0);  // nothing marked any more
  // After a send of nothing, LastSendStatus is empty and NothingReachedDevice stays false.
  EXPECT_EQ(options.LastSendStatus(), std::nullopt);
  EXPECT_FALSE(options.NothingReachedDevice());
}

TEST_F(NetworkSender, RefusedConnectionSendsNothingAndTracesNoSendError) {
  RefuseConnections();
  // The captured trace shows that a refused connection is not reported as a send error.
  platform::trace::Capture trace;
  EXPECT_EQ(SendNetworkCommand(5, "@TYV_"), SendStatus::NotConnected);
  EXPECT_FALSE(trace.contains(L"send error"));
  // Neither taken nor refused: no text reached the device at all.
  EXPECT_EQ(device_.textsTaken() + device_.textsRefused(), 0u);
}

TEST_F(NetworkSender, SendGroupSaysWhenNothingReachedTheDevice) {
  RefuseConnections();
  CPJLSetOptions options;
  options.SetSystemOption(0x1001F, 3);  // COPIES
  // The result stays what the pages expect: a text was handed over.
  EXPECT_EQ(options.SendGroup(SystemGroup), 1);
  EXPECT_EQ(options.LastSendStatus(), SendStatus::NotConnected);
  EXPECT_TRUE(options.NothingReachedDevice());
}

TEST_F(NetworkSender, EmptyAddressIsRefusedWithoutSending) {
  SetDeviceAddress(L"");
  // An empty address yields INVALID_SOCKET without any connection attempt.
  EXPECT_EQ(OpenCommandSocket(""), INVALID_SOCKET);
  EXPECT_EQ(SendNetworkCommand(5, "@TYV_"), SendStatus::NotConnected);
  EXPECT_FALSE(device_.waitForTexts(1, 500));
}

class UsbSender : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_TRUE(device_.plugUsb(machine_.string(), 1));
    // The handle is shared with other users of the interface, so it is only set under the lock.
    std::lock_guard lock(UsbPrinterLock);
    // Share mode 0 opens the device path exclusively.
    UsbPrinterHandle = CreateFileW(device_.usbDevicePaths().at(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(UsbPrinterHandle, INVALID_HANDLE_VALUE);
    NetworkMode = 0;
  }
  void TearDown() override {
    {
      std::lock_guard lock(UsbPrinterLock);
      CloseHandle(UsbPrinterHandle);
      UsbPrinterHandle = nullptr;
    }
    device_.stop();
    LinkTest::TearDown();
  }
  devsim::Device device_;
};

TEST_F(UsbSender, LongTextGoesInPacketsAndArrivesWhole) {
  SetCommandText text;
  std::string comment(200, 'c');
  ASSERT_TRUE(text.Append("MACHINECOMMENT", comment.substr(0, 39)));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(text.Append("COPIES", std::to_string(i + 1)));
  // More than 504 bytes means at least three 252-byte packets.
  ASSERT_GT(text.Length(), 2 * 252);  // three packets
  EXPECT_EQ(SendSetCommand(text), SendStatus::Complete);
  ASSERT_TRUE(device_.waitForTexts(1, 10000));
  // The packets form one text on the device, not one text per packet.
  EXPECT_EQ(device_.textsTaken(), 1u);
  auto applied = device_.applied();
  // One comment plus 30 COPIES settings give 31 applied entries.
  ASSERT_EQ(applied.size(), 31u);
  EXPECT_EQ(applied.back().value, "30");
  EXPECT_EQ(applied.back().via, devsim::Transport::Usb);
}

TEST_F(UsbSender, StopsAtTheFirstPacketThatDoesNotGetThrough) {
  linktest::DeviceLog setRequests(device_, "SET 0x62");
  devsim::Faults faults;
  faults.usbSetFailsFrom = 1;  // the first packet gets through, the second never
  device_.setFaults(faults);
  SetCommandText text;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(text.Append("COPIES", std::to_string(i + 1)));
  ASSERT_GT(text.Length(), 2 * 252);  // three packets
  EXPECT_EQ(SendSetCommand(text), SendStatus::Incomplete);
  std::vector<std::string> log = setRequests.Lines();
  // One packet taken, the second tried three times, the third never sent.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].find("stalled"), std::string::npos);
  // Each of the three tries of the second packet is logged as stalled.
  for (int i = 1; i < 4; ++i) EXPECT_NE(log[i].find("stalled"), std::string::npos);
  EXPECT_EQ(device_.textsTaken(), 0u);  // the device never saw a whole text
}

TEST_F(UsbSender, AFirstPacketThatNeverGetsThroughMeansNothingReachedTheDevice) {
  devsim::Faults faults;
  // With the first packet failing, the send reports NotConnected rather than Incomplete.
  faults.usbSetFailsFrom = 0;
  device_.setFaults(faults);
  CPJLSetOptions options;
  options.SetSystemOption(0x1001F, 3);  // COPIES
  EXPECT_EQ(options.SendGroup(SystemGroup), 1);
  EXPECT_EQ(options.LastSendStatus(), SendStatus::NotConnected);
  EXPECT_TRUE(options.NothingReachedDevice());
  EXPECT_EQ(device_.textsTaken(), 0u);
}

TEST_F(UsbSender, NoOpenInterfaceReachesNothing) {
  {
    std::lock_guard lock(UsbPrinterLock);
    CloseHandle(UsbPrinterHandle);
    // INVALID_HANDLE_VALUE marks the interface as not open, so the send reports NotConnected.
    UsbPrinterHandle = INVALID_HANDLE_VALUE;
  }
  EXPECT_EQ(SendUsbVendorCommand(5, "@TYV_"), SendStatus::NotConnected);
}

TEST_F(UsbSender, TextIsCutIntoPacketsOf252Bytes) {
  linktest::DeviceLog setRequests(device_, "SET 0x62");
  const std::string text252(252, 'x'), text253(253, 'y');
  // 252 bytes fit one packet.
  EXPECT_EQ(SendUsbVendorCommand(252, text252.c_str()), SendStatus::Complete);
  // 253 bytes take two packets, of 252 and 1 bytes.
  EXPECT_EQ(SendUsbVendorCommand(253, text253.c_str()), SendStatus::Complete);
  // An empty text sends no request, so the log holds only the three requests above.
  EXPECT_EQ(SendUsbVendorCommand(0, ""), SendStatus::Complete);  // no request at all
  auto log = setRequests.Lines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("with 252 text bytes"), std::string::npos);
  EXPECT_NE(log[1].find("with 252 text bytes"), std::string::npos);
  EXPECT_NE(log[2].find("with 1 text bytes"), std::string::npos);
}

}  // namespace
