// The NETD search for real: broadcasts and multicasts inside a network
// namespace of the test's own (a veth pair whose far end carries the
// simulated devices), and single-address checks on the test's loopback network.
#include "ostrel_fixture.h"

#include <devsim/device.h>
#include <devsim/netns.h>

#include <devsim/testing.h>
#include <platform/adapters.h>
#include <platform/utf8.h>
#include <win/iphlpapi.h>
#include <win/kernel.h>
#include <win/winsock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using devsim::testing::testAddress;

std::wstring Wide(const std::string& text) { return platform::fromUtf8(text); }
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

using NetworkSearch = ostreltest::OstrelTest;

// A veth pair of the namespace's own, link-local only: this machine's adapter
// v0 at fe80::9, the device's side v1 at fe80::5. The error, or "".
std::string MakeIPv6Link() {
  if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                    "ip link set v1 up", "ip addr add fe80::9/64 dev v0 nodad",
                                    "ip addr add fe80::5/64 dev v1 nodad"});
      !e.empty())
    return e;
  platform::setAdapterListForTest(
      {{"v0", devsim::interfaceIndex("v0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"fe80::9", 64}}}});
  return "";
}

TEST_F(NetworkSearch, IPv4BroadcastListsEachDeviceOfTheSubnetOnce) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                      "ip link set v1 up", "ip addr add 10.77.0.1/24 dev v0",
                                      "ip addr add 10.77.0.9/24 dev v0", "ip addr add 10.77.0.2/24 dev v1",
                                      "ip addr add 10.99.0.5/24 dev v1"});
        !e.empty())
      return e;
    devsim::Profile other;
    other.modelIndex = 6;
    devsim::Device near, far(other);
    if (!near.start("10.77.0.2", devsim::kAllNetworkServices | devsim::kSearchBroadcast)) return near.lastError();
    if (!far.start("10.99.0.5", devsim::kSearchService | devsim::kSearchBroadcast)) return far.lastError();
    // The adapter's second address takes its mask as 255.255.255.255 and
    // finds nothing; the far device answers from another subnet.
    platform::setAdapterListForTest({{"v0",
                                      devsim::interfaceIndex("v0"),
                                      IF_TYPE_ETHERNET_CSMACD,
                                      true,
                                      {},
                                      1500,
                                      {{"10.77.0.1", 24}, {"10.77.0.9", 24}}},
                                     {"lo", 1, IF_TYPE_SOFTWARE_LOOPBACK, true, {}, 65536, {{"127.0.0.1", 8}}}});
    const std::wstring expected = L"ORVAN VX 520DN,10.77.0.2;";
    wchar_t text[256] = {};
    const int length = x.GetDeviceInfoW(text, 256);
    if (text != expected || length != static_cast<int>(expected.size())) return "found " + platform::toUtf8(text);
    char ansi[256] = {};
    if (x.GetDeviceInfoA(nullptr, 0) != length || x.GetDeviceInfoA(ansi, 256) != length ||
        std::string(ansi) != "ORVAN VX 520DN,10.77.0.2;")
      return std::string("ANSI list ") + ansi;
    // A device that answers twice, in both rounds, is still listed once.
    if (x.VerifyIPAddress(L"10.77.0.2", nullptr, text, 256) != 0 || std::wstring(text) != L"ORVAN VX 520DN")
      return "verify " + platform::toUtf8(text);
    // A device found by its MAC address through the search, by its wired or its Wi-Fi MAC.
    if (x.SearchIPAddress(0, nullptr, L"00-80-92-1A-2B-3C", text, 256) != 0 || std::wstring(text) != L"10.77.0.2")
      return "MAC search " + platform::toUtf8(text);
    if (x.SearchIPAddress(1, L"", L"00-80-92-1A-2B-3C", text, 256) != 51) return "Wi-Fi MAC search";
    const std::wstring trace = Trace();
    if (ostreltest::Count(trace, L"model name VX 520DN, IP address 10.77.0.2\r\n") != 5)  // once per search
      return "trace " + platform::toUtf8(trace);
    return "";
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

TEST_F(NetworkSearch, IPv6MulticastFindsTheDeviceByItsLinkLocalAddress) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = MakeIPv6Link(); !e.empty()) return e;
    devsim::Device device;
    if (!device.start("fe80::5%v1", devsim::kSearchService | devsim::kSearchBroadcast)) return device.lastError();
    wchar_t text[256] = {};
    x.GetDeviceInfoW(text, 256);
    if (std::wstring(text) != L"ORVAN VX 520DN,fe80::5;") return "found " + platform::toUtf8(text);
    if (x.VerifyIPAddress(L"fe80::5", nullptr, text, 256) != 0 || std::wstring(text) != L"ORVAN VX 520DN")
      return "verify " + platform::toUtf8(text);
    return "";
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

