// UDP 53550 (the NETD search and further request kinds) and the
// address-setting datagram on UDP 49999.
#include "test_support.h"

namespace devsim::test {
namespace {

std::string netdRequest(std::size_t length) {
  std::string request(length, '\0');
  request.replace(0, 5, "NETD\x20");
  return request;
}

// The monitor's form (12 bytes) and the setup library's (8 bytes).
class NetdSearch : public ::testing::TestWithParam<std::size_t> {};

TEST_P(NetdSearch, IsAnsweredWithModelAndBrand) {
  Profile p;
  p.modelIndex = 5;
  p.brandName = "ORVAN";
  Device device(p);
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  auto reply = exchange(address, kSearchPort, netdRequest(GetParam()));
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "MODEL:VX 520SN;BRAND:ORVAN");
  EXPECT_LE(reply->size(), 1024u);
}

INSTANTIATE_TEST_SUITE_P(RequestForms, NetdSearch, ::testing::Values(std::size_t{12}, std::size_t{8}));

TEST(NetdSearchRequests, OthersAreNotTakenForASearch) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  std::string wrongKind = netdRequest(12);
  wrongKind[4] = 0x10;
  std::string dirty = netdRequest(12);
  dirty[9] = 1;
  for (const std::string& request : {wrongKind, dirty, netdRequest(10), std::string("NETD")})
    EXPECT_FALSE(exchange(address, kSearchPort, request, 200)) << request.size() << " bytes";
  EXPECT_TRUE(exchange(address, kSearchPort, netdRequest(12)));
}

TEST(NetdSearchRequests, FurtherRequestKindsReachTheirHandler) {
  Device device;
  device.addSearchPortHandler([](std::span<const std::uint8_t> d) -> std::optional<std::vector<std::uint8_t>> {
    if (d.size() == 12 && d[4] == 0x10) return std::vector<std::uint8_t>{'s', 't', 'a', 't', 'u', 's'};
    return std::nullopt;
  });
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  std::string status = netdRequest(12);
  status.replace(0, 5, std::string("SCAN\x10", 5));
  EXPECT_EQ(exchange(address, kSearchPort, status), "status");
  EXPECT_EQ(exchange(address, kSearchPort, netdRequest(12)), "MODEL:VX 520DN;BRAND:ORVAN");
  EXPECT_FALSE(exchange(address, kSearchPort, "other", 200));
}

// The address-setting exchange as the monitor makes it: 0xFF, then 16 bytes.
std::optional<std::string> setAddress(const std::string& device, std::array<std::uint8_t, 4> ip,
                                      std::array<std::uint8_t, 4> mask, std::array<std::uint8_t, 4> gateway) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = inet(device, kCommandPort);
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const std::uint8_t announce = 0xFF;
  send(fd, &announce, 1, 0);
  std::array<std::uint8_t, 16> record{0xFF, 0, 0, 0};
  std::copy(ip.begin(), ip.end(), record.begin() + 4);
  std::copy(mask.begin(), mask.end(), record.begin() + 8);
  std::copy(gateway.begin(), gateway.end(), record.begin() + 12);
  send(fd, record.data(), record.size(), 0);
  pollfd p{fd, POLLIN, 0};
  std::optional<std::string> answer;
  if (poll(&p, 1, 1000) == 1) {
    char buffer[64];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n >= 0) answer = std::string(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

TEST(AddressSetting, IsTakenWithSAndShownInTheBlocks) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  EXPECT_EQ(setAddress(address, {192, 168, 5, 20}, {255, 255, 255, 0}, {192, 168, 5, 1}), "S");
  auto b4 = queryBlock(address, 4);
  ASSERT_TRUE(b4);
  EXPECT_EQ(static_cast<std::uint8_t>((*b4)[63]), 0) << "DHCP off";
  Block block4 = device.block(4);
  EXPECT_EQ(getAddress(block4, 48), "192.168.5.20");
  EXPECT_EQ(getAddress(block4, 52), "255.255.255.0");
  EXPECT_EQ(getAddress(device.block(6), 18), "192.168.5.1");
}

TEST(AddressSetting, IsRefusedWithFWhenTheDeviceRefusesOrTheAddressIsNoHost) {
  Device device;
  const std::string address = testAddress();
  ASSERT_TRUE(device.start(address));
  const Block before = device.block(4);
  EXPECT_EQ(setAddress(address, {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}), "F");
  EXPECT_EQ(setAddress(address, {239, 1, 1, 1}, {255, 0, 0, 0}, {0, 0, 0, 0}), "F");
  Faults f;
  f.addressRefused = true;
  device.setFaults(f);
  EXPECT_EQ(setAddress(address, {192, 168, 5, 20}, {255, 255, 255, 0}, {192, 168, 5, 1}), "F");
  EXPECT_EQ(device.block(4), before);
}

}  // namespace
}  // namespace devsim::test
