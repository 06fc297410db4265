/*
 * Searches Wi-Fi networks through the Native Wi-Fi library, which LoadWlanApi loads by name and
 * binds function by function into a WlanApi that the later steps share. SearchWifiRouterInfo sets
 * the order: load, find the first interface, scan it and read its available networks, collect the
 * SSIDs of the connected interfaces, then free the library. Each step opens and closes its own
 * client handle. The end of a scan is reported on the library's notification thread through the
 * atomic ScanComplete flag, which SearchNetworks polls; RunningOnWindowsXP, set just before, lets
 * a disconnection end that wait as well.
 */
#include "Common/Network/WiFiHandle.h"

#include "Common/CommonFunc.h"
#include "Common/Guard.h"

#include <win/kernel.h>
#include <win/version.h>

#include <atomic>
#include <cwchar>

namespace {

// With kScanWaitLimitMs of 10000, the scan wait sleeps at most 100 times at this step.
constexpr DWORD kScanPollMs = 100;
constexpr int kSsidMaxChars = 32;

// Written by the notification callback on the library's thread and read by the polling loop in
// SearchNetworks, so it is atomic; SearchNetworks clears it before each scan.
std::atomic<bool> ScanComplete{false};
std::atomic<bool> RunningOnWindowsXP{false};

// Fills `function` with the export of that name cast to its pointer type; false when the export is
// absent, leaving `function` null.
template <class F>
bool BindFunction(HMODULE module, const char* name, F& function) {
  function = reinterpret_cast<F>(GetProcAddress(module, name));
  return function != nullptr;
}

CString SsidText(const DOT11_SSID& ssid) {
  // uSSIDLength comes from the library and is clamped to the array's size, so at most
  // DOT11_SSID_MAX_LENGTH bytes are read even when the length field is larger.
  const ULONG length = ssid.uSSIDLength < DOT11_SSID_MAX_LENGTH ? ssid.uSSIDLength : DOT11_SSID_MAX_LENGTH;
  return FromAnsi(std::string_view(reinterpret_cast<const char*>(ssid.ucSSID), length));
}

// Only feeds the trace in OpenWlanHandle; codes without a case get the default text.
const wchar_t* OpenFailureExplanation(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
      return L"Failed to allocate memory to create the client context.";
    case ERROR_INVALID_PARAMETER:
      return L"One or more parameters are wrong (try to open a ticket giving as much information as possible";
    case ERROR_SERVICE_NOT_ACTIVE:
      return L"Do you have at least one wireless adapter installed and running? The service is not available...";
    case 1220:
      return L"Too many handles have been issued by the server.";
    default:
      return L"Error not handled jet (try to open a ticket)";
  }
}

bool OpenWlanHandle(const WlanApi& api, HANDLE& client) {
  DWORD negotiated = 0;
  // Asks for client version 2.0; the negotiated version is not used further. On success `client`
  // must later be closed with api.CloseHandle by the caller.
  const DWORD result = api.OpenHandle(WLAN_API_VERSION_2_0, nullptr, &negotiated, &client);
  if (result == ERROR_SUCCESS) {
    WriteTrace(L"OpenHandle OK\n");
    return true;
  }
  // The explanation goes to the trace with the error: the library has no console.
  WriteTrace(L"OpenHandle FAIL! (%d) %s\n", static_cast<int>(result), OpenFailureExplanation(result));
  return false;
}

void DetectWindowsXP() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // Windows XP is major 5, minor 1; a failed GetVersionExW counts as not XP.
  const bool xp = GetVersionExW(&version) && version.dwMajorVersion == 5 && version.dwMinorVersion == 1;
  RunningOnWindowsXP = xp;
  WriteTrace(xp ? L"We are on XP\n" : L"We are on a Windows different from XP\n");
}

void OnWlanNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
  // Drops notifications without data, without the registered interface GUID as context, or for any
  // other interface than that GUID.
  if (data == nullptr || context == nullptr || !(data->InterfaceGuid == *static_cast<const GUID*>(context))) return;
  switch (data->NotificationCode) {
    case wlan_notification_acm_scan_complete:
    case wlan_notification_acm_scan_fail:  // a failed scan ends the wait as well
      ScanComplete = true;
      break;
    case wlan_notification_acm_connection_start:
      WriteTrace(L"<connecting...>");
      break;
    case wlan_notification_acm_connection_complete:
      WriteTrace(L"<connection done :) >");
      break;
    case wlan_notification_acm_connection_attempt_fail:
      WriteTrace(L"<connection FAIL>");
      break;
    case wlan_notification_acm_disconnecting:
      WriteTrace(L"<disconnecting...>");
      break;
    case wlan_notification_acm_disconnected:
      WriteTrace(L"<disconnection done>");
      // Only on XP does a disconnection also end the scan wait in SearchNetworks; elsewhere it is
      // merely traced.
      if (RunningOnWindowsXP) ScanComplete = true;
      break;
    default:
      break;
  }
}

// Called on the Wi-Fi API's own thread.
void WlanNotificationCallback(PWLAN_NOTIFICATION_DATA data, PVOID context) {
  // Runs the handler through Guarded, named for the trace, with an empty noexcept fallback.
  Guarded(
      L"WlanNotificationCallback", [&] { OnWlanNotification(data, context); }, []() noexcept {});
}

const wchar_t* NetworkListError(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
      return L"invalid handle.";
    case ERROR_NOT_ENOUGH_MEMORY:
      return L"failed to allocate memory for the query results.";
    case ERROR_INVALID_PARAMETER:
      return L"wrong parameters.";
    case ERROR_NDIS_DOT11_POWER_STATE_INVALID:
      return L"the radio for the interface is turned off! GREAT!";
    default:
      // Null for any other code, so SearchNetworks then traces the number itself.
      return nullptr;
  }
}

// One "SSID,bss,auth,cipher;" entry per network, the SSID passed through ListValue: a network
// "Home" with BSS type 1, auth 7 and cipher 4 gives "Home,1,7,4;". An empty vector gives an empty
// text.
CString ListText(const std::vector<tagWifiInfo>& networks) {
  CString text;
  for (const tagWifiInfo& n : networks)
    text.AppendFormat(L"%s,%d,%d,%d;", ListValue(n.strSSID).GetString(), n.nBssType,
                      static_cast<int>(n.dwAuthAlgorithm), static_cast<int>(n.dwCipherAlgorithm));
  return text;
}

}  // namespace

// Maps the numeric authentication algorithm to a short name; any value not listed, including those
// between IHV_START and IHV_END, gives "Unknown!".
CString AuthAlgorithmName(DWORD algorithm) {
  switch (algorithm) {
    case 1:
      return L"80211_OPEN";
    case 2:
      return L"80211_SHARED_KEY";
    case 3:
      return L"WPA";
    case 4:
      return L"WPA_PSK";
    case 5:
      return L"WPA_NONE";
    case 6:
      return L"RSNA";
    case 7:
      return L"RSNA_PSK";
    case 0x80000000:
      return L"IHV_START";
    case 0xFFFFFFFF:
      return L"IHV_END";
    default:
      return L"Unknown!";
  }
}

// Same mapping for cipher algorithms; values without a case give "Unknown!".
CString CipherAlgorithmName(DWORD algorithm) {
  switch (algorithm) {
    case 0:
      return L"NONE";
    case 1:
      return L"WEP40";
    case 2:
      return L"TKIP";
    case 4:
      return L"CCMP";
    case 5:
      return L"WEP104";
    case 0x100:
      return L"WPA/RSN_USE_GROUP";
    case 0x101:
      return L"WEP";
    case 0x80000000:
      return L"IHV_START";
    case 0xFFFFFFFF:
      return L"IHV_END";
    default:
      return L"Unknown!";
  }
}

