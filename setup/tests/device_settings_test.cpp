// Settings read and written on the simulated device: over the network from
// the test's own loopback network, and over its USB printer interface.
#include "ostrel_fixture.h"

#include <devsim/device.h>
#include <devsim/netns.h>
#include <devsim/testing.h>
#include <platform/adapters.h>
#include <platform/clock.h>
#include <platform/utf8.h>
#include <win/iphlpapi.h>
#include <win/winsock.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using devsim::testing::testAddress;

// Turns the UTF-8 test addresses into the wide text the calls take.
std::wstring Wide(const std::string& text) { return platform::fromUtf8(text); }

// Elements the device applied, as "KEY=value" texts.
std::vector<std::string> Applied(const devsim::Device& device) {
  // The elements are kept in the order the device lists them.
  std::vector<std::string> texts;
  for (const devsim::Received& r : device.applied()) texts.push_back(r.keyword + "=" + r.value);
  return texts;
}

class DeviceSettings : public ostreltest::OstrelTest {
 protected:
  void SetUp() override {
    OstrelTest::SetUp();
    // The test's own loopback network stands for the PC's Ethernet adapter.
    platform::setAdapterListForTest({{"eth0", 2, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{testAddress(1), 24}}}});
  }

  // The device is stopped before the adapter list is cleared and the base fixture is torn down.
  void TearDown() override {
    device_.stop();
    platform::clearAdapterListForTest();
    OstrelTest::TearDown();
  }

  // ConfigureBlocks always returns true, so each start helper fails only when the device cannot
  // start or be plugged in.
  bool StartNetwork() { return device_.start(testAddress(2)) && ConfigureBlocks(); }
  bool PlugUsb() { return device_.plugUsb(machine_.string(), 1) && ConfigureBlocks(); }

  // The fixed network settings with address mode 1, and the Wi-Fi state.
  bool ConfigureBlocks() {
    ostreltest::SetNetworkSettings(device_, 1);
    // UsbWirelessState expects GetWirelessEnable to report 2, which is the value written into byte
    // 58 of block 5.
    device_.editBlock(5, [](devsim::Block& b) { b[58] = 2; });
    return true;
  }

  static devsim::Profile WifiProfile() {
    devsim::Profile profile;
    profile.wifi = true;
    return profile;
  }

  // The profile gives the device Wi-Fi, so the wireless settings tests have something to reach.
  devsim::Device device_{WifiProfile()};
  // This is the same address that StartNetwork starts the device on.
  const std::wstring address_ = Wide(testAddress(2));
};

TEST_F(DeviceSettings, NetworkInfoOverTheNetwork) {
  ASSERT_TRUE(StartNetwork());
  wchar_t text[128] = {};
  // The answer is address, MAC, mask, gateway and a final 1, in that order, set by
  // SetNetworkSettings with address mode 1.
  EXPECT_EQ(x.GetNetworkInfo(1, address_.c_str(), text, 128), 0);
  EXPECT_STREQ(text, L"192.168.1.20,00-80-92-1A-2B-3C,255.255.255.0,192.168.1.1,1");
  // The full work without a buffer; a buffer too small gets an empty text.
  EXPECT_EQ(x.GetNetworkInfo(1, address_.c_str(), nullptr, 0), 0);
  wchar_t small[10];
  std::wmemset(small, L'#', 10);
  // The answer is 58 characters plus its terminator, so 9 characters of room is too few. Only
  // small[0] is emptied, and small[9] shows that nothing was written past the 9 given.
  EXPECT_EQ(x.GetNetworkInfo(1, address_.c_str(), small, 9), 0);
  EXPECT_EQ(small[0], L'\0');
  EXPECT_EQ(small[9], L'#');
}

