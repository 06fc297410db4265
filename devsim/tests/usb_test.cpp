// The printer interface over the USB wire protocol on a Unix socket.
#include "test_support.h"

namespace devsim::test {
namespace {

class UsbPrinter : public ::testing::Test {
 protected:
  // Each test gets a fresh device serving the printer interface on a socket inside its own
  // temporary directory; if serving fails, the test stops with the device's last error.
  void SetUp() override { ASSERT_TRUE(device.serveUsbPrinter(path)) << device.lastError(); }
  TempDir dir;
  // Members are initialised in declaration order, so dir must stay declared above path, which is
  // built from it.
  std::string path = dir / "usb-printer";
  Device device;
};

TEST(UsbWire, FramesRoundTrip) {
  // The fields are type, request, value, index, length and payload; the length is given as 0 here
  // because the encoder takes an OUT request's length from its payload.
  usb::Request out{usb::RequestType::VendorOut, usb::kSetText, usb::kSetTextValue, 2, 0, {'a', 'b', 'c'}};
  auto frame = usb::encodeRequest(out);
  // The frame is the fixed header followed by the three payload bytes.
  ASSERT_EQ(frame.size(), usb::kRequestHeaderSize + 3);
  EXPECT_EQ(frame[6], 3) << "an OUT request's length is its payload";
  usb::Request back;
  // On success decodeRequest returns the number of bytes it consumed, which is the whole frame.
  EXPECT_EQ(usb::decodeRequest(frame, back), frame.size());
  EXPECT_EQ(back.request, usb::kSetText);
  EXPECT_EQ(back.value, usb::kSetTextValue);
  EXPECT_EQ(back.index, 2);
  EXPECT_EQ(back.payload, out.payload);
  // A prefix shorter than the full frame decodes to 0 bytes consumed, meaning "wait for more", not
  // an error.
  EXPECT_EQ(usb::decodeRequest(std::span(frame).first(9), back), std::size_t{0}) << "incomplete";
  // Byte 0 holds the request type; 9 is a type the decoder refuses.
  frame[0] = 9;
  EXPECT_FALSE(usb::decodeRequest(frame, back)) << "no such type";
}

TEST_F(UsbPrinter, BothGetStepsAnswerEveryBlock) {
  UsbClient client(path);
  ASSERT_TRUE(client.connected());
  // Block numbers spread over 1 to 127; each is asked for twice, once by the echo request and once
  // by the read request.
  for (unsigned n : {1u, 2u, 4u, 5u, 16u, 35u, 46u, 65u, 71u, 86u, 103u, 127u}) {
    auto echo = client.get(usb::kBlockEcho, static_cast<std::uint8_t>(n));
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, usb::Status::Done);
    ASSERT_EQ(echo->payload.size(), kBlockSize);
    // The echo reply carries the requested block number in its first byte.
    EXPECT_EQ(echo->payload[0], n);
    auto block = client.get(usb::kBlockRead, static_cast<std::uint8_t>(n));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->status, usb::Status::Done);
    // The read reply must match the device's own copy of the block byte for byte.
    EXPECT_EQ(std::string(block->payload.begin(), block->payload.end()),
              bytesOf(device.block(static_cast<std::uint8_t>(n))));
  }
}

TEST_F(UsbPrinter, AnInRequestGetsNoMoreThanItAsksFor) {
  UsbClient client(path);
  // The read asks for 8 bytes, so the reply is cut to 8 however long the block is.
  auto reply = client.call({usb::RequestType::VendorIn, usb::kBlockRead, 127, 0, 8, {}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload.size(), 8u);
}

TEST_F(UsbPrinter, SetTextInPiecesOf252BytesIsTakenAsOneText) {
  // A text of more than 600 bytes, cut as the monitor's sender cuts it.
  std::string text = tyvElement("MACHINECOMMENT", "Third floor") + tyvElement("SMTPSERVERADDR", std::string(60, 's'));
  while (text.size() < 600) text += tyvElement("COPIES", "12");
  UsbClient client(path);
  std::size_t pieces = 0;
  // Each piece is at most kMaxSetText bytes. With 252-byte pieces, a text that the loop above
  // stops growing just past 600 bytes goes out as 252 + 252 + the rest, which is 3 pieces.
  for (std::size_t at = 0; at < text.size(); at += usb::kMaxSetText, ++pieces) {
    auto reply = client.set(text.substr(at, usb::kMaxSetText));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, usb::Status::Done);
    // Every piece, including the ones before the text is complete, gets Done with an empty
    // payload.
    EXPECT_TRUE(reply->payload.empty());
  }
  EXPECT_EQ(pieces, 3u);
  // The three pieces count as a single text once the device has taken it.
  EXPECT_TRUE(device.waitForTexts(1, 2000));
  EXPECT_EQ(device.textsTaken(), 1u);
  EXPECT_EQ(getText(device.block(45), 6, 32), "Third floor");
  // The 60-byte address runs over two blocks: 50 bytes from block 68 and the remaining 10 from
  // block 69.
  EXPECT_EQ(getText(device.block(68), 6, 50) + getText(device.block(69), 6, 14), std::string(60, 's'));
  // The COPIES element is repeated; its value 12 is stored as a number at offset 60 of block 1.
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 12u);
  ASSERT_FALSE(device.applied().empty());
  EXPECT_EQ(device.applied().front().via, Transport::Usb);
}

