/*
 * Checks the GetAdaptersAddresses and GetAdaptersInfo exports against three adapter sources. The
 * first is a list injected with setAdapterListForTest, which ReplacedAdapters installs before each
 * test and clears after it. The second is the machine's real list, used once the injected list is
 * cleared. The third is a list presented as a file in a machine-state folder, which
 * PresentedLoopback writes into a temporary folder. addressesOf repeats the two-call pattern
 * callers use: a size probe with no buffer, then the real call. Tests that are not fixtures clear
 * the injected list themselves so later tests see the machine's list.
 */
#include <platform/adapters.h>
#include <platform/test_folder.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds one injected adapter. The last byte of the physical address is the index, so eth0's ends
// in 2, as IndexesPerFamily checks.
platform::Adapter adapter(std::string name, unsigned index, ULONG type,
                          std::vector<platform::AdapterAddress> addresses) {
  platform::Adapter result;
  result.name = std::move(name);
  result.index = index;
  result.type = type;
  result.physicalAddress = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, static_cast<BYTE>(index)};
  result.addresses = std::move(addresses);
  return result;
}

// A set list for the length of a test.
class ReplacedAdapters : public ::testing::Test {
 protected:
  void SetUp() override {
    // eth0 interleaves IPv4 and IPv6 addresses, and wlan0 has IPv6 only. This lets the family
    // filter and the order be checked.
    platform::setAdapterListForTest({
        adapter("lo", 1, IF_TYPE_SOFTWARE_LOOPBACK, {{"127.0.0.1", 8}, {"::1", 128}}),
        adapter("eth0", 2, IF_TYPE_ETHERNET_CSMACD,
                {{"192.168.1.20", 24}, {"fe80::21b:2cff:fe3d:4e02", 64}, {"10.20.0.5", 16}}),
        adapter("wlan0", 3, IF_TYPE_IEEE80211, {{"fe80::3", 64}}),
    });
  }
  void TearDown() override { platform::clearAdapterListForTest(); }
};

// Formats through WSAAddressToStringW. Link-local IPv6 addresses come out with a %index scope
// suffix, as in "fe80::3%3".
std::wstring textOf(const SOCKET_ADDRESS& address) {
  wchar_t text[128];
  DWORD length = 128;
  EXPECT_EQ(
      WSAAddressToStringW(address.lpSockaddr, static_cast<DWORD>(address.iSockaddrLength), nullptr, text, &length), 0);
  return text;
}