TEST_F(DeviceSettings, NetworkInfoFailures) {
  ASSERT_TRUE(StartNetwork());
  struct Case {
    std::wstring address;
    int result;
  } cases[] = {
      {L"", 60},
      {L"0.0.0.0", 51},            // never asked
      {Wide(testAddress(3)), 51},  // nobody there
      {L"not an address", 51},
  };
  // An empty address answers 60; an unspecified, silent or unreadable address answers 51.
  for (const Case& c : cases) EXPECT_EQ(x.GetNetworkInfo(1, c.address.c_str(), nullptr, 0), c.result);
  // With the six bytes at offset 56 of block 4 all zero, the answer is 53 and the caller's text is
  // left as it was.
  device_.editBlock(4, [](devsim::Block& b) { std::memset(b.data() + 56, 0, 6); });
  wchar_t text[64] = L"untouched";
  EXPECT_EQ(x.GetNetworkInfo(1, address_.c_str(), text, 64), 53);
  EXPECT_STREQ(text, L"untouched");
  // No local IPv4 address asks nobody: the device did not answer.
  platform::setAdapterListForTest({});
  EXPECT_EQ(x.GetNetworkInfo(1, address_.c_str(), text, 64), 51);
}

// 10.0.0.0 is a device's address like any other (the whole address is read,
// not its text), unlike the unspecified 0.0.0.0 and the broadcast address.
TEST_F(DeviceSettings, TheAddress10000IsAsked) {
  const std::string result = devsim::inNetworkNamespace([this]() -> std::string {
    if (auto e = devsim::runCommands(
            {"ip link set lo up", "ip addr add 10.0.0.0/32 dev lo", "ip addr add 10.0.0.1/8 dev lo"});
        !e.empty())
      return e;
    platform::setAdapterListForTest({{"eth0", 2, IF_TYPE_ETHERNET_CSMACD, true, {}, 1500, {{"10.0.0.1", 8}}}});
    devsim::Device device;
    if (!device.start("10.0.0.0")) return device.lastError();
    wchar_t text[64] = {};
    const int answer = x.GetNetworkInfo(1, L"10.0.0.0", text, 64);
    device.stop();
    // A zero answer with an empty text also counts as a failure.
    if (answer != 0 || text[0] == L'\0') return "answer " + std::to_string(answer);
    return "";
  });
  // When the namespace cannot be made, the result starts with kSkip and the test is skipped.
  if (result.starts_with(devsim::kSkip)) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

// A host that answers every block query with a good block, but from another
// address than the one asked: its blocks are not the asked device's.
TEST_F(DeviceSettings, BlocksFromAnotherAddressAreNotTheAskedDevices) {
  // The asked socket sits where the device would be asked, on port 49999. The other socket gets a
  // port the system picks, so the replies come from a different address.
  SOCKET asked = ostreltest::BoundDatagramSocket(testAddress(6), 49999),
         other = ostreltest::BoundDatagramSocket(testAddress(7), 0);
  std::thread impostor([&] {
    for (int i = 0; i < 2; ++i) {  // the two tries of the first block
      char request[4];
      sockaddr_in from{};
      int length = sizeof from;
      // Only a request of one byte is answered; anything else ends the thread.
      if (recvfrom(asked, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length) != 1) return;
      // The reply echoes the request's byte at offset 4, so it would pass as a good block if its
      // source address were not checked.
      char block[64] = {'P', 'C', 'L', 0, request[0]};
      sendto(other, block, sizeof block, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  });
  // Both replies come from testAddress(7), so neither is taken as the asked device's answer and
  // the call reports 51.
  EXPECT_EQ(x.GetNetworkInfo(1, Wide(testAddress(6)).c_str(), nullptr, 0), 51);
  impostor.join();
  closesocket(asked);
  closesocket(other);
}

TEST_F(DeviceSettings, AnAddressWithLeadingZerosIsTheSameDevice) {
  ASSERT_TRUE(StartNetwork());
  std::string padded = testAddress(2);
  // Two zeros are inserted after the last dot, so an address ending in ".2" becomes ".002".
  padded.insert(padded.rfind('.') + 1, "00");
  wchar_t text[128] = {};
  EXPECT_EQ(x.GetNetworkInfo(1, Wide(padded).c_str(), text, 128), 0) << padded;
  EXPECT_STREQ(text, L"192.168.1.20,00-80-92-1A-2B-3C,255.255.255.0,192.168.1.1,1");
}

TEST_F(DeviceSettings, SetNetworkInfoOverTcp) {
  ASSERT_TRUE(StartNetwork());
  EXPECT_EQ(x.SetNetworkInfo(1, address_.c_str(), L"192.168.0.10", nullptr, L"255.255.255.0", L"192.168.0.1", 0), 0);
  ASSERT_TRUE(device_.waitForTexts(1, 5000));
  EXPECT_EQ(Applied(device_), (std::vector<std::string>{"DHCP=OFF", "IPADDR=192.168.0.10", "SUBNETMASK=255.255.255.0",
                                                        "GATEWAYADDR=192.168.0.1"}));
  // The three-part mask is refused with 12 and the unreachable address gets 51.
  EXPECT_EQ(x.SetNetworkInfo(1, address_.c_str(), L"1.2.3.4", nullptr, L"255.255.255", L"", 0), 12);
  EXPECT_EQ(x.SetNetworkInfo(1, Wide(testAddress(3)).c_str(), L"", nullptr, L"", L"", 1), 51);
  // Only the first call's text ever reached the device.
  EXPECT_EQ(device_.textsTaken(), 1u);
}

TEST_F(DeviceSettings, SearchIPAddressByMacThroughAGivenAddress) {
  ASSERT_TRUE(StartNetwork());
  wchar_t found[64] = {};
  // In mode 0 the Ethernet MAC finds the device, and its address is written back.
  EXPECT_EQ(x.SearchIPAddress(0, address_.c_str(), L"00-80-92-1A-2B-3C", found, 64), 0);
  EXPECT_EQ(std::wstring(found), address_);
  EXPECT_EQ(x.SearchIPAddress(1, address_.c_str(), L"00-80-92-1A-2B-3D", nullptr, 0), 0);  // the Wi-Fi MAC
  // A MAC given in lower case is not matched, and the answer is 51.
  EXPECT_EQ(x.SearchIPAddress(0, address_.c_str(), L"00-80-92-1a-2b-3c", found, 64), 51);
  platform::setAdapterListForTest({});
  // With no adapters there is nothing to ask from, so the answer is 2.
  EXPECT_EQ(x.SearchIPAddress(0, address_.c_str(), L"00-80-92-1A-2B-3C", found, 64), 2);
}

TEST_F(DeviceSettings, UsbListingAndNetworkInfo) {
  ASSERT_TRUE(PlugUsb());
  wchar_t text[256] = {};
  // The return counts characters without the terminator: "ORVAN VX 520DN" is 14, plus the comma,
  // "USB001" and the semicolon, makes 22.
  const int length = x.GetUSBDeviceInfo(text, 256);
  EXPECT_STREQ(text, L"ORVAN VX 520DN,USB001;");
  EXPECT_EQ(length, 22);
  EXPECT_EQ(x.GetUSBDeviceInfo(nullptr, 0), 22);
  // Mode 0 with a port name asks over USB; no interface carries USB002, so that call answers 60.
  EXPECT_EQ(x.GetNetworkInfo(0, L"USB001", text, 256), 0);
  EXPECT_STREQ(text, L"192.168.1.20,00-80-92-1A-2B-3C,255.255.255.0,192.168.1.1,1");
  EXPECT_EQ(x.GetNetworkInfo(0, L"USB002", text, 256), 60);
}

TEST_F(DeviceSettings, ADevicesOwnTextsCannotMakeARecordOfTheirOwn) {
  devsim::Profile profile;
  // The comma in the brand and the comma and tab in the model each become a space, so one
  // "name,port;" record remains.
  profile.brandName = "OR,VAN";
  profile.modelName = "VX,1,USB009\t520";
  devsim::Device hostile(profile);
  ASSERT_TRUE(hostile.plugUsb(machine_.string(), 1));
  wchar_t text[256] = {};
  x.GetUSBDeviceInfo(text, 256);
  hostile.stop();
  EXPECT_STREQ(text, L"OR VAN VX 1 USB009 520,USB001;");
}

TEST_F(DeviceSettings, UsbSettingsReachTheDevice) {
  ASSERT_TRUE(PlugUsb());
  EXPECT_EQ(x.SetNetworkInfo(0, L"USB001", L"", nullptr, L"", L"", 1), 0);
  ASSERT_TRUE(device_.waitForTexts(1, 5000));
  EXPECT_EQ(Applied(device_), std::vector<std::string>{"DHCP=ON"});
  // A port that no interface carries reaches nothing.
  EXPECT_EQ(x.SetNetworkInfo(0, L"USB002", L"", nullptr, L"", L"", 1), 60);
  EXPECT_EQ(x.SetWirelessEnable(L"USB002", 1), 60);
  EXPECT_EQ(x.SetWirelessEnable(L"USB001", 0), 0);
  ASSERT_TRUE(device_.waitForTexts(2, 5000));
  EXPECT_EQ(Applied(device_).back(), "DHCP=ON");
  EXPECT_EQ(Applied(device_).at(1), "WIFIACTIVATED=OFF");
  const std::wstring ssid(40, L's');  // with the passphrase, more than one request's worth
  EXPECT_EQ(x.SetWirelessParam(L"USB001", L"Home", L"INFRASTRUCTURE", L"OPENSYSTEM", L"AES",
                               std::wstring(60, L'p').c_str(), nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_TRUE(device_.waitForTexts(3, 5000));
  const auto applied = Applied(device_);
  EXPECT_NE(std::find(applied.begin(), applied.end(), "SSIDSET=Home"), applied.end());
  EXPECT_NE(std::find(applied.begin(), applied.end(), "WPAPASS=" + std::string(60, 'p')), applied.end());
  // The 60-character passphrase must not show up in the trace.
  EXPECT_EQ(Trace().find(L"pppp"), std::wstring::npos) << "a passphrase in the trace";
  EXPECT_EQ(
      x.SetWirelessParam(L"USB002", L"Home", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      60);
  // A 40-character SSID is over the 32 limit and is refused with 12.
  EXPECT_EQ(x.SetWirelessParam(L"USB001", ssid.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            12);
}

TEST_F(DeviceSettings, ASettingTextHolds4095Bytes) {
  const auto sent = std::make_shared<std::atomic<int>>(0);  // the logger may outlive the test's body
  device_.setLogger([sent](const std::string& line) {
    constexpr std::string_view kSet = "usb: SET 0x62 with ";
    // Adds up the byte counts the device logs for each SET 0x62 request.
    if (line.starts_with(kSet)) *sent += std::stoi(line.substr(kSet.size()));
  });
  ASSERT_TRUE(PlugUsb());
  // Long values make a text of exactly 4,095 bytes; one byte more is refused.
  // Each request is answered before the call returns.
  const std::wstring mode(999, L'm'), auth(999, L'a'), encryption(999, L'e'), format(907, L'f');
  // The values of 999 are each at the most one element can carry, and with a format of 907
  // characters the text comes to exactly 4,095 bytes.
  EXPECT_EQ(x.SetWirelessParam(L"USB001", L"Home", mode.c_str(), auth.c_str(), encryption.c_str(), nullptr, nullptr,
                               nullptr, format.c_str(), nullptr),
            0);
  EXPECT_EQ(*sent, 4095);
  const auto applied = Applied(device_);
  EXPECT_NE(std::find(applied.begin(), applied.end(), "CONFIGMETHOD=MANUAL"), applied.end());
  const std::wstring longer(908, L'f');
  EXPECT_EQ(x.SetWirelessParam(L"USB001", L"Home", mode.c_str(), auth.c_str(), encryption.c_str(), nullptr, nullptr,
                               nullptr, longer.c_str(), nullptr),
            12);
  // The text that is one byte longer is refused before anything is sent, so the total stays at
  // 4,095.
  EXPECT_EQ(*sent, 4095);
}

TEST_F(DeviceSettings, ALongWifiTextGoesInRequestsOfAtMost252Bytes) {
  struct Pieces {
    std::mutex mutex;
    std::vector<int> sizes;
  };
  const auto log = std::make_shared<Pieces>();  // the logger may outlive the test's body
  device_.setLogger([log](const std::string& line) {
    constexpr std::string_view kSet = "usb: SET 0x62 with ";
    if (!line.starts_with(kSet)) return;
    // The mutex guards sizes between the logger's calls and the reads at the end of the test.
    std::lock_guard lock(log->mutex);
    log->sizes.push_back(std::stoi(line.substr(kSet.size())));
  });
  ASSERT_TRUE(PlugUsb());
  // Built as in the wireless text tests, this text is 304 bytes (53 + 42 + 35 + 27 + 84 + 63), so
  // it goes out as 252 bytes and then 52.
  const std::wstring ssid(32, L's'), passphrase(63, L'p');
  EXPECT_EQ(x.SetWirelessParam(L"USB001", ssid.c_str(), L"INFRASTRUCTURE", L"WPA2PSK", L"AES", passphrase.c_str(),
                               nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_TRUE(device_.waitForTexts(1, 5000));
  const auto applied = Applied(device_);
  EXPECT_NE(std::find(applied.begin(), applied.end(), "SSIDSET=" + std::string(32, 's')), applied.end());
  EXPECT_NE(std::find(applied.begin(), applied.end(), "WPAPASS=" + std::string(63, 'p')), applied.end());
  std::lock_guard lock(log->mutex);
  const std::vector<int>& pieces = log->sizes;
  ASSERT_GE(pieces.size(), 2u);
  // Every request except the last is exactly 252 bytes, and the last carries the remaining 1 to
  // 252.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 252) << i;
  EXPECT_GT(pieces.back(), 0);
  EXPECT_LE(pieces.back(), 252);
}

TEST_F(DeviceSettings, UsbWirelessState) {
  ASSERT_TRUE(PlugUsb());
  int state = -1;
  EXPECT_EQ(x.GetWirelessEnable(L"USB001", &state), 0);
  EXPECT_EQ(state, 2);
  // A null state pointer is accepted and still answers 0.
  EXPECT_EQ(x.GetWirelessEnable(L"USB001", nullptr), 0);
  EXPECT_EQ(x.GetWirelessEnable(L"USB009", &state), 60);
  wchar_t mac[32] = {};
  EXPECT_EQ(x.GetWirelessParam(L"USB001", mac, 32), 0);
  // This is the Wi-Fi MAC, which differs from the Ethernet one in its last byte.
  EXPECT_STREQ(mac, L"00-80-92-1A-2B-3D");
  // Zeroing the six bytes at offset 5 of block 86 makes the answer 53.
  device_.editBlock(86, [](devsim::Block& b) { std::memset(b.data() + 5, 0, 6); });
  EXPECT_EQ(x.GetWirelessParam(L"USB001", mac, 32), 53);
  devsim::Faults faults;
  faults.usbSecondFails = true;
  device_.setFaults(faults);
  // When the second USB exchange fails, both reads answer 51.
  EXPECT_EQ(x.GetWirelessEnable(L"USB001", &state), 51);
  EXPECT_EQ(x.GetWirelessParam(L"USB001", nullptr, 0), 51);
}

TEST_F(DeviceSettings, NoUsbInterfaceOfTheMaker) {
  // No device is plugged in, so the wireless calls answer 60.
  EXPECT_EQ(x.SetWirelessEnable(L"USB001", 1), 60);
  EXPECT_EQ(x.GetWirelessParam(L"USB001", nullptr, 0), 60);
  wchar_t text[8] = L"x";
  // Listing without an interface still answers 0 and leaves the caller an empty text.
  EXPECT_EQ(x.GetUSBDeviceInfo(text, 8), 0);
  EXPECT_STREQ(text, L"");
  const std::wstring trace = Trace();
  EXPECT_NE(trace.find(L"Enter: SetWirelessEnable\r\nEnter: SetWirelessEnable\r\nGet USB device failed!\r\n"),
            std::wstring::npos);
}

}  // namespace
