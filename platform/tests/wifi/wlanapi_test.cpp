/*
 * Checks that the exports of the loaded WLanApi.dll report the Wi-Fi state stored through
 * platform::wifi. Before each test the NativeWifi fixture stores two interfaces. The first holds
 * two networks and is connected to "Home". The second holds no networks and no connection. Each
 * test resolves exports by name through Api, opens a client handle, and checks what enumeration,
 * network lists, connection queries and scan notifications return for those interfaces. The last
 * test writes a damaged store file straight into the machine folder and reads it back through
 * wifi::interfaces.
 */
#include "../files/scoped_machine.h"

#include <platform/wifi.h>
#include <win/kernel.h>
#include <win/loader.h>
#include <win/wlanapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace wifi = platform::wifi;

// The same GUIDs are used to store the interfaces and to name them in the WLAN calls, so the two
// sides are linked only by these values.
constexpr GUID kFirst = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kSecond = {0x99, 0xAA, 0xBB, {9, 9, 9, 9, 9, 9, 9, 9}};

// Loads the library when constructed and frees it when destroyed. get casts whatever
// GetProcAddress returns, so an absent export comes back as a null function pointer.
struct Api {
  HMODULE module = LoadLibraryW(L"WLanApi.dll");
  template <class F>
  F get(const char* name) const {
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }
  ~Api() {
    if (module) FreeLibrary(module);
  }
};

// By default a network has bssType 1 and security enabled. Tests override these only for the odd
// network.
wifi::Network NetworkNamed(std::string ssid, int bssType = 1, bool securityEnabled = true) {
  wifi::Network network;
  network.ssid = std::move(ssid);
  network.bssType = bssType;
  network.securityEnabled = securityEnabled;
  return network;
}

class NativeWifi : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    wifi::setInterfaces({{kFirst,
                          L"Wireless LAN adapter",
                          {NetworkNamed("Home"), NetworkNamed(std::string(32, 'L'), 2, false)},
                          "Home"},
                         {kSecond, L"USB Wi-Fi", {}, std::nullopt, false}});
  }
};

TEST_F(NativeWifi, TheInterfacesAndNetworksATestDescribes) {
  const auto stored = wifi::interfaces();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].networks[1].ssid, std::string(32, 'L'));
  EXPECT_EQ(stored[1].connectedSsid, std::nullopt);

  Api api;
  ASSERT_NE(api.module, nullptr);
  HANDLE client = nullptr;
  DWORD version = 0;
  // Asks for client version 2. The negotiated version is written to version and the handle to
  // client.
  ASSERT_EQ(api.get<WlanOpenHandleFunction>("WlanOpenHandle")(2, nullptr, &version, &client), ERROR_SUCCESS);
  PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
  ASSERT_EQ(api.get<WlanEnumInterfacesFunction>("WlanEnumInterfaces")(client, nullptr, &interfaces), ERROR_SUCCESS);
  ASSERT_EQ(interfaces->dwNumberOfItems, 2u);
  EXPECT_EQ(interfaces->InterfaceInfo[0].InterfaceGuid, kFirst);
  // The interface counts as connected because its stored connected SSID is "Home".
  EXPECT_EQ(interfaces->InterfaceInfo[0].isState, wlan_interface_state_connected);
  EXPECT_EQ(std::wstring(interfaces->InterfaceInfo[1].strInterfaceDescription), L"USB Wi-Fi");
  PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
  ASSERT_EQ(api.get<WlanGetAvailableNetworkListFunction>("WlanGetAvailableNetworkList")(client, &kFirst, 3, nullptr,
                                                                                        &networks),
            ERROR_SUCCESS);
  ASSERT_EQ(networks->dwNumberOfItems, 2u);
  EXPECT_EQ(networks->Network[1].dot11Ssid.uSSIDLength, 32u);
  EXPECT_EQ(networks->Network[1].dot11BssType, dot11_BSS_type_independent);
  EXPECT_FALSE(networks->Network[1].bSecurityEnabled);
  PVOID data = nullptr;
  DWORD size = 0;
  auto query = api.get<WlanQueryInterfaceFunction>("WlanQueryInterface");
  // The API allocates the attributes block and returns it in data, with its size in size. It is
  // released below with WlanFreeMemory.
  ASSERT_EQ(query(client, &kFirst, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr), ERROR_SUCCESS);
  const auto* connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
  // The SSID bytes carry no terminator, so the string is bounded by uSSIDLength.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(connection->wlanAssociationAttributes.dot11Ssid.ucSSID),
                        connection->wlanAssociationAttributes.dot11Ssid.uSSIDLength),
            "Home");
  // The second interface has no connected SSID, so the query is refused. data still points at the
  // first interface's block freed below.
  EXPECT_EQ(query(client, &kSecond, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
            ERROR_INVALID_STATE);
  auto freeMemory = api.get<WlanFreeMemoryFunction>("WlanFreeMemory");
  freeMemory(const_cast<WLAN_CONNECTION_ATTRIBUTES*>(connection));
  freeMemory(networks);
  freeMemory(interfaces);
  EXPECT_EQ(api.get<WlanCloseHandleFunction>("WlanCloseHandle")(client, nullptr), ERROR_SUCCESS);
  // These exports are only checked for presence, not called, so a generic function-pointer type is
  // enough.
  for (const char* unused : {"WlanGetNetworkBssList", "WlanDisconnect", "WlanConnect"})
    EXPECT_NE(api.get<void (*)()>(unused), nullptr) << unused;
}

