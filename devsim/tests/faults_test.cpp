// The ways the simulated device can be told to misbehave, each seen through
// real sockets.
#include "test_support.h"

#include <chrono>

namespace devsim::test {
namespace {

constexpr std::uint8_t kFile = 14;

struct ReplyFault {
  const char* name;
  Faults faults;
  std::uint8_t block;
  std::function<void(const std::string& reply, const Block& held)> check;
};

void PrintTo(const ReplyFault& f, std::ostream* os) { *os << f.name; }

Faults with(const std::function<void(Faults&)>& set) {
  Faults f;
  set(f);
  return f;
}

class ReplyFaults : public ::testing::TestWithParam<ReplyFault> {};

TEST_P(ReplyFaults, ChangeTheBlockReplyOverUdpAndUsb) {
  const ReplyFault& c = GetParam();
  TempDir dir;
  Device device;
  const std::string address = testAddress(kFile);
  ASSERT_TRUE(device.start(address));
  ASSERT_TRUE(device.serveUsbPrinter(dir / "usb"));
  device.setFaults(c.faults);
  const Block held = device.block(c.block);

  auto udp = queryBlock(address, c.block);
  ASSERT_TRUE(udp);
  c.check(*udp, held);
  UsbClient client(dir / "usb");
  auto usb = client.call({usb::RequestType::VendorIn, usb::kBlockRead, c.block, 0, 128, {}});
  ASSERT_TRUE(usb);
  c.check(std::string(usb->payload.begin(), usb->payload.end()), held);
  EXPECT_EQ(device.block(c.block), held) << "the device's own block stays as it was";

  device.setFaults({});
  EXPECT_EQ(queryBlock(address, c.block), bytesOf(held)) << "a well-behaved device again";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaults,
    ::testing::Values(
        ReplyFault{"WrongBlockNumber", with([](Faults& f) { f.wrongBlockNumber = true; }), 5,
                   [](const std::string& r, const Block&) { EXPECT_EQ(r[4], 6); }},
        ReplyFault{"WrongBlockNumberWraps", with([](Faults& f) { f.wrongBlockNumber = true; }), 127,
                   [](const std::string& r, const Block&) { EXPECT_EQ(r[4], 1); }},
        ReplyFault{"ShortReply", with([](Faults& f) { f.replyLength = Faults::Length::Short; }), 4,
                   [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b).substr(0, 63)); }},
        ReplyFault{"LongReply", with([](Faults& f) { f.replyLength = Faults::Length::Long; }), 4,
                   [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b) + '\0'); }},
        ReplyFault{"NoPclHead", with([](Faults& f) { f.noPclHead = true; }), 127,
                   [](const std::string& r, const Block& b) {
                     EXPECT_EQ(r.substr(0, 3), std::string(3, '\0'));
                     EXPECT_EQ(r.substr(3), bytesOf(b).substr(3));
                   }},
        ReplyFault{"StateNoAnswer", with([](Faults& f) { f.state = Faults::State::NoAnswer; }), 127,
                   [](const std::string& r, const Block&) { EXPECT_EQ(static_cast<std::uint8_t>(r[36]), 0xFF); }},
        ReplyFault{"StateZero", with([](Faults& f) { f.state = Faults::State::Zero; }), 127,
                   [](const std::string& r, const Block&) { EXPECT_EQ(r[36], 0); }},
        ReplyFault{"StateLeavesOtherBlocks", with([](Faults& f) { f.state = Faults::State::Zero; }), 1,
                   [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SilentDevice, AnswersNoDatagramUntilToldOtherwise) {
  Device device;
  const std::string address = testAddress(kFile);
  ASSERT_TRUE(device.start(address));
  Faults f;
  f.silent = true;
  device.setFaults(f);
  EXPECT_FALSE(queryBlock(address, 127, 300));
  EXPECT_FALSE(exchange(address, kSearchPort, std::string("NETD\x20\0\0\0", 8), 300));
  device.setFaults({});
  EXPECT_TRUE(queryBlock(address, 127));
}

TEST(LateDevice, AnswersAfterTheDelayInVirtualTime) {
  platform::clock::setSpeed(10);  // 3 virtual seconds take 300 ms
  TempDir dir;
  Device device;
  const std::string address = testAddress(kFile);
  ASSERT_TRUE(device.start(address));
  ASSERT_TRUE(device.serveUsbPrinter(dir / "usb"));
  Faults f;
  f.lateMs = 3000;
  device.setFaults(f);
  const auto start = platform::clock::now();
  auto reply = queryBlock(address, 127, 5000);
  ASSERT_TRUE(reply);
  EXPECT_GE(platform::clock::now() - start, 3000u);
  EXPECT_EQ(reply->size(), kBlockSize);

  UsbClient client(dir / "usb");
  const auto usbStart = platform::clock::now();
  auto usb = client.get(usb::kBlockRead, 127);
  ASSERT_TRUE(usb);
  EXPECT_GE(platform::clock::now() - usbStart, 3000u);
  platform::clock::setSpeed(1);
}

TEST(TcpFaults, RefusedConnectionsAndBackAgain) {
  Device device;
  const std::string address = testAddress(kFile);
  ASSERT_TRUE(device.start(address));
  Faults f;
  f.tcpRefused = true;
  device.setFaults(f);
  EXPECT_TRUE(eventually([&] { return !sendText(address, tyvElement("COPIES", "2")); }));
  EXPECT_TRUE(queryBlock(address, 1)) << "the other services go on";
  device.setFaults({});
  EXPECT_TRUE(eventually([&] { return sendText(address, tyvElement("COPIES", "2")); }));
  EXPECT_TRUE(device.waitForTexts(1, 2000));
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 2u);
}

TEST(TcpFaults, DroppedMidTextAppliesNothing) {
  Device device;
  const std::string address = testAddress(kFile);
  ASSERT_TRUE(device.start(address));
  Faults f;
  f.tcpDropMidText = true;
  device.setFaults(f);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = inet(address, kCommandPort);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string text = tyvElement("COPIES", "5");
  send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  char byte;
  EXPECT_LE(recv(fd, &byte, 1, 0), 0) << "the peer sees its connection end";
  close(fd);
  EXPECT_EQ(device.textsRefused(), 1u);
  EXPECT_TRUE(device.applied().empty());
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 1u);
}

class UsbStepFaults : public ::testing::TestWithParam<bool> {};

TEST_P(UsbStepFaults, StallOnlyTheirStep) {
  const bool first = GetParam();
  TempDir dir;
  Device device;
  ASSERT_TRUE(device.serveUsbPrinter(dir / "usb"));
  Faults f;
  (first ? f.usbFirstFails : f.usbSecondFails) = true;
  device.setFaults(f);
  UsbClient client(dir / "usb");
  auto echo = client.get(usb::kBlockEcho, 127);
  auto block = client.get(usb::kBlockRead, 127);
  ASSERT_TRUE(echo && block);
  EXPECT_EQ(echo->status, first ? usb::Status::Stalled : usb::Status::Done);
  EXPECT_EQ(block->status, first ? usb::Status::Done : usb::Status::Stalled);
  EXPECT_TRUE((first ? echo : block)->payload.empty());
  auto set = client.set(tyvElement("COPIES", "6"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, usb::Status::Done) << "SET requests still go through";
}

INSTANTIATE_TEST_SUITE_P(Steps, UsbStepFaults, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FirstRequest" : "SecondRequest"; });

}  // namespace
}  // namespace devsim::test
