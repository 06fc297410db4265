/*
 * Checks the address-setting calls against the machine's ARP table and a scripted echo responder:
 * static ARP entries added and removed, MAC text validation, ping counting, and giving a simulated
 * device an IP address. The fixture seeds dynamic ARP rows per interface, because the calls act
 * only on interfaces that already have rows. A derived fixture starts the simulated device on the
 * test's own loopback address. The ARP calls return 0 on success and 1 on failure, PingHost
 * returns the number of replies, and SetDeviceIpAddress returns 1, 3 or 0.
 */
#include "Src/AddressSetting.h"

#include "link_fixture.h"

#include <platform/echo.h>
#include <platform/window_manager.h>
#include <win/iphlpapi.h>
#include <win/winsock.h>

namespace {

using linktest::LinkTest;
using linktest::TestAddress;

constexpr char kMac[] = "00-80-92-1A-2B-3C";

// Every test answers pings through the layer's responder, so no echo ever
// leaves the machine; by default nothing answers.
class AddressSetting : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // With an empty host list no ping is answered, so a test that wants replies must call
    // Answering itself.
    Answering({});
  }
  void TearDown() override {
    // Clearing the responder keeps a test's answering lambda, which may capture the test's locals,
    // from being called after the test ends.
    platform::echo::setResponder({});
    LinkTest::TearDown();
  }
  void Answering(const std::vector<std::string>& hosts) {
    platform::echo::setResponder(platform::echo::hostsAnswering(hosts));
  }
  // An ARP row learnt on interface `index`, as the table of a PC on a LAN has.
  static void SeedArp(DWORD index, const char* address) {
    MIB_IPNETROW row{};
    row.dwIndex = index;
    row.dwPhysAddrLen = 6;
    // The last MAC byte is the interface index, so rows on different interfaces differ and no
    // seeded row ends in kMac's 0x3C.
    const BYTE mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<BYTE>(index)};
    std::copy(std::begin(mac), std::end(mac), row.bPhysAddr);
    row.dwAddr = inet_addr(address);
    row.dwType = MIB_IPNET_TYPE_DYNAMIC;
    ASSERT_EQ(CreateIpNetEntry(&row), NO_ERROR);
  }
  static std::vector<MIB_IPNETROW> ArpRows() {
    ULONG size = 0;
    // A null buffer asks for the needed size; any answer other than ERROR_INSUFFICIENT_BUFFER is
    // read as no rows.
    if (GetIpNetTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return {};
    std::vector<BYTE> buffer(size);
    auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
    if (GetIpNetTable(table, &size, TRUE) != NO_ERROR) return {};
    return {table->table, table->table + table->dwNumEntries};
  }
};

TEST_F(AddressSetting, StaticEntryIsMadeOnEveryInterfaceWithRowsAndRemoved) {
  // Interface 2 gets two rows and interface 3 gets one, so a static entry made once per interface,
  // not once per row, gives two.
  SeedArp(2, "192.168.1.1");
  SeedArp(3, "10.1.1.1");
  SeedArp(2, "192.168.1.7");
  ASSERT_EQ(AddStaticArpEntry("192.168.1.20", kMac), 0);
  auto rows = ArpRows();
  int made = 0;
  for (const auto& row : rows) {
    if (row.dwAddr != inet_addr("192.168.1.20")) continue;
    ++made;
    EXPECT_EQ(row.dwType, static_cast<DWORD>(MIB_IPNET_TYPE_STATIC));
    EXPECT_EQ(row.bPhysAddr[5], 0x3C);
  }
  EXPECT_EQ(made, 2);
  ASSERT_EQ(DeleteArpEntry("192.168.1.20"), 0);
  // Deleting removes only the static entries, which leaves the three seeded dynamic rows.
  EXPECT_EQ(ArpRows().size(), 3u);
}

TEST_F(AddressSetting, MacTextsAreCheckedByLengthAndDigits) {
  SeedArp(2, "192.168.1.1");
  struct Case {
    const char* mac;
    int expected;
  } cases[] = {
      {"00-80-92-1A-2B-3C", 0}, {"00a80b92c1Ad2Be3C", 0},  // 17 characters, only the pairs are read
      {"0080921A2B3C", 1},                                 // no dashes: not 17 characters
      {"00-80-92-1A-2B-3G", 1}, {"", 1},
  };
  // Each case deletes its entry, so the next add starts again from the single seeded row.
  for (const auto& c : cases) {
    EXPECT_EQ(AddStaticArpEntry("192.168.1.20", c.mac), c.expected) << c.mac;
    DeleteArpEntry("192.168.1.20");
  }
  // An address that is not dotted text fails with the same code 1 as a bad MAC.
  EXPECT_EQ(AddStaticArpEntry("not an address", kMac), 1);
}