TEST_F(NetworkSearch, NetworkInfoIsReadOverIPv6FromTheLinkLocalAddress) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = MakeIPv6Link(); !e.empty()) return e;
    devsim::Device device;
    if (!device.start("fe80::5%v1", devsim::kAllNetworkServices)) return device.lastError();
    ostreltest::SetNetworkSettings(device, 0);
    wchar_t text[128] = {};
    if (x.GetNetworkInfo(1, L"fe80::5", text, 128) != 0) return "no answer";
    if (std::wstring(text) != L"192.168.1.20,00-80-92-1A-2B-3C,255.255.255.0,192.168.1.1,0")
      return "read " + platform::toUtf8(text);
    if (x.GetNetworkInfo(1, L"fe80::6", text, 128) != 51) return "an address nobody has answered";
    return "";
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// How long a call took, in the layer's milliseconds.
template <class Call>
ULONGLONG Timed(Call call) {
  const ULONGLONG start = GetTickCount64();
  call();
  return GetTickCount64() - start;
}

// Junk from another host of the link that overhears every request, beside
// a device whose answers come 200 ms late and a device that never answers:
// the search lists the first, the check and the reading of its network
// settings get its answers, those of the silent one end without, and each
// ends within its rounds' limits (a round ends 1 s after its request at the
// latest), with room for a loaded machine.
TEST_F(NetworkSearch, JunkFromAnotherHostHidesNoDeviceAndHoldsNoExchange) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                      "ip link set v1 up", "ip addr add 10.86.0.1/24 dev v0",
                                      "ip addr add 10.86.0.2/24 dev v1", "ip addr add 10.86.0.3/24 dev v1",
                                      "ip addr add 10.86.0.4/24 dev v1"});
        !e.empty())
      return e;
    devsim::Device device;
    devsim::Faults late;
    late.lateMs = 200;
    device.setFaults(late);
    if (!device.start("10.86.0.2", devsim::kAllNetworkServices | devsim::kSearchBroadcast)) return device.lastError();
    ostreltest::SetNetworkSettings(device, 0);
    devsim::Device silent;
    devsim::Faults mute;
    mute.silent = true;
    silent.setFaults(mute);
    if (!silent.start("10.86.0.4", devsim::kAllNetworkServices)) return silent.lastError();
    platform::setAdapterListForTest(
        {{"v0", devsim::interfaceIndex("v0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.86.0.1", 24}}}});
    // Each exchange with what it gives and the limit of its rounds: two for
    // a search or a check, two for each block read (the MAC search: a
    // search, then a block read).
    wchar_t text[256] = {};
    const auto withText = [&](int result) { return std::to_wstring(result) + L" " + text; };
    const struct Exchange {
      const char* what;
      std::function<std::wstring()> call;
      std::wstring expected;
      ULONGLONG roundsMs;
    } exchanges[] = {
        {"the silent device's check", [&] { return withText(x.VerifyIPAddress(L"10.86.0.4", nullptr, text, 256)); },
         L"51 ", 2 * 1000},
        {"the silent device's network settings", [&] { return withText(x.GetNetworkInfo(1, L"10.86.0.4", text, 256)); },
         L"51 ", 2 * 1000},
        {"the search", [&] { return withText(x.GetDeviceInfoW(text, 256)); }, L"25 ORVAN VX 520DN,10.86.0.2;",
         2 * 1000},
        {"the check", [&] { return withText(x.VerifyIPAddress(L"10.86.0.2", nullptr, text, 256)); },
         L"0 ORVAN VX 520DN", 2 * 1000},
        {"the network settings", [&] { return withText(x.GetNetworkInfo(1, L"10.86.0.2", text, 256)); },
         L"0 192.168.1.20,00-80-92-1A-2B-3C,255.255.255.0,192.168.1.1,0", 2 * 2 * 1000},
        {"the MAC search", [&] { return withText(x.SearchIPAddress(0, nullptr, L"00-80-92-1A-2B-3C", text, 256)); },
         L"0 10.86.0.2", 2 * 1000 + 2 * 1000},
    };
    constexpr ULONGLONG kRoomMs = 3000;
    std::string failures;
    // Zero bytes: no model, no block.
    for (const devsim::Junk& junk : {devsim::kJunkBurst, devsim::kJunkEvery100Ms, devsim::kJunkEvery290Ms}) {
      std::vector<std::unique_ptr<devsim::SearchFlood>> floods;
      for (const std::uint16_t port : {53550, 49999}) {
        devsim::SearchFlood::Plan plan = devsim::JunkPlan(junk, std::vector<uint8_t>(64, 0), "10.86.0.3");
        plan.port = port;
        floods.push_back(std::make_unique<devsim::SearchFlood>("", plan));
        if (!floods.back()->Listening()) return "the flood does not listen";
      }
      std::cout << "[ figures ] " << junk.what << ":";
      for (const Exchange& exchange : exchanges) {
        std::wstring result;
        const ULONGLONG took = Timed([&] { result = exchange.call(); });
        std::cout << " " << exchange.what << " " << took << " ms;";
        const std::string with = std::string(" with ") + junk.what + "; ";
        if (result != exchange.expected) failures += exchange.what + (": " + platform::toUtf8(result)) + with;
        if (took >= exchange.roundsMs + kRoomMs)
          failures += exchange.what + (": " + std::to_string(took) + " ms") + with;
      }
      std::cout << std::endl;
    }
    return failures;
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// A link of the namespace's own for a search among many hosts: this
// machine's adapter v0 at `net`.0.1/16, the device's side v1 at `net`.0.2,
// and every address of `net`.4.0/22 the namespace's own to send from. The
// error, or "".
std::string MakeCrowdedLink(const std::string& net) {
  if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                    "ip link set v1 up", "ip addr add " + net + ".0.1/16 dev v0",
                                    "ip addr add " + net + ".0.2/16 dev v1",
                                    "ip route add local " + net + ".4.0/22 dev lo"});
      !e.empty())
    return e;
  platform::setAdapterListForTest(
      {{"v0", devsim::interfaceIndex("v0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{net + ".0.1", 16}}}});
  return "";
}

// Replies from 1,024 addresses of the subnet, round and round: the search
// keeps 256 devices, each once.
TEST_F(NetworkSearch, RepliesFromManyAddressesFillTheListOnlyToItsCap) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = MakeCrowdedLink("10.87"); !e.empty()) return e;
    devsim::SearchFlood flood("", devsim::RepliesFromMany(Bytes("MODEL:VX 520DN;BRAND:ORVAN"), "10.87", 1024));
    if (!flood.Listening()) return "the flood does not listen";
    std::vector<wchar_t> text(32768);
    x.GetDeviceInfoW(text.data(), static_cast<int>(text.size()));
    std::set<std::wstring> addresses;
    int listed = 0;
    for (std::wstring_view rest = text.data(); !rest.empty(); ++listed) {
      const std::wstring_view entry = rest.substr(0, rest.find(L';'));
      if (!entry.starts_with(L"ORVAN VX 520DN,10.87.")) return "listed " + platform::toUtf8(std::wstring(entry));
      addresses.insert(std::wstring(entry));
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    }
    if (listed != 256 || addresses.size() != 256)
      return std::to_string(listed) + " listed, " + std::to_string(addresses.size()) + " addresses";
    return "";
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// The MAC search beside 255 hosts of the subnet that answer the search
// (a host that sends replies from ever new addresses) and never the block
// requests, and a device that answers everything 200 ms late, so that it is
// listed last: the devices are asked for their blocks all at once, so the
// search ends within the rounds of one search and one exchange, and a
// device that gave no MAC address never matches one, not even an empty one.
TEST_F(NetworkSearch, DevicesThatNeverAnswerHoldTheMacSearchOnlyForItsRounds) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = MakeCrowdedLink("10.89"); !e.empty()) return e;
    devsim::Profile wireless;
    wireless.wifi = true;
    devsim::Device device(wireless);
    devsim::Faults late;
    late.lateMs = 200;
    device.setFaults(late);
    if (!device.start("10.89.0.2", devsim::kAllNetworkServices | devsim::kSearchBroadcast)) return device.lastError();
    ostreltest::SetNetworkSettings(device, 0);
    devsim::SearchFlood flood("", devsim::RepliesFromMany(Bytes("MODEL:VX 520DN;BRAND:ORVAN"), "10.89", 255));
    if (!flood.Listening()) return "the flood does not listen";
    const struct Case {
      int wireless;
      const wchar_t* mac;
      std::wstring expected;
    } cases[] = {
        {0, L"00-80-92-1A-2B-3C", L"0 10.89.0.2"},
        {1, L"00-80-92-1A-2B-3D", L"0 10.89.0.2"},
        {0, L"00-80-92-1A-2B-3E", L"51 "},
        {0, L"", L"51 "},
    };
    // Two search rounds and two rounds of the block requests, each ending
    // 1 s after its request at the latest, and room for a loaded machine.
    constexpr ULONGLONG kBoundMs = 2 * 1000 + 2 * 1000 + 3000;
    std::string failures;
    for (const Case& c : cases) {
      wchar_t text[64] = {};
      std::wstring found;
      const ULONGLONG took = Timed(
          [&] { found = std::to_wstring(x.SearchIPAddress(c.wireless, nullptr, c.mac, text, 64)) + L" " + text; });
      std::cout << "[ figures ] the search for \"" << platform::toUtf8(c.mac) << "\": " << took << " ms" << std::endl;
      const std::string what = "\"" + platform::toUtf8(c.mac) + "\": ";
      if (found != c.expected) failures += what + platform::toUtf8(found) + "; ";
      if (took >= kBoundMs) failures += what + std::to_string(took) + " ms; ";
    }
    return failures;
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

class VerifyAddress : public ostreltest::OstrelTest {
 protected:
  void SetUp() override {
    OstrelTest::SetUp();
    platform::setAdapterListForTest({{"eth0", 2, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{testAddress(1), 24}}}});
  }
  void TearDown() override {
    platform::clearAdapterListForTest();
    OstrelTest::TearDown();
  }
};

