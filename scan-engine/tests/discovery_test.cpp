#include "discovery.h"

#include "engine_fixture.h"

#include <devsim/testing_netns.h>
#include <devsim_scanner/testing_netns.h>

#include <unistd.h>

#include <platform/utf8.h>
#include <win/kernel.h>

#include <iostream>
#include <optional>
#include <set>

namespace pellam::test {
namespace {

TEST(DeviceList, TextAndTheCallersBuffer) {
  std::vector<tagDeviceInfo> devices(2);
  devices[0] = {1, 0x86, 4, L"10.77.0.2", L"NAME"};
  devices[1] = {1, 0x82, 4, L"fe80::2%3", L"A,B;C"};
  const std::wstring text = DeviceListText(devices);
  EXPECT_EQ(text, L"1,134,4,10.77.0.2,NAME;1,130,4,fe80::2%3,A B C;");
  wchar_t buffer[64];
  EXPECT_EQ(CopyDeviceList(text, nullptr, 64), 0);
  EXPECT_EQ(CopyDeviceList(text, buffer, 64), static_cast<int>(text.size()));
  EXPECT_EQ(std::wstring(buffer), text);
  EXPECT_EQ(CopyDeviceList(text, buffer, static_cast<int>(text.size())), static_cast<int>(text.size()));
  EXPECT_EQ(buffer[0], L'\0');
  buffer[0] = L'x';
  EXPECT_EQ(CopyDeviceList(text, buffer, 0), 0);
  EXPECT_EQ(buffer[0], L'x') << "nothing written without room";
}

TEST(IPv6Scope, MatchTable) {
  struct Case {
    const wchar_t* local;
    const wchar_t* remote;
    bool match;
    const wchar_t* remoteAfter;
  } cases[] = {
      {L"fe80::5%12", L"fe80::1", true, L"fe80::1%12"},       {L"fe80::5%12", L"2001:db8::1", false, L"2001:db8::1"},
      {L"fe80::5%12", L"fe80::1%12", true, L"fe80::1%12"},    {L"fe80::5%12", L"fe80::1%13", false, L"fe80::1%13"},
      {L"2001:db8::5", L"2001:db8::1", true, L"2001:db8::1"}, {L"10.0.0.1", L"fe80::1", false, L"fe80::1"},
  };
  for (const auto& c : cases) {
    std::wstring remote = c.remote;
    EXPECT_EQ(net::MatchIPv6Scope(c.local, remote), c.match) << platform::toUtf8(c.local);
    EXPECT_EQ(remote, c.remoteAfter);
  }
}

using devsim::scanner::testing::StartScannersInPeer;
using devsim::testing::NamespaceLink;

class Discovery : public EngineTest {};

TEST_F(Discovery, BroadcastMulticastAndAnIPv6JobInANamespaceOfTheTestsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  // The engine's side with two IPv4 addresses of one subnet, the scanner's
  // with one of each family.
  NamespaceLink link("pellam", {"10.77.0.1/24", "10.77.0.3/24"}, {"10.77.0.2/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";

  // The scanner in its own process inside its namespace.
  ASSERT_TRUE(StartScannersInPeer(link, "10.77.0.2", {.name = "ORVAN SIM"}));

  // Discovery's 1-second wait for replies from the scanner's own process
  // takes 250 ms.
  platform::clock::setSpeed(4);
  std::optional<NamespaceLink::Inside> inside(std::in_place, link.localNs());
  ASSERT_TRUE(inside->ok());
  const auto v4 = BroadcastIPv4(BuiltInProjects());
  const auto v6 = MulticastIPv6(BuiltInProjects());
  int family = 0;
  uint8_t status[80] = {};
  const int probed = ProbeScanner(BuiltInProjects(), &family, L"10.77.0.2", status);
  int familyV6 = 0;
  const int probedV6 = ProbeScanner(BuiltInProjects(), &familyV6, L"fe80::2", status);
  // A page over IPv6: the scanner named without zone, reached through the link.
  MakeEngine(BuiltInProjects().front());
  ASSERT_EQ(engine->SetPortName(-1, L"fe80::2"), 0);
  uint8_t port[80] = {};
  const int sideChannel = engine->GetStatusFromSpecialPort(port);
  const int opened = engine->OpenPort();
  const int scanned = opened == 0 ? Page(kGrey, kGlass, 1, 2, "v6.tif") : opened;
  engine->ScanFinish();
  engine.reset();
  inside.reset();
  platform::clock::setSpeed(1);

  // Heard through both local addresses, listed once.
  EXPECT_EQ(DeviceListText(v4), L"1,134,4,10.77.0.2,ORVAN SIM;");
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_EQ(v6[0].kind, 1);
  EXPECT_EQ(v6[0].address.rfind(L"fe80::", 0), 0u);
  const size_t percent = v6[0].address.find(L'%');
  ASSERT_NE(percent, std::wstring::npos);
  EXPECT_GT(std::stoi(v6[0].address.substr(percent + 1)), 0) << "the local interface's index";
  EXPECT_EQ(v6[0].name, L"ORVAN SIM");
  EXPECT_EQ(probed, 1);
  EXPECT_EQ(family, 4);
  EXPECT_EQ(probedV6, 1);
  EXPECT_EQ(familyV6, 4);
  EXPECT_EQ(sideChannel, 1);
  EXPECT_EQ(port[15], 9);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(scanned, 0);
  EXPECT_EQ(Read("v6.tif").cols, 300);
}

// How long a search took, in the layer's milliseconds.
template <class Search>
ULONGLONG Timed(Search search) {
  const ULONGLONG start = GetTickCount64();
  search();
  return GetTickCount64() - start;
}

// A search's three rounds from one local address end 1 s after their
// requests at the latest, whatever comes; the rest is room for a loaded
// machine (1 s of real time at speed 4).
constexpr ULONGLONG kRoundsMs = 3 * 1000;
constexpr ULONGLONG kRoomMs = 4000;

// A host of the link that answers each search with 80 zero bytes every
// 50 ms, so that no wait of the search ever brings nothing: each search still
// ends its rounds at their time limits and lists only the scanner that
// answered.
TEST_F(Discovery, AFloodingHostNeitherHoldsTheSearchNorJoinsTheList) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  // One address of each family on the engine's side: its link's own
  // link-local one.
  NamespaceLink link("pflood", {"10.81.0.1/24"}, {"10.81.0.2/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  ASSERT_TRUE(StartScannersInPeer(link, "10.81.0.2", {.name = "ORVAN SIM"}));
  devsim::SearchFlood::Plan zeros;
  zeros.interfaceIndex = link.peerIndex();
  zeros.datagram.assign(80, 0);
  devsim::SearchFlood flood(link.peerNs(), zeros);
  ASSERT_TRUE(flood.Listening());

  // Discovery's 1-second wait takes 250 ms.
  platform::clock::setSpeed(4);
  std::vector<tagDeviceInfo> v4, v6;
  ULONGLONG v4Ms = 0, v6Ms = 0;
  {
    NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    v4Ms = Timed([&] { v4 = BroadcastIPv4(BuiltInProjects()); });
    v6Ms = Timed([&] { v6 = MulticastIPv6(BuiltInProjects()); });
  }
  platform::clock::setSpeed(1);
  const int sent = flood.Stop();
  std::cout << "[ figures ] under the flood: IPv4 search " << v4Ms << " ms, IPv6 search " << v6Ms << " ms, " << sent
            << " datagrams\n";
  EXPECT_LT(v4Ms, kRoundsMs + kRoomMs);
  EXPECT_LT(v6Ms, kRoundsMs + kRoomMs);
  EXPECT_EQ(DeviceListText(v4), L"1,134,4,10.81.0.2,ORVAN SIM;");
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_TRUE(v6[0].address.starts_with(L"fe80::2%")) << platform::toUtf8(v6[0].address);
  EXPECT_EQ(v6[0].name, L"ORVAN SIM");
}

// Junk (80 zero bytes) from another host of the link that overhears every
// request never hides the scanner, whose replies come 400 ms late: each
// search lists it, the check of its address finds it, and each ends within
// its rounds' limits.
TEST_F(Discovery, JunkFromAnotherHostHidesNoScanner) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  NamespaceLink link("pjunk", {"10.84.0.1/24"}, {"10.84.0.2/24", "10.84.0.3/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  // The clock at twice real time in the scanner's process too: its 400 ms
  // take 200 ms, the searches' 1-s waits 500 ms.
  platform::clock::setSpeed(2);
  ASSERT_TRUE(StartScannersInPeer(link, "10.84.0.2", {.name = "ORVAN SIM"}, {.statusLateMs = 400}));
  const unsigned peerIndex = link.peerIndex();
  for (const devsim::Junk& junk : {devsim::kJunkBurst, devsim::kJunkEvery100Ms}) {
    SCOPED_TRACE(junk.what);
    devsim::SearchFlood flood(link.peerNs(),
                              devsim::JunkPlan(junk, std::vector<uint8_t>(80, 0), "10.84.0.3", peerIndex));
    ASSERT_TRUE(flood.Listening());
    std::vector<tagDeviceInfo> v4, v6;
    ULONGLONG v4Ms = 0, v6Ms = 0, probeMs = 0;
    int probed = 0;
    {
      NamespaceLink::Inside inside(link.localNs());
      ASSERT_TRUE(inside.ok());
      v4Ms = Timed([&] { v4 = BroadcastIPv4(BuiltInProjects()); });
      v6Ms = Timed([&] { v6 = MulticastIPv6(BuiltInProjects()); });
      int family = 0;
      uint8_t status[80] = {};
      probeMs = Timed([&] { probed = ProbeScanner(BuiltInProjects(), &family, L"10.84.0.2", status); });
    }
    const int sent = flood.Stop();
    std::cout << "[ figures ] " << junk.what << ": IPv4 search " << v4Ms << " ms, IPv6 search " << v6Ms << " ms, check "
              << probeMs << " ms, " << sent << " datagrams\n";
    EXPECT_EQ(DeviceListText(v4), L"1,134,4,10.84.0.2,ORVAN SIM;");
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_TRUE(v6[0].address.starts_with(L"fe80::2%")) << platform::toUtf8(v6[0].address);
    EXPECT_EQ(probed, 1);
    EXPECT_LT(v4Ms, kRoundsMs + kRoomMs);
    EXPECT_LT(v6Ms, kRoundsMs + kRoomMs);
    EXPECT_LT(probeMs, kRoundsMs + kRoomMs);
  }
  platform::clock::setSpeed(1);
}

// Status replies from 1,024 addresses of the subnet, round and round: the
// search keeps 256 scanners, each once, and ends once its list is full.
TEST_F(Discovery, RepliesFromManyAddressesFillTheListOnlyToItsCap) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  NamespaceLink link("pmany", {"10.82.0.1/16"}, {"10.82.0.2/16"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  // Every address of 10.82.4.0/22 is the peer's own to send from.
  ASSERT_TRUE(devsim::testing::shell("ip netns exec " + link.peerNs() + " ip route add local 10.82.4.0/22 dev lo"));
  std::vector<uint8_t> reply(80, 0);
  reply[4] = 0x20;
  reply[12] = 0x86;
  devsim::SearchFlood flood(link.peerNs(), devsim::RepliesFromMany(reply, "10.82", 1024));
  ASSERT_TRUE(flood.Listening());

  // The clock at its own pace: a round that fills the list ends early, and
  // one whose datagrams come slowly on a loaded machine still has a whole
  // second.
  std::vector<tagDeviceInfo> found;
  ULONGLONG took = 0;
  {
    NamespaceLink::Inside inside(link.localNs());
    ASSERT_TRUE(inside.ok());
    took = Timed([&] { found = BroadcastIPv4(BuiltInProjects()); });
  }
  const int sent = flood.Stop();
  std::cout << "[ figures ] replies from many addresses: search " << took << " ms, " << found.size()
            << " scanners kept, " << sent << " replies sent\n";
  EXPECT_LT(took, kRoundsMs + kRoomMs);
  ASSERT_EQ(found.size(), 256u);
  std::set<std::wstring> addresses;
  for (const tagDeviceInfo& device : found) {
    addresses.insert(device.address);
    EXPECT_TRUE(device.address.starts_with(L"10.82.")) << platform::toUtf8(device.address);
  }
  EXPECT_EQ(addresses.size(), found.size()) << "each address once";
}

}  // namespace
}  // namespace pellam::test
