// The block query on UDP 49999: every block the monitor's requests read,
// with contents that follow the profile.
#include "test_support.h"

namespace devsim::test {
namespace {

// The 100 block numbers queried: five ascending ranges that skip 15, 40, 43, 66 and 67, then 127.
std::vector<std::uint8_t> requestedBlocks() {
  std::vector<std::uint8_t> blocks;
  auto range = [&](unsigned from, unsigned to) {
    for (unsigned n = from; n <= to; ++n) blocks.push_back(static_cast<std::uint8_t>(n));
  };
  range(1, 14);
  range(16, 39);
  range(41, 42);
  range(44, 65);
  range(68, 104);
  blocks.push_back(127);
  return blocks;
}

TEST(BlockQuery, AnswersEveryRequestedBlockWithHeadAndNumber) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address)) << device.lastError();
  // Each reply must be a full block that starts with "PCL", carries its own number in byte 4 and
  // equals the device's own copy of that block.
  for (std::uint8_t n : requestedBlocks()) {
    auto reply = queryBlock(address, n);
    ASSERT_TRUE(reply) << "block " << int(n);
    ASSERT_EQ(reply->size(), kBlockSize) << "block " << int(n);
    EXPECT_EQ(reply->substr(0, 3), "PCL") << "block " << int(n);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[4]), n);
    EXPECT_EQ(*reply, bytesOf(device.block(n))) << "block " << int(n);
  }
}

TEST(BlockQuery, DatagramsThatAreNoQueryAreNotAnswered) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  // Single bytes and a two-byte datagram get no answer within 200 ms, and the last query shows
  // that they did not stop the service.
  EXPECT_FALSE(exchange(address, kCommandPort, std::string(1, '\0'), 200));
  EXPECT_FALSE(exchange(address, kCommandPort, std::string(1, char(200)), 200));
  EXPECT_FALSE(exchange(address, kCommandPort, "\x01\x02", 200));
  EXPECT_TRUE(queryBlock(address, 1)) << "the service answers on after them";
}

struct ProfileCase {
  const char* name;
  Profile profile;
};

// Lets gtest print each parameter case by its name instead of a byte dump of the Profile.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class StatusBlockContents : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(StatusBlockContents, FollowTheProfile) {
  const Profile& p = GetParam().profile;
  Device device(p);
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  auto reply = queryBlock(address, kStatusBlock);
  ASSERT_TRUE(reply);
  Block s;
  // The reply is copied into a Block so that fields can be read by offset.
  std::copy(reply->begin(), reply->end(), s.begin());
  EXPECT_EQ(s[36], 1) << "ready";
  EXPECT_EQ(s[9] & 1, p.wifi ? 1 : 0);
  // Byte 9 packs two fields: bit 0 is set with wifi and bits 3 to 5 hold brandCode, so brandCode 2
  // with wifi gives 0x11.
  EXPECT_EQ((s[9] >> 3) & 7, p.brandCode);
  EXPECT_EQ(s[10], p.modelIndex);
  EXPECT_EQ(s[51], p.pcl ? 1 : 0);
  EXPECT_EQ((s[57] & 0x10) != 0, p.secondTray);
  EXPECT_EQ(s[63], p.variant);
  EXPECT_EQ(s[45], 9) << "tray 1 holds A4";
  // Tray 2 reads 0 when the profile has no second tray.
  EXPECT_EQ(s[46], p.secondTray ? 9 : 0);
  EXPECT_LE(s[52], 100) << "toner percent";

  auto names = queryBlock(address, 44);
  ASSERT_TRUE(names);
  Block b44;
  std::copy(names->begin(), names->end(), b44.begin());
  EXPECT_EQ(getText(b44, 6, 32), p.reportedModelName());
  auto wireless = queryBlock(address, 86);
  ASSERT_TRUE(wireless);
  // Byte 5 of block 86 carries the first wifi MAC byte only when wifi is on.
  EXPECT_EQ(static_cast<std::uint8_t>((*wireless)[5]), p.wifi ? p.wifiMac[0] : 0);
  EXPECT_EQ(static_cast<std::uint8_t>((*wireless)[46]), p.wifi ? 2 : 0) << "connected or inactive";
}

Profile printer() { return {}; }
// Sets brand, model, variant and wifi, and turns off the second tray and PCL, so that the status
// checks read these fields back.
Profile multifunction() {
  Profile p;
  p.modelIndex = 6;
  p.brandCode = 2;
  p.variant = 3;
  p.wifi = true;
  p.secondTray = false;
  p.pcl = false;
  return p;
}
// Sets a model name so that block 44 is checked against reportedModelName with a name given.
Profile named() {
  Profile p;
  p.modelIndex = 3;
  p.modelName = "VX 6300DN Special";
  return p;
}

// The generator names the cases printer, multifunction and named, so they must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Profiles, StatusBlockContents,
                         ::testing::Values(ProfileCase{"printer", printer()},
                                           ProfileCase{"multifunction", multifunction()},
                                           ProfileCase{"named", named()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockQuery, NetworkBlocksCarryTheBoundAddressAndMac) {
  Profile p;
  Device device(p);
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  auto reply = queryBlock(address, 4);
  ASSERT_TRUE(reply);
  Block b4;
  std::copy(reply->begin(), reply->end(), b4.begin());
  EXPECT_EQ(getAddress(b4, 48), address);
  // Block 4 holds the bound address at offset 48, a netmask at 52 and the MAC at 56.
  EXPECT_EQ(getAddress(b4, 52), "255.0.0.0");
  EXPECT_TRUE(std::equal(p.mac.begin(), p.mac.end(), b4.begin() + 56));
  EXPECT_EQ(b4[63], 1) << "DHCP on";
  // The admin and service codes are read from the device's blocks directly, not over UDP.
  EXPECT_EQ(getText(device.block(5), 46, 8), p.adminCode);
  EXPECT_EQ(getText(device.block(9), 56, 8), p.serviceCode);
}

TEST(BlockQuery, JobRecordsHoldTheSampleJobsOldestFirst) {
  Device device;
  // No start is needed here, since job records are read from the device's blocks directly.
  const Block first = device.block(jobRecordBlock(0));
  EXPECT_EQ(getText(first, 6, 30), "report.pdf");
  EXPECT_EQ(getText(first, 36, 20), "alice");
  EXPECT_EQ(getNumber(first, 56, 2), 3u);
  EXPECT_EQ(getNumber(first, 58, 2), 2u);
  const Block longName = device.block(jobRecordBlock(1));
  // A name longer than the 30 characters of the record continues in the job's name block, which
  // holds up to 50 more.
  EXPECT_EQ(getText(longName, 6, 30) + getText(device.block(jobNameBlock(1)), 6, 50),
            "a-very-long-file-name-that-continues-in-the-second-block.docx");
  EXPECT_EQ(getNumber(device.block(jobRecordBlock(3)), 58, 2), 0u) << "the first free record ends the list";
}

}  // namespace
}  // namespace devsim::test
