/*
 * Checks the block query over UDP against the simulated device, and the block read over USB. A UDP
 * query returns 64, the byte count, on a good reply, and -2 when the reply echoes a wrong block
 * number or lacks the PCL head. It returns -1 for a reply of the wrong length or for bad
 * arguments. It returns 0 after a silent device has been asked three times. A USB read returns a
 * UsbBlockOutcome that tells which of its two requests failed.
 */
#include "Src/BlockQuery.h"

#include "link_fixture.h"

#include <win/fileio.h>
#include <win/kernel.h>

namespace {

using linktest::LinkTest;
using linktest::TestAddress;

class UdpBlockQuery : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    address_ = TestAddress();
    ASSERT_TRUE(device_.start(address_, devsim::kBlockQueryService)) << device_.lastError();
  }
  void TearDown() override {
    device_.stop();
    LinkTest::TearDown();
  }
  int Query(int block, BYTE* out, int waitMode = 2) {
    // The block number is narrowed to char, the type QueryReverseData takes; a wait mode of 2 is
    // the default here.
    return QueryReverseData(address_.c_str(), waitMode, static_cast<char>(block), out);
  }

  devsim::Device device_;
  std::string address_;
};

TEST_F(UdpBlockQuery, GoodReplyGivesTheBlock) {
  BYTE out[kDeviceBlockSize] = {};
  // The blocks are spread across the numbered range and include the status block; each copy must
  // match the device's block byte for byte.
  for (int block : {1, 2, 16, 46, 65, 71, 104, kStatusBlock}) {
    ASSERT_EQ(Query(block, out), 64) << block;
    EXPECT_EQ(std::memcmp(out, device_.block(static_cast<std::uint8_t>(block)).data(), kDeviceBlockSize), 0);
  }
}

TEST_F(UdpBlockQuery, FaultsGiveTheirResults) {
  struct Case {
    const char* name;
    devsim::Faults faults;
    int expected;
  };
  devsim::Faults wrongEcho, noHead, shortReply, longReply, silent;
  wrongEcho.wrongBlockNumber = true;
  noHead.noPclHead = true;
  shortReply.replyLength = devsim::Faults::Length::Short;
  longReply.replyLength = devsim::Faults::Length::Long;
  silent.silent = true;
  // A reply one byte short or one byte long gives -1, unlike the -2 for a reply of the right
  // length but wrong content.
  const Case cases[] = {
      {"wrong block number", wrongEcho, -2}, {"no PCL head", noHead, -2},  {"63-byte reply", shortReply, -1},
      {"65-byte reply", longReply, -1},      {"silent device", silent, 0},
  };
  for (const auto& c : cases) {
    device_.setFaults(c.faults);
    BYTE out[kDeviceBlockSize] = {};
    EXPECT_EQ(Query(2, out), c.expected) << c.name;
  }
}

TEST_F(UdpBlockQuery, SilentDeviceIsAskedThreeTimes) {
  devsim::Faults silent;
  silent.silent = true;
  device_.setFaults(silent);
  linktest::DeviceLog queries(device_, "");
  BYTE out[kDeviceBlockSize] = {};
  platform::clock::Ms start = platform::clock::now();
  EXPECT_EQ(Query(5, out), 0);
  EXPECT_GE(platform::clock::now() - start, 9000u);  // three waits of 3 seconds
  // Each of the three tries reaches the device's log as one line.
  EXPECT_EQ(queries.Lines().size(), 3u);
}

TEST_F(UdpBlockQuery, RefusesBadArgumentsWithoutSending) {
  BYTE out[kDeviceBlockSize] = {};
  // A wait mode of -2, a null buffer, an empty address and a name that cannot resolve each return
  // -1 without the device taking any text.
  EXPECT_EQ(Query(2, out, -2), -1);
  EXPECT_EQ(QueryReverseData(address_.c_str(), 2, 2, nullptr), -1);
  EXPECT_EQ(QueryReverseData("", 2, 2, out), -1);
  EXPECT_EQ(QueryReverseData("no-such-host.invalid", 2, 2, out), -1);
  EXPECT_EQ(device_.textsTaken(), 0u);
}

class UsbBlockRead : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_TRUE(device_.plugUsb(machine_.string(), 1));
    path_ = device_.usbDevicePaths().at(0);
    // Share mode 0 opens the interface exclusively; TearDown closes the handle.
    handle_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    CloseHandle(handle_);
    device_.stop();
    LinkTest::TearDown();
  }

  devsim::Device device_;
  std::wstring path_;
  HANDLE handle_ = nullptr;
};

TEST_F(UsbBlockRead, OutcomesFollowTheDevice) {
  BYTE out[kDeviceBlockSize] = {};
  EXPECT_EQ(ReadDeviceBlockUsb(handle_, 2, out), UsbBlockOutcome::Read);
  EXPECT_EQ(std::memcmp(out, device_.block(2).data(), kDeviceBlockSize), 0);

  devsim::Faults faults;
  faults.usbFirstFails = true;
  device_.setFaults(faults);
  DWORD error = 0;
  // The optional out-parameter receives a nonzero error when the first request fails.
  EXPECT_EQ(ReadDeviceBlockUsb(handle_, 2, out, &error), UsbBlockOutcome::FirstRequestFailed);
  EXPECT_NE(error, 0u);

  faults = {};
  faults.usbSecondFails = true;
  device_.setFaults(faults);
  EXPECT_EQ(ReadDeviceBlockUsb(handle_, 2, out), UsbBlockOutcome::SecondRequestFailed);

  faults = {};
  faults.wrongBlockNumber = true;
  device_.setFaults(faults);
  // A wrong block number over USB is not Read, though which failure outcome it gives is left open.
  EXPECT_NE(ReadDeviceBlockUsb(handle_, 2, out), UsbBlockOutcome::Read);

  // A block without "PCL" but with the right number counts as read here.
  faults = {};
  faults.noPclHead = true;
  device_.setFaults(faults);
  EXPECT_EQ(ReadDeviceBlockUsb(handle_, 3, out), UsbBlockOutcome::Read);
}

TEST_F(UsbBlockRead, NoInterfaceFailsTheFirstRequest) {
  BYTE out[kDeviceBlockSize] = {};
  // A null handle fails at the first request.
  EXPECT_EQ(ReadDeviceBlockUsb(nullptr, 2, out), UsbBlockOutcome::FirstRequestFailed);
}

}  // namespace