TEST_F(AddressSetting, NothingToDoWithoutArpRows) {
  // With no ARP row there is no interface to add on or delete from, so both calls report 1.
  EXPECT_EQ(AddStaticArpEntry("192.168.1.20", kMac), 1);
  EXPECT_EQ(DeleteArpEntry("192.168.1.20"), 1);
}

TEST_F(AddressSetting, PingCountsOnlyItsOwnEchoReply) {
  Answering({"192.168.1.20"});
  EXPECT_EQ(PingHost(1, "192.168.1.20"), 1);
  // An unanswered host gives 0 replies, not an error code.
  EXPECT_EQ(PingHost(1, "192.168.1.21"), 0);

  // Another ICMP message reaching the socket first is not an answer.
  platform::echo::setResponder([](DWORD to, const std::vector<BYTE>& request) -> std::optional<platform::echo::Answer> {
    std::vector<BYTE> unreachable(request);
    // Type 3 is ICMP destination unreachable, and the rest of the echo request is kept, so only
    // the type shows that it is no reply.
    unreachable[0] = 3;
    return platform::echo::Answer{to, 64, unreachable};
  });
  // Both tries get the unreachable message, and neither one counts.
  EXPECT_EQ(PingHost(2, "192.168.1.20"), 0);
}

TEST_F(AddressSetting, PingTracesUnderTheProgramsNameAndPrintsNothing) {
  Answering({"192.168.1.20"});
  platform::trace::Capture trace;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(PingHost(1, "192.168.1.20"), 1);
  EXPECT_EQ(PingHost(1, "192.168.1.21"), 0);
  // Output goes only to the trace; stdout stays empty.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(trace.contains(L"[Tavrin] Pinging 192.168.1.20 [192.168.1.20] with 32 bytes of data:\n"));
  EXPECT_TRUE(trace.contains(L"[Tavrin] Reply[1] from: 192.168.1.20: bytes=32"));
  EXPECT_TRUE(trace.contains(L"[Tavrin] Request Timed Out\n"));
}

class DeviceAddressSetting : public AddressSetting {
 protected:
  void SetUp() override {
    AddressSetting::SetUp();
    address_ = TestAddress();
    ASSERT_TRUE(device_.start(address_, devsim::kBlockQueryService)) << device_.lastError();
    // The learnt row gives SetDeviceIpAddress an interface for its static entry.
    SeedArp(2, "192.168.1.1");
  }
  void TearDown() override {
    device_.stop();
    AddressSetting::TearDown();
  }
  int Set() { return SetDeviceIpAddress(address_.c_str(), kMac, "255.0.0.0", "127.0.0.1"); }

  devsim::Device device_;
  std::string address_;
};

TEST_F(DeviceAddressSetting, DeviceTakesTheAddress) {
  // 1 is the result when the device takes the address.
  EXPECT_EQ(Set(), 1);
  EXPECT_EQ(ArpRows().size(), 1u);  // only the learnt row is left
}

TEST_F(DeviceAddressSetting, TakenAddressStopsAfterOnePing) {
  Answering({address_});
  // When a host already answers at the address the result is 3, and the static entry is still
  // removed.
  EXPECT_EQ(Set(), 3);
  EXPECT_EQ(ArpRows().size(), 1u);
}

TEST_F(DeviceAddressSetting, RefusalAndSilenceFail) {
  devsim::Faults faults;
  faults.addressRefused = true;
  device_.setFaults(faults);
  // A device that refuses the address gives 0.
  EXPECT_EQ(Set(), 0);
  faults = {};
  faults.silent = true;
  device_.setFaults(faults);
  platform::clock::Ms start = platform::clock::now();
  EXPECT_EQ(Set(), 0);
  // A silent device is waited on for at least 5000 ms of the link's clock before 0 is returned.
  EXPECT_GE(platform::clock::now() - start, 5000u);
}

TEST_F(DeviceAddressSetting, BadInputSendsNothing) {
  linktest::DeviceLog datagrams(device_, "");
  int pings = 0;
  platform::echo::setResponder([&](DWORD, const std::vector<BYTE>&) -> std::optional<platform::echo::Answer> {
    ++pings;
    return std::nullopt;
  });
  // A MAC without dashes, a MAC with non-hex digits and an empty address each return 0 before any
  // ping or datagram is sent.
  EXPECT_EQ(SetDeviceIpAddress(address_.c_str(), "0080921A2B3C", "255.0.0.0", "127.0.0.1"), 0);
  EXPECT_EQ(SetDeviceIpAddress(address_.c_str(), "00-80-92-1A-2B-XX", "255.0.0.0", "127.0.0.1"), 0);
  EXPECT_EQ(SetDeviceIpAddress("", kMac, "255.0.0.0", "127.0.0.1"), 0);
  // A second argument of -2 is refused with -1, and the device logs nothing.
  EXPECT_EQ(SendUdpCommand(address_.c_str(), -2, 0xFF, nullptr, 0), -1);
  EXPECT_EQ(pings, 0);
  EXPECT_TRUE(datagrams.Lines().empty());
}

}  // namespace
