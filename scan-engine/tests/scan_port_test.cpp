#include "engine_fixture.h"

#include <scan_common/scan_codes.h>

#include <platform/adapters.h>
#include <platform/utf8.h>

namespace pellam::test {
namespace {

TEST(ScanPort, NamesMakeNetworkOrUsbPorts) {
  struct Case {
    const wchar_t* name;
    PScanPort::Kind kind;
  } cases[] = {
      {L"192.168.1.20", PScanPort::kNetwork},
      {L"10.1", PScanPort::kNetwork},
      {L"255.255.255.255", PScanPort::kUsb},
      {L"0.0.0.0", PScanPort::kUsb},
      {L"fe80::2a0:b0ff:fe12:3456%11", PScanPort::kNetwork},
      {L"2001:db8:0:0:1:0:0:1", PScanPort::kNetwork},
      {L"fe80::1%", PScanPort::kUsb},
      {L"fe80::1%eth0", PScanPort::kUsb},
      {L"12345::1", PScanPort::kUsb},
  };
  PScanPort port;
  EXPECT_EQ(port.kind(), PScanPort::kUnnamed);
  for (const auto& c : cases) {
    EXPECT_EQ(port.SetName(c.name), 1);
    EXPECT_EQ(port.kind(), c.kind) << platform::toUtf8(c.name);
  }
  // A USB port with a name that is no device does not open.
  ASSERT_EQ(port.SetName(L"0.0.0.0"), 1);
  EXPECT_EQ(port.Open(L""), 0);
  // A null name keeps the text and makes a USB port; too long a name is refused.
  ASSERT_EQ(port.SetName(L"10.1.2.3"), 1);
  EXPECT_EQ(port.SetName(nullptr), 0);
  EXPECT_EQ(port.kind(), PScanPort::kUsb);
  EXPECT_EQ(port.name(), L"10.1.2.3");
  EXPECT_EQ(port.SetName(std::wstring(260, L'a').c_str()), 0);
  EXPECT_TRUE(port.name().empty());
  EXPECT_EQ(port.SetName(std::wstring(259, L'a').c_str()), 1);
}

class LocalAddress : public EngineTest {};

TEST_F(LocalAddress, ConnectionLeavesFromTheScannersSubnet) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Two adapters; the one in the scanner's subnet is listed second.
  platform::Adapter other, same;
  other.name = "eth0";
  other.index = 2;
  // Only ever a source address here, so one outside every test network.
  other.addresses = {{"127.0.193.1", 24}};
  same.name = "eth1";
  same.index = 3;
  same.addresses = {{devsim::testing::testAddress(1), 24}};
  platform::setAdapterListForTest({other, same});
  ASSERT_EQ(engine->OpenPort(), 0);
  uint8_t status[12] = {};
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(scanner->LastPeer(), devsim::testing::testAddress(1));
  engine->ClosePort();

  // Only the first adapter: no subnet is shared, the listed addresses are tried.
  platform::setAdapterListForTest({other});
  ASSERT_EQ(engine->SetPortName(-1, scannerAddress.c_str()), 0);
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(scanner->LastPeer(), "127.0.193.1");
  EXPECT_EQ(engine->SetPortName(-1, std::wstring(300, L'1').c_str()), scan::kScanBadArgument);
}

}  // namespace
}  // namespace pellam::test