TEST_F(UsbPrinter, OneShotCommandOverUsbIsRecorded) {
  UsbClient client(path);
  // A one-shot element ends up in the command list, with the transport it came by.
  ASSERT_TRUE(client.set(tyvElement("TESTPAGE", "SELFTEST")));
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  ASSERT_EQ(device.commands().size(), 1u);
  EXPECT_EQ(device.commands()[0].value, "SELFTEST");
  EXPECT_EQ(device.commands()[0].via, Transport::Usb);
}

TEST_F(UsbPrinter, RefusedRequestsStallAndTheInterfaceAnswersOn) {
  UsbClient client(path);
  // Each of these must stall. The 253-byte text is one byte over the limit of a set, and BulkIn is
  // not a request this interface answers.
  const std::vector<usb::Request> refused = {
      {usb::RequestType::VendorIn, usb::kBlockRead, 0, 0, 64, {}},        // no block 0
      {usb::RequestType::VendorIn, usb::kBlockRead, 0x0101, 0, 64, {}},   // high half set
      {usb::RequestType::VendorIn, 0x70, 0, 0, 64, {}},                   // not this interface's
      {usb::RequestType::VendorOut, usb::kSetText, 0x1234, 0, 0, {'x'}},  // wrong value
      {usb::RequestType::VendorOut, usb::kSetText, usb::kSetTextValue, 0, 0, std::vector<std::uint8_t>(253, 'x')},
      {usb::RequestType::BulkIn, 0, 0, 0, 512, {}},
  };
  for (const auto& r : refused) {
    auto reply = client.call(r);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, usb::Status::Stalled) << int(r.request) << " value " << r.value;
  }
  // A stall does not close the connection: a valid read on the same client still gets Done.
  auto reply = client.get(usb::kBlockRead, 127);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, usb::Status::Done);
}

TEST_F(UsbPrinter, MalformedSetTextIsRefusedAndTheNextTextTaken) {
  UsbClient client(path);
  // The length field of this text is not a number. Refusing it must leave the parser ready, so the
  // next well-formed text is still taken.
  ASSERT_TRUE(client.set("@TYV_SETabcCOPIES0013"));
  ASSERT_TRUE(client.set(tyvElement("COPIES", "4")));
  // Both texts are counted, one refused and one taken.
  ASSERT_TRUE(device.waitForTexts(2, 2000));
  EXPECT_EQ(device.textsRefused(), 1u);
  EXPECT_EQ(device.textsTaken(), 1u);
  EXPECT_EQ(getNumber(device.block(1), 60, 2), 4u);
}

TEST_F(UsbPrinter, UnfinishedTextIsDroppedWithItsConnection) {
  {
    // The client goes out of scope at the closing brace, which closes the connection while the
    // text is still incomplete.
    UsbClient client(path);
    ASSERT_TRUE(client.set("@TYV_SET006COPIES00"));
  }
  // Losing the connection counts the partial text as refused, and nothing from it is applied.
  EXPECT_TRUE(device.waitForTexts(1, 2000));
  EXPECT_EQ(device.textsRefused(), 1u);
  EXPECT_TRUE(device.applied().empty());
}

TEST_F(UsbPrinter, AFrameOfUnknownTypeEndsTheConnection) {
  UsbClient client(path);
  // A bare 8-byte frame whose type byte is 9.
  client.sendRaw({0x09, 0, 0, 0, 0, 0, 0, 0});
  // An unknown type gets one Malformed reply, and then the server closes the connection.
  auto reply = client.readReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, usb::Status::Malformed);
  // The closed connection can no longer serve a request, so get returns an empty result.
  EXPECT_FALSE(client.get(usb::kBlockRead, 127)) << "closed";
  UsbClient again(path);
  EXPECT_TRUE(again.get(usb::kBlockRead, 127)) << "a new connection is served";
}

TEST_F(UsbPrinter, AnotherInterfaceIsServedByItsOwnHandler) {
  const std::string scanner = dir / "usb-scanner";
  // The scanner handler answers any request with four copies of the request number and ignores the
  // 80 bytes asked for.
  ASSERT_TRUE(device.serveUsbInterface(scanner, [](const usb::Request& r) {
    return usb::Reply{usb::Status::Done, std::vector<std::uint8_t>(4, r.request)};
  }));
  UsbClient client(scanner);
  auto reply = client.call({usb::RequestType::VendorIn, 0x71, 0, 1, 80, {}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payload, std::vector<std::uint8_t>(4, 0x71));
}

TEST_F(UsbPrinter, StopRemovesTheSocket) {
  // stop unlinks the socket file, so neither the path nor a new connection remains.
  device.stop();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(UsbClient(path).connected());
}

}  // namespace
}  // namespace devsim::test
