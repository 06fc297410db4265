// Starting, failing to start, stopping and starting again.
#include "test_support.h"

namespace devsim::test {
namespace {

TEST(Lifecycle, ATakenAddressFailsWithoutHarmToWhatRuns) {
  const std::string address = testAddress();
  TempDir dir;
  Device first, second;
  ASSERT_TRUE(first.start(address));
  ASSERT_TRUE(second.serveUsbPrinter(dir / "usb"));
  EXPECT_FALSE(second.start(address));
  EXPECT_NE(second.lastError().find("bind"), std::string::npos) << second.lastError();
  EXPECT_EQ(second.endpoints().size(), 1u) << "only its USB interface";
  EXPECT_TRUE(queryBlock(address, 127)) << "the first device answers on";
  EXPECT_TRUE(UsbClient(dir / "usb").get(usb::kBlockRead, 127)) << "the second one's USB side too";
  Device third;
  EXPECT_FALSE(third.start(address, kBlockQueryService)) << "not even a datagram port is shared";
}

TEST(Lifecycle, BadAddressAndSecondStartAreRefused) {
  Device device;
  EXPECT_FALSE(device.start("printer.local"));
  EXPECT_NE(device.lastError().find("numeric"), std::string::npos);
  ASSERT_TRUE(device.start(testAddress()));
  EXPECT_FALSE(device.start(testAddress()));
  EXPECT_EQ(device.lastError(), "already started");
}

TEST(Lifecycle, StopsAndStartsAgainOnTheSameAddressKeepingItsState) {
  const std::string address = testAddress();
  Device device;
  ASSERT_TRUE(device.start(address));
  ASSERT_TRUE(sendText(address, tyvElement("COPIES", "8")));
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  device.stop();
  EXPECT_FALSE(queryBlock(address, 1, 200));
  EXPECT_TRUE(device.endpoints().empty());
  ASSERT_TRUE(device.start(address)) << device.lastError();
  auto b1 = queryBlock(address, 1);
  ASSERT_TRUE(b1);
  EXPECT_EQ((*b1)[60], 8);
}

TEST(Lifecycle, ServesOnlyTheServicesAsked) {
  const std::string address = testAddress();
  Device device;
  ASSERT_TRUE(device.start(address, kSearchService));
  EXPECT_TRUE(exchange(address, kSearchPort, std::string("NETD\x20\0\0\0", 8)));
  EXPECT_FALSE(queryBlock(address, 1, 200));
  EXPECT_FALSE(sendText(address, tyvElement("COPIES", "8")));
  ASSERT_EQ(device.endpoints().size(), 1u);
}

TEST(Lifecycle, EveryRequestIsLoggedOnALine) {
  const std::string address = testAddress();
  std::mutex m;
  std::vector<std::string> lines;
  Device device;
  device.setLogger([&](const std::string& line) {
    std::lock_guard lock(m);
    lines.push_back(line);
  });
  ASSERT_TRUE(device.start(address));
  ASSERT_TRUE(queryBlock(address, 86));
  ASSERT_TRUE(sendText(address, "garbage"));
  ASSERT_TRUE(device.waitForTexts(1, 2000));
  ASSERT_TRUE(sendText(address, tyvElement("SMTPPASSWORD", "s3cret") + tyvElement("COPIES", "2")));
  ASSERT_TRUE(device.waitForTexts(2, 2000));
  std::lock_guard lock(m);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("block query 86"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("refused"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("SMTPPASSWORD = (6 bytes, not shown)"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("COPIES = \"2\""), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("text of 2 element(s) taken"), std::string::npos) << lines[4];
  for (const auto& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << "a password is never logged";
  }
  EXPECT_EQ(getText(device.block(10), 26, 32), "s3cret") << "but it is applied";
}

}  // namespace
}  // namespace devsim::test
