// Stand-in for Windows' Native Wi-Fi library ("WLanApi.dll"): the
// interfaces and networks of the machine's Wi-Fi (platform/wifi.h). A scan
// reports its end to the registered callback from a thread of its own.
#include <platform/clock.h>
#include <platform/wifi.h>
#include <win/wlanapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// C linkage and default visibility, so a lookup by plain name finds each function.
#define WLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace wifi = platform::wifi;

// A scan takes this long before its notification.
constexpr platform::clock::Ms kScanMs = 100;

// The state of one open handle. Scan threads lock `mutex` before calling the callback, so the
// callback runs with it held.
struct Client {
  std::mutex mutex;
  DWORD sources = WLAN_NOTIFICATION_SOURCE_NONE;
  WLAN_NOTIFICATION_CALLBACK callback = nullptr;
  PVOID context = nullptr;
  // Threads started by WlanScan; only WlanCloseHandle joins them.
  std::vector<std::thread> notifiers;
};

// Guards both `clients` and `nextClient`.
std::mutex clientsMutex;
// Keyed by the handle's value. The shared_ptr keeps a client alive for a call in progress or a
// scan thread even after WlanCloseHandle erases its entry.
std::map<std::uintptr_t, std::shared_ptr<Client>> clients;
// Handles are successive numbers counted up from 0x5100.
std::uintptr_t nextClient = 0x5100;

std::shared_ptr<Client> clientOf(HANDLE handle) {
  std::lock_guard lock(clientsMutex);
  const auto found = clients.find(reinterpret_cast<std::uintptr_t>(handle));
  // A null result means the handle is unknown or already closed.
  return found == clients.end() ? nullptr : found->second;
}

std::optional<wifi::Interface> interfaceOf(const GUID* guid) {
  // A null GUID matches no interface; otherwise the current interface list is searched and a copy
  // is returned.
  if (guid == nullptr) return std::nullopt;
  for (const wifi::Interface& i : wifi::interfaces())
    if (i.guid == *guid) return i;
  return std::nullopt;
}

void copyText(WCHAR (&field)[WLAN_MAX_NAME_LENGTH], const std::wstring& text) {
  // Keeps at most WLAN_MAX_NAME_LENGTH - 1 characters so the terminator always fits.
  const std::size_t length = std::min<std::size_t>(text.size(), WLAN_MAX_NAME_LENGTH - 1);
  std::wmemcpy(field, text.data(), length);
  field[length] = L'\0';
}

DOT11_SSID ssidOf(const std::string& text) {
  DOT11_SSID ssid{};
  // Longer text is cut to DOT11_SSID_MAX_LENGTH bytes; the bytes are copied without a terminator,
  // and the length field says how many there are.
  ssid.uSSIDLength = static_cast<ULONG>(std::min<std::size_t>(text.size(), DOT11_SSID_MAX_LENGTH));
  std::memcpy(ssid.ucSSID, text.data(), ssid.uSSIDLength);
  return ssid;
}

// A zeroed list of `count` entries behind a header, as one allocation.
template <class List, class Entry>
List* allocateList(std::size_t count) {
  // These lists end in a one-entry array, so the header already holds one entry: 3 entries take
  // sizeof(List) plus 2 more, and 0 still allocates the header. calloc zeroes every field, and
  // WlanFreeMemory frees the block.
  const std::size_t size = sizeof(List) + (count > 0 ? count - 1 : 0) * sizeof(Entry);
  auto* list = static_cast<List*>(std::calloc(1, size));
  if (list) list->dwNumberOfItems = static_cast<DWORD>(count);
  return list;
}

}  // namespace

WLAN_EXPORT DWORD WlanOpenHandle(DWORD clientVersion, PVOID, DWORD* negotiatedVersion, HANDLE* client) {
  // Any client version of 1 or more is accepted and answered with 2.0.
  if (client == nullptr || negotiatedVersion == nullptr || clientVersion < 1) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(clientsMutex);
  const std::uintptr_t id = nextClient++;
  clients[id] = std::make_shared<Client>();
  *negotiatedVersion = WLAN_API_VERSION_2_0;
  *client = reinterpret_cast<HANDLE>(id);
  return ERROR_SUCCESS;
}

