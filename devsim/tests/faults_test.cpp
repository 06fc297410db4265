// The ways the simulated device can be told to misbehave, each seen through
// real sockets.
#include "test_support.h"

#include <chrono>

namespace devsim::test {
namespace {

// A device on the test's address and a USB socket, told to misbehave.
class FaultyDevice : public ::testing::Test {
 protected:
  // Every test gets a started device on its own address and a USB printer socket in a fresh
  // temporary folder.
  void SetUp() override {
    address = testAddress();
    ASSERT_TRUE(device.start(address)) << device.lastError();
    ASSERT_TRUE(device.serveUsbPrinter(usbPath)) << device.lastError();
  }
  // Puts the clock back to normal speed so that a test that sped up virtual time leaves no fast
  // clock for later tests.
  void TearDown() override { platform::clock::setSpeed(1); }
  // Starts from a default Faults, so each call sets only the faults its lambda names and leaves
  // every other field at its default.
  void misbehave(const std::function<void(Faults&)>& set) {
    Faults f;
    set(f);
    device.setFaults(f);
  }
  TempDir dir;
  std::string usbPath = dir / "usb";
  Device device;
  std::string address;
};

// One reply fault: how to set it, which block to query, and a check run on both the UDP and the
// USB reply against the block held before querying.
struct ReplyFault {
  const char* name;
  std::function<void(Faults&)> set;
  std::uint8_t block;
  std::function<void(const std::string& reply, const Block& held)> check;
};

void PrintTo(const ReplyFault& f, std::ostream* os) { *os << f.name; }

class ReplyFaults : public FaultyDevice, public ::testing::WithParamInterface<ReplyFault> {};

TEST_P(ReplyFaults, ChangeTheBlockReplyOverUdpAndUsb) {
  const ReplyFault& c = GetParam();
  misbehave(c.set);
  // Taken after the fault is set, to show that the fault changes the replies and not the device's
  // stored block.
  const Block held = device.block(c.block);

  auto udp = queryBlock(address, c.block);
  ASSERT_TRUE(udp);
  c.check(*udp, held);
  UsbClient client(usbPath);
  // The same block is read by a vendor IN request on the USB printer socket, so that both ways of
  // asking are checked.
  auto usb = client.call({usb::RequestType::VendorIn, usb::kBlockRead, c.block, 0, 128, {}});
  ASSERT_TRUE(usb);
  c.check(std::string(usb->payload.begin(), usb->payload.end()), held);
  EXPECT_EQ(device.block(c.block), held) << "the device's own block stays as it was";

  device.setFaults({});
  EXPECT_EQ(queryBlock(address, c.block), bytesOf(held)) << "a well-behaved device again";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaults,
    ::testing::Values(ReplyFault{"WrongBlockNumber", [](Faults& f) { f.wrongBlockNumber = true; }, 5,
                                 [](const std::string& r, const Block&) { EXPECT_EQ(r[4], 6); }},
                      ReplyFault{"WrongBlockNumberWraps", [](Faults& f) { f.wrongBlockNumber = true; }, 127,
                                 [](const std::string& r, const Block&) { EXPECT_EQ(r[4], 1); }},
                      ReplyFault{"ShortReply", [](Faults& f) { f.replyLength = Faults::Length::Short; }, 4,
                                 [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b).substr(0, 63)); }},
                      ReplyFault{"LongReply", [](Faults& f) { f.replyLength = Faults::Length::Long; }, 4,
                                 [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b) + '\0'); }},
                      ReplyFault{"NoPclHead", [](Faults& f) { f.noPclHead = true; }, 127,
                                 [](const std::string& r, const Block& b) {
                                   // The head becomes three zero bytes while the rest of the block
                                   // is unchanged.
                                   EXPECT_EQ(r.substr(0, 3), std::string(3, '\0'));
                                   EXPECT_EQ(r.substr(3), bytesOf(b).substr(3));
                                 }},
                      ReplyFault{"StateNoAnswer", [](Faults& f) { f.state = Faults::State::NoAnswer; }, 127,
                                 [](const std::string& r, const Block&) {
                                   // With no answer as state, byte 36 of the reply reads 0xFF.
                                   EXPECT_EQ(static_cast<std::uint8_t>(r[36]), 0xFF);
                                 }},
                      ReplyFault{"StateZero", [](Faults& f) { f.state = Faults::State::Zero; }, 127,
                                 [](const std::string& r, const Block&) { EXPECT_EQ(r[36], 0); }},
                      ReplyFault{"StateLeavesOtherBlocks", [](Faults& f) { f.state = Faults::State::Zero; }, 1,
                                 [](const std::string& r, const Block& b) { EXPECT_EQ(r, bytesOf(b)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultyDevice, SilentAnswersNoDatagramUntilToldOtherwise) {
  misbehave([](Faults& f) { f.silent = true; });
  // A silent device answers neither block queries nor search datagrams nor address records within
  // 300 ms.
  EXPECT_FALSE(queryBlock(address, 127, 300));
  EXPECT_FALSE(exchange(address, kSearchPort, std::string("NETD\x20\0\0\0", 8), 300));
  const Block before = device.block(4);
  // An address record sent to the command port; the check below shows it is not taken either.
  const std::string record("\xFF\0\0\0\xC0\xA8\x05\x14\xFF\xFF\xFF\0\xC0\xA8\x05\x01", 16);
  EXPECT_FALSE(exchange(address, kCommandPort, record, 300));
  EXPECT_EQ(device.block(4), before) << "nor takes an address";
  device.setFaults({});
  EXPECT_TRUE(queryBlock(address, 127));
}

TEST_F(FaultyDevice, LateAnswersAfterTheDelayInVirtualTime) {
  platform::clock::setSpeed(10);  // 3 virtual seconds take 300 ms
  misbehave([](Faults& f) { f.lateMs = 3000; });
  const auto start = platform::clock::now();
  // Time is measured on the virtual clock, so at speed 10 the 3000 ms delay costs the test only
  // about 300 ms of real time.
  auto reply = queryBlock(address, 127, 5000);
  ASSERT_TRUE(reply);
  EXPECT_GE(platform::clock::now() - start, 3000u);
  EXPECT_EQ(reply->size(), kBlockSize);

  UsbClient client(usbPath);
  const auto usbStart = platform::clock::now();
  // The delay holds for USB block reads as well.
  auto usb = client.get(usb::kBlockRead, 127);
  ASSERT_TRUE(usb);
  EXPECT_GE(platform::clock::now() - usbStart, 3000u);
}

TEST_F(FaultyDevice, TcpRefusesConnectionsAndAcceptsAgain) {
  // Each change is in force when setFaults returns: no connection lands in a listener about to go.
  misbehave([](Faults& f) { f.tcpRefused = true; });
  // While TCP is refused the text cannot be sent, yet UDP queries still get answers.
  EXPECT_FALSE(sendText(address, tyvElement("COPIES", "2")));
  EXPECT_TRUE(queryBlock(address, 1)) << "the other services go on";
  device.setFaults({});
  EXPECT_TRUE(sendText(address, tyvElement("COPIES", "2")));
  // Once the text is taken, block 1 shows the new COPIES value 2 at offset 60.
  EXPECT_TRUE(device.waitForTexts(1, 2000));
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 2u);
}

TEST_F(FaultyDevice, TcpDroppedMidTextAppliesNothing) {
  misbehave([](Faults& f) { f.tcpDropMidText = true; });
  // A raw socket lets the test send the element and then watch its connection end.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = inet(address, kCommandPort);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string text = tyvElement("COPIES", "5");
  send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  // waitForTexts counts this text even though it is refused, so the wait succeeds with nothing
  // applied.
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  char byte;
  EXPECT_LE(recv(fd, &byte, 1, 0), 0) << "the peer sees its connection end";
  close(fd);
  // The cut text is counted as refused, nothing is applied and block 1 keeps its count of 1.
  EXPECT_EQ(device.textsRefused(), 1u);
  EXPECT_TRUE(device.applied().empty());
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 1u);
}

class UsbStepFaults : public FaultyDevice, public ::testing::WithParamInterface<bool> {};

TEST_P(UsbStepFaults, StallOnlyTheirStep) {
  // true makes the first USB request fail and false the second; the echo is sent first, then the
  // block read.
  const bool first = GetParam();
  misbehave([first](Faults& f) { (first ? f.usbFirstFails : f.usbSecondFails) = true; });
  UsbClient client(usbPath);
  auto echo = client.get(usb::kBlockEcho, 127);
  auto block = client.get(usb::kBlockRead, 127);
  ASSERT_TRUE(echo && block);
  EXPECT_EQ(echo->status, first ? usb::Status::Stalled : usb::Status::Done);
  EXPECT_EQ(block->status, first ? usb::Status::Done : usb::Status::Stalled);
  // The stalled step returns no payload.
  EXPECT_TRUE((first ? echo : block)->payload.empty());
  auto set = client.set(tyvElement("COPIES", "6"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->status, usb::Status::Done) << "SET requests still go through";
}

// The two cases are named FirstRequest and SecondRequest.
INSTANTIATE_TEST_SUITE_P(Steps, UsbStepFaults, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FirstRequest" : "SecondRequest"; });

}  // namespace
}  // namespace devsim::test
