/*
 * Tests the exported GetWifiRouterInfo against interfaces set up through platform::wifi. The list
 * holds "ssid,bssType,auth,cipher;" for each network of the first interface. The connected SSID is
 * written separately and comes from an interface that reports one. The trace lines, the failure
 * cases and the bounded wait for a scan that never ends are tested too, and so are the name tables
 * for authentication and cipher algorithms.
 */
#include "Common/Network/WiFiHandle.h"
#include "ostrel_fixture.h"

#include <platform/clock.h>
#include <platform/loader.h>
#include <platform/wifi.h>

#include <chrono>

namespace {

namespace wifi = platform::wifi;

constexpr GUID kFirst = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
constexpr GUID kSecond = {0x2, 0x2, 0x2, {2, 2, 2, 2, 2, 2, 2, 2}};

// The defaults show up in the list as ",1,7,4".
wifi::Network NetworkNamed(std::string ssid, int bssType = 1, DWORD auth = 7, DWORD cipher = 4, bool security = true) {
  wifi::Network network;
  network.ssid = std::move(ssid);
  network.bssType = bssType;
  network.authAlgorithm = auth;
  network.cipherAlgorithm = cipher;
  network.securityEnabled = security;
  return network;
}

class WifiScan : public ostreltest::OstrelTest {
 protected:
  // Looks the export up in the fixture's loaded library on each call. It answers -1, after a
  // failed expectation, when the export is missing.
  int Call(wchar_t* buffer, int cch, wchar_t* connected) {
    auto get = reinterpret_cast<int (*)(wchar_t*, int, wchar_t*)>(GetProcAddress(library_, "GetWifiRouterInfo"));
    EXPECT_NE(get, nullptr);
    return get ? get(buffer, cch, connected) : -1;
  }
};

TEST_F(WifiScan, NetworksOfTheFirstInterfaceAndTheFirstConnectedSsid) {
  // The first interface reports no connected SSID. The second reports "Office", yet its own
  // network never shows in the list.
  wifi::setInterfaces({{kFirst,
                        L"Wireless LAN adapter",
                        {NetworkNamed("Home"), NetworkNamed("", 1, 1, 0, false),  // a hidden network
                         NetworkNamed(std::string(32, 'S'), 2, 4, 2)},
                        std::nullopt},
                       {kSecond, L"USB Wi-Fi", {NetworkNamed("Never scanned")}, "Office"}});
  wchar_t text[256] = {}, connected[33] = L"untouched";
  // The hidden network keeps its place with an empty SSID, and the 32-character SSID is listed
  // whole.
  const std::wstring expected = L"Home,1,7,4;,1,1,0;" + std::wstring(32, L'S') + L",2,4,2;";
  // The return value is the length of the list text.
  EXPECT_EQ(Call(text, 256, connected), static_cast<int>(expected.size()));
  EXPECT_EQ(std::wstring(text), expected);
  EXPECT_STREQ(connected, L"Office");
  const std::wstring trace = Trace();
  EXPECT_NE(trace.find(L"Enter: GetWifiRouterInfo\r\nEnter: SearchWifiRouterInfo\r\nEnter: PWiFiHandle::LoadWlanApi"),
            std::wstring::npos);
  EXPECT_NE(trace.find(L"Device 1: GUID=[0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9]\n"), std::wstring::npos);
  EXPECT_NE(trace.find(L"I scan the air... working... done.\n"), std::wstring::npos);
  // The trace writes the second network, the hidden open one, with its algorithm names.
  EXPECT_NE(trace.find(L"Network 2: Security=[80211_OPEN NONE NONE ]\n"), std::wstring::npos);
  EXPECT_NE(trace.find(L"Signal > 15: beep good\n"), std::wstring::npos);
}

TEST_F(WifiScan, AnSsidCannotMakeANetworkOfItsOwn) {
  wifi::setInterfaces({{kFirst, L"Wireless", {NetworkNamed("x;Home,1,7,4"), NetworkNamed("a\r\nb\x7f")}, "x;y"}});
  wchar_t text[256] = {}, connected[33] = {};
  Call(text, 256, connected);
  // The ';' and ',' of the first SSID and the CR, LF and 0x7f of the second each become a space,
  // so each SSID stays one item.
  EXPECT_STREQ(text, L"x Home 1 7 4,1,7,4;a  b ,1,7,4;");
  EXPECT_STREQ(connected, L"x;y");  // a single value, not a list
}

TEST_F(WifiScan, WithoutAnAdapterOrLibraryTheListIsEmpty) {
  wchar_t text[16] = L"x", connected[33] = L"untouched";
  // With no interface set in this test, the list is emptied and the connected buffer is not
  // touched.
  EXPECT_EQ(Call(text, 16, connected), 0);
  EXPECT_STREQ(text, L"");
  EXPECT_STREQ(connected, L"untouched");
  // Even with an interface, a system folder that lacks the wireless library gives an empty list.
  platform::setSystemDir(machine_);  // a system folder without the library
  wifi::setInterfaces({{kFirst, L"Wireless", {NetworkNamed("Home")}, "Home"}});
  EXPECT_EQ(Call(text, 16, connected), 0);
  EXPECT_STREQ(connected, L"untouched");
  // Puts the system folder back for the tests that follow.
  platform::setSystemDir({});
}

TEST_F(WifiScan, AScanThatNeverReportsItsEndIsWaitedForABoundedTime) {
  wifi::setInterfaces({{kFirst, L"Wireless", {NetworkNamed("Home")}, std::nullopt, false}});
  platform::clock::setSpeed(20);  // the 10-second bound takes half a second
  const auto start = std::chrono::steady_clock::now();
  wchar_t text[32] = {};
  // A null buffer for the connected SSID is accepted. The 11 is the length of "Home,1,7,4;".
  EXPECT_EQ(Call(text, 32, nullptr), 11);
  platform::clock::setSpeed(1);
  EXPECT_STREQ(text, L"Home,1,7,4;");
  // The wait is bounded by the sped-up clock, far below five real seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(WifiNames, AlgorithmsAndGuids) {
  // Both tables answer "Unknown!" for a value they lack, such as 8 for authentication or 3 for
  // cipher.
  EXPECT_EQ(std::wstring(AuthAlgorithmName(7)), L"RSNA_PSK");
  EXPECT_EQ(std::wstring(AuthAlgorithmName(0x80000000)), L"IHV_START");
  EXPECT_EQ(std::wstring(AuthAlgorithmName(8)), L"Unknown!");
  EXPECT_EQ(std::wstring(CipherAlgorithmName(0x101)), L"WEP");
  EXPECT_EQ(std::wstring(CipherAlgorithmName(3)), L"Unknown!");
}

}  // namespace