TEST_F(VerifyAddress, AnswersWithBrandAndModelOrWhyNot) {
  devsim::Device device;
  ASSERT_TRUE(device.start(testAddress(2), devsim::kSearchService));
  struct Case {
    std::wstring address;
    int result;
    std::wstring model;
  } cases[] = {
      {Wide(testAddress(2)), 0, L"ORVAN VX 520DN"},
      {L"10.0.0.300", 52, L""},
      {Wide(testAddress(3)), 51, L""},  // silent: two rounds, then nothing
  };
  for (const Case& c : cases) {
    wchar_t model[64];
    std::wmemset(model, L'#', 64);
    EXPECT_EQ(x.VerifyIPAddress(c.address.c_str(), nullptr, model, 64), c.result) << platform::toUtf8(c.address);
    EXPECT_EQ(std::wstring(model), c.model);
  }
  EXPECT_EQ(x.VerifyIPAddress(Wide(testAddress(2)).c_str(), nullptr, nullptr, 0), 0);
  // A PC without an IPv4 address asks nobody, and nobody answered.
  platform::setAdapterListForTest({});
  EXPECT_EQ(x.VerifyIPAddress(Wide(testAddress(2)).c_str(), nullptr, nullptr, 0), 51);
}

// A reply that fills its 1,024 bytes without a NUL is read to its end only.
TEST_F(VerifyAddress, AFullReplyWithoutATerminatorIsReadWithinItsBytes) {
  SOCKET device = ostreltest::BoundDatagramSocket(testAddress(8), 53550);
  std::thread answering([&] {
    char request[16];
    sockaddr_in from{};
    int length = sizeof from;
    if (recvfrom(device, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) return;
    const std::string reply = "BRAND:B;MODEL:" + std::string(1024 - 14, 'M');
    sendto(device, reply.data(), static_cast<int>(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
  });
  wchar_t model[1100] = {};
  EXPECT_EQ(x.VerifyIPAddress(Wide(testAddress(8)).c_str(), nullptr, model, 1100), 0);
  EXPECT_EQ(std::wstring(model), L"B " + std::wstring(1010, L'M'));
  answering.join();
  closesocket(device);
}

// A host that answers the check from another address than the one asked.
TEST_F(VerifyAddress, ARepliesFromAnotherAddressIsNotTheAskedDevice) {
  SOCKET asked = ostreltest::BoundDatagramSocket(testAddress(4), 53550),
         other = ostreltest::BoundDatagramSocket(testAddress(5), 0);
  std::thread impostor([&] {
    for (int i = 0; i < 2; ++i) {
      char request[16];
      sockaddr_in from{};
      int length = sizeof from;
      if (recvfrom(asked, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) return;
      const char reply[] = "MODEL:Fake;BRAND:Other";
      sendto(other, reply, sizeof reply - 1, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  });
  wchar_t model[64] = L"#";
  EXPECT_EQ(x.VerifyIPAddress(Wide(testAddress(4)).c_str(), nullptr, model, 64), 51);
  EXPECT_STREQ(model, L"");
  impostor.join();
  closesocket(asked);
  closesocket(other);
}

}  // namespace
