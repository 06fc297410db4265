// The Wi-Fi networks the PC itself sees, through the Native Wi-Fi library
// loaded by name for each search: the first wireless interface scans, the
// available networks are read, and the SSIDs of the connected interfaces are
// collected.
#pragma once

#include <win/cstring.h>
#include <win/loader.h>
#include <win/wlanapi.h>

#include <vector>

struct tagWifiInfo {
  CString strSSID;
  int nBssType = 0;
  CString strAuthName;
  DWORD dwAuthAlgorithm = 0;
  CString strCipherName;
  DWORD dwCipherAlgorithm = 0;
  int nConnectable = 0;
  int nSignalQuality = 0;
  CString strProfileName;
  int nSecurityEnabled = 0;
};

// The library and its eleven functions, bound by name.
struct WlanApi {
  HMODULE module = nullptr;
  WlanOpenHandleFunction OpenHandle = nullptr;
  WlanCloseHandleFunction CloseHandle = nullptr;
  WlanFreeMemoryFunction FreeMemory = nullptr;
  WlanEnumInterfacesFunction EnumInterfaces = nullptr;
  WlanGetNetworkBssListFunction GetNetworkBssList = nullptr;
  WlanDisconnectFunction Disconnect = nullptr;
  WlanConnectFunction Connect = nullptr;
  WlanGetAvailableNetworkListFunction GetAvailableNetworkList = nullptr;
  WlanScanFunction Scan = nullptr;
  WlanRegisterNotificationFunction RegisterNotification = nullptr;
  WlanQueryInterfaceFunction QueryInterface = nullptr;
};

// A scan that sends no notification is waited for this long at most.
constexpr DWORD kScanWaitLimitMs = 10000;

CString AuthAlgorithmName(DWORD algorithm);
CString CipherAlgorithmName(DWORD algorithm);
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case, without braces.
CString GuidToText(const GUID& guid);

class PWiFiHandle {
 public:
  // 1 when the library and all eleven functions were found; the library is
  // freed again when one is missing.
  static int LoadWlanApi(WlanApi& api);
  static bool FindFirstWlanInterface(const WlanApi& api, GUID& interfaceGuid);
  static void SearchNetworks(const WlanApi& api, std::vector<tagWifiInfo>& networks, const GUID& interfaceGuid);
  static void CollectConnectedSsids(const WlanApi& api, std::vector<CString>& ssids);
};

// The whole search: the networks as "SSID,bss,auth,cipher;" per network, and
// the first connected SSID (at most 32 characters) into `currentSsid` when
// one is given. Returns 0.
int SearchWifiRouterInfo(wchar_t* currentSsid, CString& text);