CString GuidToText(const GUID& guid) {
  CString text;
  // Data1 as 8 hex digits, Data2 and Data3 as 4, then the eight Data4 bytes as 2 digits each with
  // a hyphen after the second, all upper-case.
  text.Format(L"%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", guid.Data1, guid.Data2, guid.Data3, guid.Data4[0],
              guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

int PWiFiHandle::LoadWlanApi(WlanApi& api) {
  TraceScope scope(L"PWiFiHandle::LoadWlanApi");
  // Resetting first means every pointer is null unless the whole load succeeds.
  api = {};
  api.module = LoadLibraryW(L"WLanApi.dll");
  if (api.module == nullptr) return 0;
  // The && chain stops at the first export that is missing, leaving the later pointers null.
  const bool bound = BindFunction(api.module, "WlanOpenHandle", api.OpenHandle) &&
                     BindFunction(api.module, "WlanCloseHandle", api.CloseHandle) &&
                     BindFunction(api.module, "WlanFreeMemory", api.FreeMemory) &&
                     BindFunction(api.module, "WlanEnumInterfaces", api.EnumInterfaces) &&
                     BindFunction(api.module, "WlanGetNetworkBssList", api.GetNetworkBssList) &&
                     BindFunction(api.module, "WlanDisconnect", api.Disconnect) &&
                     BindFunction(api.module, "WlanConnect", api.Connect) &&
                     BindFunction(api.module, "WlanGetAvailableNetworkList", api.GetAvailableNetworkList) &&
                     BindFunction(api.module, "WlanScan", api.Scan) &&
                     BindFunction(api.module, "WlanRegisterNotification", api.RegisterNotification) &&
                     BindFunction(api.module, "WlanQueryInterface", api.QueryInterface);
  // A partial binding is not kept: the library is freed and `api` reset so the caller sees 0 and
  // no module to free.
  if (!bound) {
    FreeLibrary(api.module);
    api = {};
    return 0;
  }
  return 1;
}

bool PWiFiHandle::FindFirstWlanInterface(const WlanApi& api, GUID& interfaceGuid) {
  WriteTrace(L"Looking for the interface ");
  WriteTrace(L"number %d...\n", 1);
  HANDLE client = nullptr;
  // Uses a client handle of its own, closed on every path after it opens.
  if (!OpenWlanHandle(api, client)) return false;
  PWLAN_INTERFACE_INFO_LIST list = nullptr;
  if (api.EnumInterfaces(client, nullptr, &list) != ERROR_SUCCESS) {
    WriteTrace(L"Enum FAIL !\n");
    api.CloseHandle(client, nullptr);
    return false;
  }
  WriteTrace(L"Enum OK\n");
  WriteTrace(L"Found %d wireless device(s).\n", static_cast<int>(list->dwNumberOfItems));
  WriteTrace(L"Looking for your's...\n");
  // Only the first interface is taken; with none, `interfaceGuid` is left unchanged and the result
  // is false.
  const bool found = list->dwNumberOfItems > 0;
  if (found) {
    const WLAN_INTERFACE_INFO& first = list->InterfaceInfo[0];
    WriteTrace(L"Found!\n");
    WriteTrace(L"Device %d: Name=[%s]\n", 1, first.strInterfaceDescription);
    WriteTrace(L"Device %d: GUID=[%s]\n", 1, GuidToText(first.InterfaceGuid));
    interfaceGuid = first.InterfaceGuid;
  } else {
    WriteTrace(L"NOT FOUND! I'm sorry... Try to list them.\n");
  }
  // The list is freed and the handle closed after the GUID has been copied out.
  api.FreeMemory(list);
  api.CloseHandle(client, nullptr);
  return found;
}

// Appends to `networks` without clearing it; on a failed open or registration nothing is appended
// and no scan is made.
void PWiFiHandle::SearchNetworks(const WlanApi& api, std::vector<tagWifiInfo>& networks, const GUID& interfaceGuid) {
  WriteTrace(L"SearchNetworks");
  WriteTrace(L" with %d seconds of DhcpTimeout\n", 8);
  HANDLE client = nullptr;
  if (!OpenWlanHandle(api, client)) return;
  // Sets RunningOnWindowsXP before any notification can arrive, since the callback reads it.
  DetectWindowsXP();
  // A local copy whose address is both the registration context (which the callback compares
  // against) and the interface argument to Scan and GetAvailableNetworkList.
  GUID context = interfaceGuid;
  if (api.RegisterNotification(client, WLAN_NOTIFICATION_SOURCE_ALL, TRUE, WlanNotificationCallback, &context, nullptr,
                               nullptr) != ERROR_SUCCESS) {
    WriteTrace(L"RegisterNotification FAIL! \n");
    api.CloseHandle(client, nullptr);
    return;
  }
  WriteTrace(L"RegisterNotification OK\n");
  WriteTrace(L"I scan the air...");
  // Cleared before Scan so that only a completion or failure notification from this point on ends
  // the wait.
  ScanComplete = false;
  if (api.Scan(client, &context, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    WriteTrace(L"Scan FAIL!\n");
  } else {
    WriteTrace(L" working...");
    // A scan whose notification never comes is not waited for without end.
    for (DWORD waited = 0; !ScanComplete && waited < kScanWaitLimitMs; waited += kScanPollMs) Sleep(kScanPollMs);
    WriteTrace(L" done.\n");
  }
  PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
  // The flags add ad hoc profiles and manually saved hidden profiles to the networks the scan
  // found.
  const DWORD result = api.GetAvailableNetworkList(
      client, &context,
      WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES | WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES,
      nullptr, &list);
  if (result != ERROR_SUCCESS) {
    WriteTrace(L"GetNetworkList FAIL: ");
    if (const wchar_t* why = NetworkListError(result))
      WriteTrace(L"%s", why);
    else
      WriteTrace(L"sorry: I don't know... (%d)", static_cast<int>(result));
    WriteTrace(L"\n");
  } else {
    WriteTrace(L"GetNetworkList OK\n");
    WriteTrace(L"Found %d network(s):\n", static_cast<int>(list->dwNumberOfItems));
    for (DWORD n = 0; n < list->dwNumberOfItems; ++n) {
      const WLAN_AVAILABLE_NETWORK& entry = list->Network[n];
      tagWifiInfo info;
      info.strSSID = SsidText(entry.dot11Ssid);
      info.nBssType = entry.dot11BssType;
      info.dwAuthAlgorithm = entry.dot11DefaultAuthAlgorithm;
      info.strAuthName = AuthAlgorithmName(entry.dot11DefaultAuthAlgorithm);
      info.dwCipherAlgorithm = entry.dot11DefaultCipherAlgorithm;
      info.strCipherName = CipherAlgorithmName(entry.dot11DefaultCipherAlgorithm);
      // The BOOL flags are stored as 0 or 1.
      info.nConnectable = entry.bNetworkConnectable ? 1 : 0;
      info.nSignalQuality = static_cast<int>(entry.wlanSignalQuality);
      info.strProfileName = entry.strProfileName;
      info.nSecurityEnabled = entry.bSecurityEnabled ? 1 : 0;
      // Copied in before its trace lines, so the vector has the network whatever the trace does.
      networks.push_back(info);
      const int number = static_cast<int>(n) + 1;
      WriteTrace(L"Network %d: SID=[%s]\n", number, info.strSSID);
      WriteTrace(L"Network %d: Security=[", number);
      WriteTrace(L"%s ", info.strAuthName);
      WriteTrace(L"%s ", info.strCipherName);
      if (!info.nSecurityEnabled) WriteTrace(L"%s ", L"NONE");
      WriteTrace(L"]\n");
      WriteTrace(L"Network %d: Connectable=[%s]\n", number, info.nConnectable ? L"yes" : L"no");
      WriteTrace(L"Network %d: Signal quality=[%d]\n", number, info.nSignalQuality);
      WriteTrace(L"Network %d: Profile=[%s]\n", number, info.strProfileName);
      // Only connectable open networks get the signal verdict; a quality up to 15 counts as bad,
      // 16 and above as good.
      if (info.nConnectable && !info.nSecurityEnabled)
        WriteTrace(info.nSignalQuality < 16 ? L"Signal < 15: beep bad\n" : L"Signal > 15: beep good\n");
    }
    api.FreeMemory(list);
  }
  // Notifications are switched off (source NONE) on every path that registered, before the handle
  // is closed and `context` goes out of scope, since the callback reads it.
  const bool unregistered = api.RegisterNotification(client, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr,
                                                     nullptr, nullptr) == ERROR_SUCCESS;
  WriteTrace(unregistered ? L"UnRegisterNotification OK\n" : L"UnRegisterNotification FAIL! \n");
  api.CloseHandle(client, nullptr);
}

// Appends one SSID per interface in the connected state; an interface whose query fails is skipped
// and the others are still read.
void PWiFiHandle::CollectConnectedSsids(const WlanApi& api, std::vector<CString>& ssids) {
  HANDLE client = nullptr;
  if (!OpenWlanHandle(api, client)) return;
  PWLAN_INTERFACE_INFO_LIST list = nullptr;
  if (const DWORD result = api.EnumInterfaces(client, nullptr, &list); result != ERROR_SUCCESS) {
    WriteTrace(L"WlanEnumInterfaces failed with error: %u\r\n", result);
    api.CloseHandle(client, nullptr);
    return;
  }
  for (DWORD n = 0; n < list->dwNumberOfItems; ++n) {
    const WLAN_INTERFACE_INFO& info = list->InterfaceInfo[n];
    WriteTrace(L"Interface %u: GUID %s, \"%s\", state %d\r\n", n, GuidToText(info.InterfaceGuid),
               info.strInterfaceDescription, static_cast<int>(info.isState));
    if (info.isState != wlan_interface_state_connected) continue;
    DWORD size = 0;
    PVOID data = nullptr;
    WLAN_OPCODE_VALUE_TYPE type = wlan_opcode_value_type_query_only;
    // The current connection comes back in memory the library allocates, freed after its SSID is
    // copied.
    if (const DWORD result = api.QueryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection,
                                                nullptr, &size, &data, &type);
        result != ERROR_SUCCESS) {
      WriteTrace(L"WlanQueryInterface failed with error: %u\r\n", result);
      continue;
    }
    const auto* connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
    const WLAN_ASSOCIATION_ATTRIBUTES& association = connection->wlanAssociationAttributes;
    const CString ssid = SsidText(association.dot11Ssid);
    ssids.push_back(ssid);
    WriteTrace(L"  Connected: profile \"%s\", SSID \"%s\", BSS type %d, signal %u, security %d, %s/%s\r\n",
               connection->strProfileName, ssid, static_cast<int>(association.dot11BssType),
               association.wlanSignalQuality, connection->wlanSecurityAttributes.bSecurityEnabled,
               AuthAlgorithmName(connection->wlanSecurityAttributes.dot11AuthAlgorithm),
               CipherAlgorithmName(connection->wlanSecurityAttributes.dot11CipherAlgorithm));
    api.FreeMemory(data);
  }
  api.FreeMemory(list);
  api.CloseHandle(client, nullptr);
}

int SearchWifiRouterInfo(wchar_t* currentSsid, CString& text) {
  WriteTrace(L"Enter: %s\r\n", L"SearchWifiRouterInfo");
  std::vector<tagWifiInfo> networks;
  std::vector<CString> ssids;
  WlanApi api;
  if (PWiFiHandle::LoadWlanApi(api)) {
    GUID interfaceGuid{};
    if (PWiFiHandle::FindFirstWlanInterface(api, interfaceGuid))
      PWiFiHandle::SearchNetworks(api, networks, interfaceGuid);
    // Runs even when no first interface was found, using its own handle.
    PWiFiHandle::CollectConnectedSsids(api, ssids);
    // Frees the library only after the steps that use its functions are done; when the load failed
    // there is no module to free.
    FreeLibrary(api.module);
  }
  if (currentSsid != nullptr && !ssids.empty()) {
    const CString first = ssids.front().Left(kSsidMaxChars);
    // Copies at most 32 characters and the terminator, so `currentSsid` needs room for 33; it is
    // left untouched when no interface was connected.
    std::wmemcpy(currentSsid, first, static_cast<std::size_t>(first.GetLength()) + 1);
  }
  // Built even when the library could not be loaded, then an empty text.
  text = ListText(networks);
  WriteTrace(L"Exit : %s\r\n", L"SearchWifiRouterInfo");
  return 0;
}