// The size call, then the real one, as the programs make them.
std::unique_ptr<char[]> addressesOf(ULONG family, ULONG& size) {
  // The probe with a null buffer must overflow and write the needed byte count to size.
  size = 0;
  EXPECT_EQ(GetAdaptersAddresses(family, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
  auto buffer = std::make_unique<char[]>(size);
  // A copy is passed so that size keeps the probed total, which the test uses as the buffer's end
  // for bounds checks.
  ULONG given = size;
  EXPECT_EQ(GetAdaptersAddresses(family, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()), &given),
            ERROR_SUCCESS);
  return buffer;
}

TEST_F(ReplacedAdapters, AddressesOfOneFamilyPerAdapter) {
  struct Expected {
    std::wstring name;
    ULONG type;
    std::vector<std::wstring> texts;
    std::vector<int> prefixes;
  };
  struct Case {
    ULONG family;
    std::vector<Expected> adapters;
  } cases[] = {
      {AF_INET,
       {{L"lo", IF_TYPE_SOFTWARE_LOOPBACK, {L"127.0.0.1"}, {8}},
        {L"eth0", IF_TYPE_ETHERNET_CSMACD, {L"192.168.1.20", L"10.20.0.5"}, {24, 16}}}},
      {AF_INET6,
       {{L"lo", IF_TYPE_SOFTWARE_LOOPBACK, {L"::1"}, {128}},
        {L"eth0", IF_TYPE_ETHERNET_CSMACD, {L"fe80::21b:2cff:fe3d:4e02%2"}, {64}},
        {L"wlan0", IF_TYPE_IEEE80211, {L"fe80::3%3"}, {64}}}},
      {AF_UNSPEC,
       {{L"lo", IF_TYPE_SOFTWARE_LOOPBACK, {L"127.0.0.1", L"::1"}, {8, 128}},
        {L"eth0",
         IF_TYPE_ETHERNET_CSMACD,
         {L"192.168.1.20", L"fe80::21b:2cff:fe3d:4e02%2", L"10.20.0.5"},
         {24, 64, 16}},
        {L"wlan0", IF_TYPE_IEEE80211, {L"fe80::3%3"}, {64}}}},
  };
  // Adapters and their addresses keep the injected order within each family. AF_INET drops wlan0
  // because it has no IPv4 address, and AF_UNSPEC keeps eth0's v4, v6, v4 order.
  for (const auto& c : cases) {
    ULONG size = 0;
    auto buffer = addressesOf(c.family, size);
    auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get());
    for (const auto& expected : c.adapters) {
      // Stops the case if the chain ends before the expected adapters do.
      ASSERT_NE(adapter, nullptr) << c.family;
      EXPECT_EQ(adapter->FriendlyName, expected.name);
      // Description is expected to equal the friendly name as well.
      EXPECT_EQ(adapter->Description, expected.name);
      EXPECT_EQ(adapter->IfType, expected.type);
      EXPECT_EQ(adapter->OperStatus, IfOperStatusUp);
      std::vector<std::wstring> texts;
      std::vector<int> prefixes;
      for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
        texts.push_back(textOf(unicast->Address));
        prefixes.push_back(unicast->OnLinkPrefixLength);
        // Every record lies inside the caller's buffer.
        EXPECT_GE(reinterpret_cast<char*>(unicast->Address.lpSockaddr), buffer.get());
        EXPECT_LE(reinterpret_cast<char*>(unicast->Address.lpSockaddr) + unicast->Address.iSockaddrLength,
                  buffer.get() + size);
      }
      EXPECT_EQ(texts, expected.texts) << expected.name;
      EXPECT_EQ(prefixes, expected.prefixes) << expected.name;
      adapter = adapter->Next;
    }
    // The chain must end after the last expected adapter.
    EXPECT_EQ(adapter, nullptr) << c.family;
  }
}

TEST_F(ReplacedAdapters, IndexesPerFamily) {
  ULONG size = 0;
  auto buffer = addressesOf(AF_UNSPEC, size);
  auto* lo = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get());
  auto* eth = lo->Next;
  auto* wlan = eth->Next;
  EXPECT_EQ(eth->IfIndex, 2u);
  EXPECT_EQ(eth->Ipv6IfIndex, 2u);
  // For example, wlan0 has only an IPv6 address, so its IPv4 index is 0 while its IPv6 index is 3.
  EXPECT_EQ(wlan->IfIndex, 0u);  // no IPv4 there
  EXPECT_EQ(wlan->Ipv6IfIndex, 3u);
  EXPECT_STREQ(eth->AdapterName, "eth0");
  EXPECT_EQ(eth->PhysicalAddressLength, 6u);
  EXPECT_EQ(eth->PhysicalAddress[5], 2);
}

