/*
 * Tests the search for devices that answer a request with a text reply naming their model. Unit
 * tests feed hand-made replies to NetdModelOf and AddNetdDevice. Link tests build a veth pair
 * inside a network namespace, start simulated devices on the far end and set the adapter list to
 * the near end with setAdapterListForTest. They then run SearchIPv4Devices or SearchIPv6Devices
 * and compare the Describe text of what was found. Each namespace lambda returns an empty string
 * on success, a message on failure, or a message starting with devsim::kSkip when the environment
 * cannot host the test.
 */
#include "Src/NetdSearch.h"

#include <devsim/device.h>
#include <devsim/netns.h>
#include <devsim/testing_netns.h>
#include <platform/adapters.h>
#include <platform/clock.h>
#include <platform/sanitizer.h>
#include <platform/utf8.h>
#include <win/kernel.h>
#include <win/text.h>
#include <win/winsock.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

// A model is the text after "MODEL:" up to ';', a zero byte or the end. A reply without the key,
// or an empty one, has no model, and with two keys the one before the zero byte wins.
TEST(NetdReply, ModelIsTheTextAfterModelUpToTheNextField) {
  struct Case {
    std::string reply;
    std::optional<std::string> model;
  } cases[] = {
      {"MODEL:VX 520DN;BRAND:ORVAN", "VX 520DN"}, {"BRAND:ORVAN;MODEL:VX 6200;SERIAL:1", "VX 6200"},
      {"BRAND:ORVAN;MODEL:VX 6200", "VX 6200"},   {"BRAND:ORVAN", std::nullopt},
      {std::string("MODEL:A\0MODEL:B", 15), "A"}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NetdModelOf(c.reply), c.model) << c.reply;

  // A reply that fills its buffer without a zero byte is read to its end only.
  std::string full = "MODEL:" + std::string(250, 'M');
  // The span covers 250 of the 256 bytes and holds no terminator: "MODEL:" takes 6, so exactly 244
  // 'M's are the model, and nothing past the span may be read.
  auto model = NetdModelOf(std::span<const char>(full.data(), 256 - 6));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->size(), 244u);
}

TEST(NetdReply, EachAddressIsKeptOnceWithItsFirstModelAndTheListIsCapped) {
  // The span leaves out the string's terminator, so the parser sees only text.size() bytes.
  auto reply = [](const std::string& text) { return std::span<const char>(text.data(), text.size()); };
  NetdDevices devices;
  EXPECT_TRUE(AddNetdDevice(devices, L"10.0.0.2", reply("MODEL:A")));
  EXPECT_TRUE(AddNetdDevice(devices, L"10.0.0.3", reply("MODEL:B")));
  // A second reply from a known address returns false and keeps the first model, "A".
  EXPECT_FALSE(AddNetdDevice(devices, L"10.0.0.2", reply("MODEL:C")));
  // A reply without a model adds nothing.
  EXPECT_FALSE(AddNetdDevice(devices, L"10.0.0.4", reply("BRAND:ORVAN")));
  // The zone suffix of a link-local address is kept as given.
  EXPECT_TRUE(AddNetdDevice(devices, L"fe80::2%3", reply("MODEL:D")));
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(std::wstring(devices[0].model), L"A");
  EXPECT_EQ(std::wstring(devices[2].address), L"fe80::2%3");
  // A subnet full of repliers keeps the first 256.
  devices.clear();
  // Builds 300 distinct addresses: i / 250 picks the third octet and i % 250 + 1 runs from 1 to
  // 250, so i = 260 gives 10.0.1.11.
  for (int i = 0; i < 300; ++i) {
    CString address;
    address.Format(L"10.0.%d.%d", i / 250, i % 250 + 1);
    AddNetdDevice(devices, address, reply("MODEL:X"));
  }
  EXPECT_EQ(devices.size(), 256u);
}

// Joins "address=model;" in list order, so a single string comparison checks the entries, their
// order and that no address appears twice.
std::string Describe(const NetdDevices& devices) {
  std::string text;
  for (const auto& d : devices)
    text +=
        platform::toUtf8(static_cast<LPCWSTR>(d.address)) + "=" + platform::toUtf8(static_cast<LPCWSTR>(d.model)) + ";";
  return text;
}