WLAN_EXPORT DWORD WlanCloseHandle(HANDLE handle, PVOID) {
  std::shared_ptr<Client> client;
  {
    std::lock_guard lock(clientsMutex);
    const auto found = clients.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == clients.end()) return ERROR_INVALID_HANDLE;
    client = found->second;
    // Erased first, so no later call can find the handle.
    clients.erase(found);
  }
  std::vector<std::thread> notifiers;
  {
    std::lock_guard lock(client->mutex);
    // A scan that finishes after this point finds no callback and does not notify.
    client->callback = nullptr;  // no notification after the close
    notifiers.swap(client->notifiers);
  }
  // Joined after the lock is released, because each notifier thread locks `client->mutex` before
  // it can end.
  for (std::thread& t : notifiers) t.join();
  return ERROR_SUCCESS;
}

WLAN_EXPORT void WlanFreeMemory(PVOID memory) { std::free(memory); }

WLAN_EXPORT DWORD WlanEnumInterfaces(HANDLE handle, PVOID, PWLAN_INTERFACE_INFO_LIST* list) {
  // Unknown handles report ERROR_INVALID_PARAMETER here, while WlanScan reports
  // ERROR_INVALID_HANDLE.
  if (!clientOf(handle) || list == nullptr) return ERROR_INVALID_PARAMETER;
  const auto all = wifi::interfaces();
  auto* result = allocateList<WLAN_INTERFACE_INFO_LIST, WLAN_INTERFACE_INFO>(all.size());
  if (result == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  for (std::size_t n = 0; n < all.size(); ++n) {
    WLAN_INTERFACE_INFO& info = result->InterfaceInfo[n];
    info.InterfaceGuid = all[n].guid;
    copyText(info.strInterfaceDescription, all[n].description);
    // The state depends only on whether the interface has a connected SSID.
    info.isState = all[n].connectedSsid ? wlan_interface_state_connected : wlan_interface_state_disconnected;
  }
  *list = result;
  return ERROR_SUCCESS;
}

// Bound by the programs that load the library, never called by them.
WLAN_EXPORT DWORD WlanGetNetworkBssList(HANDLE, const GUID*, const DOT11_SSID*, DOT11_BSS_TYPE, BOOL, PVOID, PVOID*) {
  return ERROR_NOT_SUPPORTED;
}
WLAN_EXPORT DWORD WlanDisconnect(HANDLE, const GUID*, PVOID) { return ERROR_NOT_SUPPORTED; }
WLAN_EXPORT DWORD WlanConnect(HANDLE, const GUID*, const void*, PVOID) { return ERROR_NOT_SUPPORTED; }

WLAN_EXPORT DWORD WlanGetAvailableNetworkList(HANDLE handle, const GUID* interfaceGuid, DWORD, PVOID,
                                              PWLAN_AVAILABLE_NETWORK_LIST* list) {
  if (!clientOf(handle) || list == nullptr) return ERROR_INVALID_PARAMETER;
  const auto found = interfaceOf(interfaceGuid);
  if (!found) return ERROR_INVALID_PARAMETER;
  // One list entry per network the interface knows.
  auto* result = allocateList<WLAN_AVAILABLE_NETWORK_LIST, WLAN_AVAILABLE_NETWORK>(found->networks.size());
  if (result == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  for (std::size_t n = 0; n < found->networks.size(); ++n) {
    const wifi::Network& from = found->networks[n];
    WLAN_AVAILABLE_NETWORK& to = result->Network[n];
    copyText(to.strProfileName, from.profileName);
    to.dot11Ssid = ssidOf(from.ssid);
    to.dot11BssType = static_cast<DOT11_BSS_TYPE>(from.bssType);
    // Each network is reported with exactly one BSSID.
    to.uNumberOfBssids = 1;
    to.bNetworkConnectable = from.connectable;
    to.wlanSignalQuality = from.signalQuality;
    to.bSecurityEnabled = from.securityEnabled;
    to.dot11DefaultAuthAlgorithm = from.authAlgorithm;
    to.dot11DefaultCipherAlgorithm = from.cipherAlgorithm;
  }
  *list = result;
  return ERROR_SUCCESS;
}

WLAN_EXPORT DWORD WlanRegisterNotification(HANDLE handle, DWORD sources, BOOL, WLAN_NOTIFICATION_CALLBACK callback,
                                           PVOID context, PVOID, DWORD* previousSources) {
  const auto client = clientOf(handle);
  // A nonzero set of sources needs a callback.
  if (!client || (sources != WLAN_NOTIFICATION_SOURCE_NONE && callback == nullptr)) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(client->mutex);
  if (previousSources != nullptr) *previousSources = client->sources;
  client->sources = sources;
  // WLAN_NOTIFICATION_SOURCE_NONE clears the callback, so scans stop notifying.
  client->callback = sources == WLAN_NOTIFICATION_SOURCE_NONE ? nullptr : callback;
  client->context = context;
  return ERROR_SUCCESS;
}

WLAN_EXPORT DWORD WlanScan(HANDLE handle, const GUID* interfaceGuid, const DOT11_SSID*, const void*, PVOID) {
  const auto client = clientOf(handle);
  if (!client) return ERROR_INVALID_HANDLE;
  const auto found = interfaceOf(interfaceGuid);
  if (!found) return ERROR_INVALID_PARAMETER;
  if (!found->scanCompletes) return ERROR_SUCCESS;  // the notification never comes
  // The GUID is copied so the thread does not depend on `found`.
  const GUID guid = found->guid;
  std::lock_guard lock(client->mutex);
  // The thread holds its own shared_ptr, so the client outlives WlanCloseHandle's erase until the
  // join.
  client->notifiers.emplace_back([client, guid] {
    platform::clock::sleep(kScanMs);
    std::lock_guard lock(client->mutex);
    // Callback and sources are read when the scan ends, so a change made during the wait is what
    // decides.
    if (client->callback == nullptr || !(client->sources & WLAN_NOTIFICATION_SOURCE_ACM)) return;
    // The scan-complete notice carries the interface GUID, no data and a data size of 0.
    WLAN_NOTIFICATION_DATA data{WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete, guid, 0, nullptr};
    client->callback(&data, client->context);
  });
  return ERROR_SUCCESS;
}

WLAN_EXPORT DWORD WlanQueryInterface(HANDLE handle, const GUID* interfaceGuid, WLAN_INTF_OPCODE opcode, PVOID,
                                     DWORD* dataSize, PVOID* data, WLAN_OPCODE_VALUE_TYPE* valueType) {
  if (!clientOf(handle) || dataSize == nullptr || data == nullptr) return ERROR_INVALID_PARAMETER;
  // Only the current-connection query is answered.
  if (opcode != wlan_intf_opcode_current_connection) return ERROR_NOT_SUPPORTED;
  const auto found = interfaceOf(interfaceGuid);
  if (!found) return ERROR_INVALID_PARAMETER;
  // A disconnected interface has no attributes and returns ERROR_INVALID_STATE.
  if (!found->connectedSsid) return ERROR_INVALID_STATE;
  auto* attributes = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(std::calloc(1, sizeof(WLAN_CONNECTION_ATTRIBUTES)));
  if (attributes == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  attributes->isState = wlan_interface_state_connected;
  WLAN_ASSOCIATION_ATTRIBUTES& association = attributes->wlanAssociationAttributes;
  association.dot11Ssid = ssidOf(*found->connectedSsid);
  association.dot11BssType = dot11_BSS_type_infrastructure;
  // If several networks share the connected SSID, the last one's profile, quality and security
  // win; if none matches, those fields stay zero from calloc.
  for (const wifi::Network& n : found->networks) {
    if (n.ssid != *found->connectedSsid) continue;
    copyText(attributes->strProfileName, n.profileName);
    association.wlanSignalQuality = n.signalQuality;
    attributes->wlanSecurityAttributes = {n.securityEnabled, FALSE, n.authAlgorithm, n.cipherAlgorithm};
  }
  *dataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
  *data = attributes;
  if (valueType != nullptr) *valueType = wlan_opcode_value_type_query_only;
  return ERROR_SUCCESS;
}