TEST_F(ReplacedAdapters, AddressesBufferSizes) {
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
  // One byte short still overflows and asks for the same size again.
  std::vector<char> buffer(size);
  // For example, a probe answer of N bytes is retried with N-1.
  ULONG shortSize = size - 1;
  EXPECT_EQ(
      GetAdaptersAddresses(AF_INET, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &shortSize),
      ERROR_BUFFER_OVERFLOW);
  // On overflow the size is rewritten to the full requirement, not left at the short value.
  EXPECT_EQ(shortSize, size);
  // A null size pointer and an unknown family are both rejected as invalid parameters.
  EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetAdaptersAddresses(99, 0, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
}

TEST_F(ReplacedAdapters, InfoListsIpv4AdaptersButTheLoopback) {
  // The callers start with room for one record and grow on overflow.
  std::vector<char> buffer(sizeof(IP_ADAPTER_INFO));
  ULONG size = static_cast<ULONG>(buffer.size());
  // Two adapters, one with a second address entry, cannot fit in one record, so the call overflows
  // and raises size.
  ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_BUFFER_OVERFLOW);
  ASSERT_GT(size, buffer.size());
  // Grows to the requested size and retries with the updated size.
  buffer.resize(size);
  ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_SUCCESS);

  auto* eth = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
  EXPECT_STREQ(eth->AdapterName, "eth0");
  EXPECT_EQ(eth->Index, 2u);
  EXPECT_EQ(eth->Type, MIB_IF_TYPE_ETHERNET);
  EXPECT_EQ(eth->AddressLength, 6u);
  EXPECT_STREQ(eth->IpAddressList.IpAddress.String, "192.168.1.20");
  EXPECT_STREQ(eth->IpAddressList.IpMask.String, "255.255.255.0");
  ASSERT_NE(eth->IpAddressList.Next, nullptr);
  EXPECT_STREQ(eth->IpAddressList.Next->IpAddress.String, "10.20.0.5");
  EXPECT_STREQ(eth->IpAddressList.Next->IpMask.String, "255.255.0.0");
  EXPECT_EQ(eth->IpAddressList.Next->Next, nullptr);

  auto* wlan = eth->Next;
  ASSERT_NE(wlan, nullptr);
  EXPECT_STREQ(wlan->AdapterName, "wlan0");
  // An adapter without IPv4 shows the all-zero address text in its single inline entry.
  EXPECT_STREQ(wlan->IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(wlan->Next, nullptr);
}

// An empty list gives ERROR_NO_DATA rather than a size. So does a list with only a loopback IPv4
// address, both for IPv6 and for GetAdaptersInfo, which leaves out the loopback.
TEST(Adapters, EmptyListsHaveNoData) {
  platform::setAdapterListForTest({});
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
  platform::setAdapterListForTest({adapter("lo", 1, IF_TYPE_SOFTWARE_LOOPBACK, {{"127.0.0.1", 8}})});
  EXPECT_EQ(GetAdaptersAddresses(AF_INET6, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
  // Not a fixture, so it restores the machine list itself.
  platform::clearAdapterListForTest();
}

TEST(Adapters, TheMachinesListHoldsTheLoopback) {
  // Clears any injected list so the machine's real adapters are read.
  platform::clearAdapterListForTest();
  ULONG size = 0;
  auto buffer = addressesOf(AF_INET, size);
  bool found = false;
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()); adapter; adapter = adapter->Next) {
    if (adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      if (textOf(unicast->Address) == L"127.0.0.1") {
        found = true;
        // The machine's loopback must carry the /8 prefix and a nonzero IPv4 index.
        EXPECT_EQ(unicast->OnLinkPrefixLength, 8);
        EXPECT_NE(adapter->IfIndex, 0u);
      }
    }
  }
  EXPECT_TRUE(found);
}

// What a script writes into the machine-state folder to present the loopback
// network as the machine's network.
class PresentedLoopback : public ::testing::Test {
 protected:
  // Creates the ipnet folder in the temporary machine folder, then writes text as the adapters
  // file.
  void Present(const std::string& text) {
    platform::makePrivateFolders(machine_.path() / "machine/ipnet");
    std::ofstream(machine_.path() / "machine/ipnet/adapters") << text;
  }
  platform::testing::TempFolder machine_;
};