TEST(NetdSearchOnALink, IPv4BroadcastFindsTheDevicesOfTheSubnet) {
  std::string result = devsim::inNetworkNamespace([]() -> std::string {
    // v1 carries addresses on two /24 subnets, so both simulated devices share the same wire.
    if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                      "ip link set v1 up", "ip addr add 10.77.0.1/24 dev v0",
                                      "ip addr add 10.77.0.2/24 dev v1", "ip addr add 10.99.0.5/24 dev v1"});
        !e.empty())
      return e;
    devsim::Profile other;
    // The far device gets a different profile from the near one's default.
    other.modelIndex = 6;
    devsim::Device near, far(other);
    if (!near.start("10.77.0.2", devsim::kSearchService | devsim::kSearchBroadcast)) return near.lastError();
    if (!far.start("10.99.0.5", devsim::kSearchService | devsim::kSearchBroadcast)) return far.lastError();
    platform::setAdapterListForTest(
        {{"v0", devsim::interfaceIndex("v0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.77.0.1", 24}}}});
    // A 24-bit prefix must give the mask 255.255.255.0.
    if (GetSubnetMask(L"10.77.0.1") != inet_addr("255.255.255.0")) return "wrong subnet mask";
    // The far device hears the broadcast too, but it is on another subnet.
    std::string found = Describe(SearchIPv4Devices());
    // Only the near device, with the default profile's model, may be found.
    return found == "10.77.0.2=VX 520DN;" ? "" : "found " + found;
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// A host on the link that replies every 20 ms for as long as it is let:
// the search still ends, and lists it once.
TEST(NetdSearchOnALink, AFloodingHostNeitherHoldsTheSearchNorGrowsItsList) {
  std::string result = devsim::inNetworkNamespace([]() -> std::string {
    if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                      "ip link set v1 up", "ip addr add 10.77.0.1/24 dev v0",
                                      "ip addr add 10.77.0.2/24 dev v1"});
        !e.empty())
      return e;
    platform::setAdapterListForTest(
        {{"v0", devsim::interfaceIndex("v0"), IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.77.0.1", 24}}}});
    std::atomic<bool> stop = false;
    std::thread flood([&] {
      // Binding to the device's address makes the flood's replies come from a host on the searched
      // subnet.
      SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = inet_addr("10.77.0.2");
      bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(53550);
      to.sin_addr.s_addr = inet_addr("10.77.0.1");
      const char reply[] = "MODEL:FLOOD;";
      // Pacing only: the flood goes on until the search has returned.
      while (!stop) {
        // The length leaves out the terminator, so the reply is exactly "MODEL:FLOOD;".
        sendto(s, reply, sizeof reply - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      closesocket(s);
    });
    std::string found = Describe(SearchIPv4Devices());
    // The flag is only set after the search has returned, so the search had to end with the flood
    // still running.
    stop = true;
    flood.join();
    // Many replies from one address must yield a single entry, with the model cut at ';'.
    return found == "10.77.0.2=FLOOD;" ? "" : "found " + found;
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// Junk (64 zero bytes: no model) from another host of the link that
// overhears every request never hides the device, whose replies come 200 ms
// late: each search lists it alone, and each ends within its exchanges'
// limits (2 s after each request), with room for a loaded machine. The
// searching sockets listen on the search port themselves, so the flood
// overhears from the device's side of the link.
TEST(NetdSearchOnALink, JunkFromAnotherHostHidesNoDevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "creating network namespaces needs root";
  // The burst must be over, read or dropped, before the device's late reply
  // comes: under ThreadSanitizer sending and reading it takes longer than the
  // 200 ms, and the reply then meets a full socket buffer, as it would on a
  // real link.
  if (platform::sanitizer::kThread) GTEST_SKIP() << "under ThreadSanitizer the burst outlasts the device's lateness";
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  devsim::testing::NamespaceLink link("njunk", {"10.88.0.1/24", "fe80::1/64"},
                                      {"10.88.0.2/24", "10.88.0.3/24", "fe80::2/64"});
  ASSERT_TRUE(link.ok()) << "ip netns / veth not available";
  ASSERT_TRUE(link.runInPeer([&] {
    devsim::Faults late;
    late.lateMs = 200;
    // Static, so the devices outlive the lambda that starts them in the peer namespace.
    static devsim::Device v4, v6;
    v4.setFaults(late);
    v6.setFaults(late);
    return v4.start("10.88.0.2", devsim::kSearchService | devsim::kSearchBroadcast) &&
           v6.start("fe80::2%" + link.peerIf(), devsim::kSearchService | devsim::kSearchBroadcast);
  }));
  const unsigned peerIndex = link.peerIndex();
  // Each junk pattern gets its own flood and its own pair of searches.
  for (const devsim::Junk& junk : {devsim::kJunkBurst, devsim::kJunkEvery100Ms}) {
    SCOPED_TRACE(junk.what);
    devsim::SearchFlood flood(link.peerNs(),
                              devsim::JunkPlan(junk, std::vector<uint8_t>(64, 0), "10.88.0.3", peerIndex));
    ASSERT_TRUE(flood.Listening());
    std::string v4, v6, expected6;
    ULONGLONG v4Ms = 0, v6Ms = 0;
    {
      // The searches run inside the local namespace only for this block, which ends before the
      // flood is stopped.
      devsim::testing::NamespaceLink::Inside inside(link.localNs());
      ASSERT_TRUE(inside.ok());
      const unsigned index = devsim::interfaceIndex(link.localIf());
      platform::setAdapterListForTest(
          {{link.localIf(), index, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.88.0.1", 24}, {"fe80::1", 64}}}});
      // The expected zone is the local interface's index, not its name.
      expected6 = "fe80::2%" + std::to_string(index) + "=VX 520DN;";
      const ULONGLONG start = GetTickCount64();
      v4 = Describe(SearchIPv4Devices());
      v4Ms = GetTickCount64() - start;
      // Exactly one link-local address is expected, fe80::1 on the local interface.
      const std::vector<CString> locals = LocalLinkLocalAddresses();
      ASSERT_EQ(locals.size(), 1u);
      const ULONGLONG start6 = GetTickCount64();
      v6 = Describe(SearchIPv6Devices(locals[0]));
      v6Ms = GetTickCount64() - start6;
      // Clears the adapter list before the namespace is left, so no later test sees it.
      platform::clearAdapterListForTest();
    }
    // Stop returns the number of datagrams sent, which is printed with the timings.
    const int sent = flood.Stop();
    std::cout << "[ figures ] " << junk.what << ": IPv4 search " << v4Ms << " ms, IPv6 search " << v6Ms << " ms, "
              << sent << " datagrams\n";
    EXPECT_EQ(v4, "10.88.0.2=VX 520DN;");
    EXPECT_EQ(v6, expected6);
    // Bounds: one 2 s exchange for IPv4 and three for IPv6, each plus 3 s of room.
    EXPECT_LT(v4Ms, 2000u + 3000u);
    EXPECT_LT(v6Ms, 3 * 2000u + 3000u);
  }
}

TEST(NetdSearchOnALink, IPv6MulticastFindsTheDeviceByItsLinkLocalAddress) {
  std::string result = devsim::inNetworkNamespace([]() -> std::string {
    if (auto e = devsim::runCommands({"ip link set lo up", "ip link add v0 type veth peer name v1", "ip link set v0 up",
                                      "ip link set v1 up", "ip addr add fe80::9/64 dev v0 nodad",
                                      "ip addr add fe80::5/64 dev v1 nodad"});
        !e.empty())
      return e;
    devsim::Device device;
    // The device listens on fe80::5, scoped to v1.
    if (!device.start("fe80::5%v1", devsim::kSearchService | devsim::kSearchBroadcast)) return device.lastError();
    const unsigned index = devsim::interfaceIndex("v0");
    // The loopback adapter with ::1 is listed too, and LocalLinkLocalAddresses must skip it.
    platform::setAdapterListForTest({{"v0", index, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"fe80::9", 64}}},
                                     {"lo", 1, IF_TYPE_SOFTWARE_LOOPBACK, true, {}, 65536, {{"::1", 128}}}});
    std::vector<CString> locals = LocalLinkLocalAddresses();
    const std::wstring expectedLocal = L"fe80::9%" + std::to_wstring(index);
    if (locals.size() != 1 || std::wstring(locals[0]) != expectedLocal)
      return "local addresses: " + std::to_string(locals.size()) + " " +
             (locals.empty() ? "" : platform::toUtf8(static_cast<LPCWSTR>(locals[0])));
    std::string found = Describe(SearchIPv6Devices(locals[0]));
    // The device is found by its link-local address, with the searching interface's index as its
    // zone.
    std::string expected = "fe80::5%" + std::to_string(index) + "=VX 520DN;";
    return found == expected ? "" : "found " + found;
  });
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

}  // namespace