// The callback writes this on another thread, hence the atomics. caller is set before registration
// and only read afterwards.
struct Seen {
  std::atomic<int> code{0};
  std::atomic<bool> otherThread{false};
  std::thread::id caller;
};

void Notified(PWLAN_NOTIFICATION_DATA data, PVOID context) {
  auto* seen = static_cast<Seen*>(context);
  // otherThread is stored before code. Once the polling loop sees a nonzero code, the thread flag
  // is already visible.
  seen->otherThread = std::this_thread::get_id() != seen->caller;
  seen->code = static_cast<int>(data->NotificationCode);
}

TEST_F(NativeWifi, AScanEndsWithANotificationFromAThreadOfItsOwn) {
  Api api;
  HANDLE client = nullptr;
  DWORD version = 0;
  ASSERT_EQ(api.get<WlanOpenHandleFunction>("WlanOpenHandle")(2, nullptr, &version, &client), ERROR_SUCCESS);
  Seen seen;
  seen.caller = std::this_thread::get_id();
  auto registerNotification = api.get<WlanRegisterNotificationFunction>("WlanRegisterNotification");
  ASSERT_EQ(registerNotification(client, WLAN_NOTIFICATION_SOURCE_ALL, TRUE, Notified, &seen, nullptr, nullptr),
            ERROR_SUCCESS);
  auto scan = api.get<WlanScanFunction>("WlanScan");
  ASSERT_EQ(scan(client, &kFirst, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Polls every 2 ms for up to 10 s. On timeout code stays 0 and the next expectation fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.code == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(seen.code, wlan_notification_acm_scan_complete);
  EXPECT_TRUE(seen.otherThread);
  // The second interface's scans never report their end.
  seen.code = 0;
  ASSERT_EQ(scan(client, &kSecond, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The handle is closed right after the second scan, and no notification has arrived by then.
  EXPECT_EQ(api.get<WlanCloseHandleFunction>("WlanCloseHandle")(client, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(seen.code, 0);
  // After close the same handle value is rejected.
  EXPECT_EQ(scan(client, &kFirst, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
}

// A damaged store answers what it can read: its digits once made a std::stoi
// throw out of the Wi-Fi API's exports.
TEST_F(NativeWifi, ADamagedStoreIsReadWithoutThrowing) {
  // Replaces the store with a header and two malformed records whose fields are not valid numbers.
  std::ofstream(machine() / "wifi" / "interfaces", std::ios::trunc)
      << "ORVAN-WIFI 1\nI xzz xq! 1 xzz 1\nN xzz 1 2 3 4 5 xzz 1\n";
  const auto stored = wifi::interfaces();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].networks.size(), 1u);
  // The unreadable record still yields one network, whose SSID is a single NUL byte.
  EXPECT_EQ(stored[0].networks[0].ssid, std::string(1, '\0'));
}

}  // namespace