TEST_F(PresentedLoopback, IsTheMachinesEthernetAdapter) {
  platform::clearAdapterListForTest();
  // A header line, then one address/prefix per line.
  Present("ORVAN-ADAPTERS 1\n127.0.9.1/24\n127.0.10.1/16\n");
  ULONG size = 0;
  // A null buffer with size 0 only reports the needed size.
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  auto info = std::make_unique<char[]>(size);
  ASSERT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(info.get()), &size), ERROR_SUCCESS);
  const auto* lan = reinterpret_cast<PIP_ADAPTER_INFO>(info.get());
  // The presented addresses appear as one Ethernet adapter named "loopback-lan". GetAdaptersInfo
  // shows nothing else, since it leaves out the loopback.
  EXPECT_STREQ(lan->AdapterName, "loopback-lan");
  EXPECT_EQ(lan->Type, MIB_IF_TYPE_ETHERNET);
  EXPECT_STREQ(lan->IpAddressList.IpAddress.String, "127.0.9.1");
  EXPECT_STREQ(lan->IpAddressList.IpMask.String, "255.255.255.0");
  ASSERT_NE(lan->IpAddressList.Next, nullptr);
  EXPECT_STREQ(lan->IpAddressList.Next->IpMask.String, "255.255.0.0");
  EXPECT_EQ(lan->Next, nullptr) << "no adapter beyond the machine";

  std::vector<std::pair<ULONG, std::wstring>> seen;
  // addressesOf resets size before probing, so reusing it is harmless.
  auto buffer = addressesOf(AF_INET, size);
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()); adapter; adapter = adapter->Next)
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next)
      seen.emplace_back(adapter->IfType, textOf(unicast->Address));
  // The machine's own loopback comes first, then the presented addresses as Ethernet entries in
  // file order.
  const std::vector<std::pair<ULONG, std::wstring>> expected = {{IF_TYPE_SOFTWARE_LOOPBACK, L"127.0.0.1"},
                                                                {IF_TYPE_ETHERNET_CSMACD, L"127.0.9.1"},
                                                                {IF_TYPE_ETHERNET_CSMACD, L"127.0.10.1"}};
  EXPECT_EQ(seen, expected);
}

// Only a machine state without the file answers the machine's own adapters:
// a file that is not the setting, one that cannot be read, or a machine
// folder that is refused answers no adapter, so that a simulated machine's
// programs send nothing beyond it.
TEST_F(PresentedLoopback, OnlyAMissingFileLeavesTheMachinesList) {
  platform::clearAdapterListForTest();
  const fs::path machine = machine_.path() / "machine", file = machine / "ipnet/adapters";
  // make prepares the case's state. machinesList tells whether the real list, rather than an empty
  // one, is expected.
  const struct {
    const char* name;
    std::function<void()> make;
    bool machinesList;
  } cases[] = {
      {"no file", [] {}, true},
      {"an empty file", [&] { Present(""); }, false},
      {"no header", [&] { Present("127.0.9.1/24\n"); }, false},
      {"another store's header", [&] { Present("ORVAN-ARP 1\n127.0.9.1/24\n"); }, false},
      {"a folder in its place",
       [&] {
         // Present creates the folders. The file is then swapped for a directory of the same name.
         Present("");
         fs::remove(file);
         fs::create_directory(file);
       },
       false},
      {"a link in its place",
       [&] {
         // Valid content is moved aside and reached through a symlink, and that must still answer
         // no adapter.
         Present("ORVAN-ADAPTERS 1\n127.0.9.1/24\n");
         fs::rename(file, machine_.path() / "elsewhere");
         fs::create_symlink(machine_.path() / "elsewhere", file);
       },
       false},
      {"the machine folder refused", [&] { ::chmod(machine.c_str(), 0777); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto adapters = platform::adapterList();
    ULONG size = 0;
    if (c.machinesList) {
      // The real list is recognised by a loopback adapter and the absence of the presented
      // adapter.
      EXPECT_TRUE(std::ranges::any_of(adapters, [](const auto& a) { return a.type == IF_TYPE_SOFTWARE_LOOPBACK; }));
      EXPECT_FALSE(std::ranges::any_of(adapters, [](const auto& a) { return a.name == "loopback-lan"; }));
    } else {
      // Every rejected state gives an empty list, and both exports then report ERROR_NO_DATA.
      EXPECT_TRUE(adapters.empty());
      EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
      EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
    }
    ::chmod(machine.c_str(), 0700);
    fs::remove_all(machine / "ipnet");
    fs::remove(machine_.path() / "elsewhere");
  }
}

}  // namespace
