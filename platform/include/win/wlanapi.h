// The Native Wi-Fi API ("WLanApi.dll"): its records and the types of the
// functions that programs bind by name (LoadLibraryW, GetProcAddress). The
// layer's stand-in library serves the interfaces and networks that a test
// describes (platform/wifi.h). Lists and query results are allocated by the
// library and freed with WlanFreeMemory.
#pragma once

#include <win/base.h>
#include <win/guid.h>

// A count of WCHARs, not bytes: each name array is 256 WCHARs (512 bytes), and a name fills it
// only up to its terminating null.
constexpr DWORD WLAN_MAX_NAME_LENGTH = 256;
// ucSSID has room for 32 bytes, the largest SSID that 802.11 allows.
constexpr DWORD DOT11_SSID_MAX_LENGTH = 32;
// Passed as clientVersion to WlanOpenHandleFunction; *negotiatedVersion receives the version the
// library agrees to use.
constexpr DWORD WLAN_API_VERSION_2_0 = 2;

// The sources are bits OR'd into the `sources` of WlanRegisterNotificationFunction: ALL (0xFFFF)
// includes ACM's 0x08, and NONE (0) asks for no source at all.
constexpr DWORD WLAN_NOTIFICATION_SOURCE_NONE = 0;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ACM = 0x08;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ALL = 0xFFFF;

// Bits for the `flags` of WlanGetAvailableNetworkListFunction: 0x1 | 0x2 = 0x3 asks for both kinds
// of profile.
constexpr DWORD WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES = 0x1;
constexpr DWORD WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES = 0x2;

constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_REQUEST_REFUSED = 4320;
constexpr DWORD ERROR_INVALID_STATE = 5023;
// Its high bit is set, so it fits in an unsigned DWORD return value but not in an int.
constexpr DWORD ERROR_NDIS_DOT11_POWER_STATE_INVALID = 0x80342002;

// Only three states are named here, and their values are not consecutive (0, 1, 4), so a switch on
// isState needs a default case.
enum WLAN_INTERFACE_STATE : int {
  wlan_interface_state_not_ready = 0,
  wlan_interface_state_connected = 1,
  wlan_interface_state_disconnected = 4,
};

// The codes of WLAN_NOTIFICATION_SOURCE_ACM.
enum WLAN_NOTIFICATION_ACM : int {
  wlan_notification_acm_scan_complete = 7,
  wlan_notification_acm_scan_fail = 8,
  wlan_notification_acm_connection_start = 9,
  wlan_notification_acm_connection_complete = 10,
  wlan_notification_acm_connection_attempt_fail = 11,
  wlan_notification_acm_disconnecting = 20,
  wlan_notification_acm_disconnected = 21,
};

// With this opcode, WlanQueryInterfaceFunction sets *data to a WLAN_CONNECTION_ATTRIBUTES and
// *dataSize to its size.
enum WLAN_INTF_OPCODE : int { wlan_intf_opcode_current_connection = 7 };
enum WLAN_OPCODE_VALUE_TYPE : int { wlan_opcode_value_type_query_only = 0 };

// dot11_BSS_type_any (3) matches both infrastructure (1) and independent (2) networks.
enum DOT11_BSS_TYPE : int { dot11_BSS_type_infrastructure = 1, dot11_BSS_type_independent = 2, dot11_BSS_type_any = 3 };
using DOT11_AUTH_ALGORITHM = DWORD;
using DOT11_CIPHER_ALGORITHM = DWORD;
using DOT11_PHY_TYPE = DWORD;
using WLAN_SIGNAL_QUALITY = ULONG;
using WLAN_REASON_CODE = DWORD;

// The SSID is raw bytes with no terminating null: only the first uSSIDLength bytes (0 to 32)
// count, so "home" has a length of 4 and ucSSID[4..31] are ignored.
struct DOT11_SSID {
  ULONG uSSIDLength;
  BYTE ucSSID[DOT11_SSID_MAX_LENGTH];
};

struct WLAN_INTERFACE_INFO {
  GUID InterfaceGuid;
  WCHAR strInterfaceDescription[WLAN_MAX_NAME_LENGTH];
  WLAN_INTERFACE_STATE isState;
};

// A list with a trailing array: sizeof covers one entry, and the library allocates room for
// dwNumberOfItems of them, so read InterfaceInfo[i] only for i < dwNumberOfItems; with 0 items the
// single slot holds nothing valid.
struct WLAN_INTERFACE_INFO_LIST {
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  WLAN_INTERFACE_INFO InterfaceInfo[1];  // dwNumberOfItems entries
};
using PWLAN_INTERFACE_INFO_LIST = WLAN_INTERFACE_INFO_LIST*;

struct WLAN_AVAILABLE_NETWORK {
  WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
  DOT11_SSID dot11Ssid;
  DOT11_BSS_TYPE dot11BssType;
  ULONG uNumberOfBssids;
  BOOL bNetworkConnectable;
  WLAN_REASON_CODE wlanNotConnectableReason;
  ULONG uNumberOfPhyTypes;
  // Only the first uNumberOfPhyTypes entries (at most 8) are valid; bMorePhyTypes is set when the
  // network had more types than the array holds.
  DOT11_PHY_TYPE dot11PhyTypes[8];
  BOOL bMorePhyTypes;
  // A percentage, from 0 to 100.
  WLAN_SIGNAL_QUALITY wlanSignalQuality;
  BOOL bSecurityEnabled;
  DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm;
  DWORD dwFlags;
  DWORD dwReserved;
};

// Laid out like WLAN_INTERFACE_INFO_LIST: index Network[i] only below dwNumberOfItems.
struct WLAN_AVAILABLE_NETWORK_LIST {
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  WLAN_AVAILABLE_NETWORK Network[1];  // dwNumberOfItems entries
};
using PWLAN_AVAILABLE_NETWORK_LIST = WLAN_AVAILABLE_NETWORK_LIST*;

struct WLAN_ASSOCIATION_ATTRIBUTES {
  DOT11_SSID dot11Ssid;
  DOT11_BSS_TYPE dot11BssType;
  // The access point's 6-byte MAC address.
  BYTE dot11Bssid[6];
  DOT11_PHY_TYPE dot11PhyType;
  ULONG uDot11PhyIndex;
  WLAN_SIGNAL_QUALITY wlanSignalQuality;
  ULONG ulRxRate;
  ULONG ulTxRate;
};

struct WLAN_SECURITY_ATTRIBUTES {
  BOOL bSecurityEnabled;
  BOOL bOneXEnabled;
  DOT11_AUTH_ALGORITHM dot11AuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11CipherAlgorithm;
};

struct WLAN_CONNECTION_ATTRIBUTES {
  WLAN_INTERFACE_STATE isState;
  int wlanConnectionMode;
  WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
  WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
  WLAN_SECURITY_ATTRIBUTES wlanSecurityAttributes;
};
using PWLAN_CONNECTION_ATTRIBUTES = WLAN_CONNECTION_ATTRIBUTES*;

// NotificationCode is read according to NotificationSource; for WLAN_NOTIFICATION_SOURCE_ACM it is
// one of the WLAN_NOTIFICATION_ACM codes.
struct WLAN_NOTIFICATION_DATA {
  DWORD NotificationSource;
  DWORD NotificationCode;
  GUID InterfaceGuid;
  DWORD dwDataSize;
  // Points to dwDataSize bytes whose layout depends on the notification code; a dwDataSize of 0
  // means no data is attached.
  PVOID pData;
};
using PWLAN_NOTIFICATION_DATA = WLAN_NOTIFICATION_DATA*;
// Called on a thread of the library's own.
using WLAN_NOTIFICATION_CALLBACK = void (*)(PWLAN_NOTIFICATION_DATA data, PVOID context);

// The functions, as GetProcAddress hands them out.
using WlanOpenHandleFunction = DWORD (*)(DWORD clientVersion, PVOID reserved, DWORD* negotiatedVersion, HANDLE* client);
using WlanCloseHandleFunction = DWORD (*)(HANDLE client, PVOID reserved);
using WlanFreeMemoryFunction = void (*)(PVOID memory);
using WlanEnumInterfacesFunction = DWORD (*)(HANDLE client, PVOID reserved, PWLAN_INTERFACE_INFO_LIST* list);
using WlanGetNetworkBssListFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, const DOT11_SSID* ssid,
                                                DOT11_BSS_TYPE bssType, BOOL securityEnabled, PVOID reserved,
                                                PVOID* list);
using WlanDisconnectFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, PVOID reserved);
using WlanConnectFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, const void* parameters, PVOID reserved);
using WlanGetAvailableNetworkListFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, DWORD flags,
                                                      PVOID reserved, PWLAN_AVAILABLE_NETWORK_LIST* list);
using WlanScanFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, const DOT11_SSID* ssid,
                                   const void* informationElement, PVOID reserved);
using WlanRegisterNotificationFunction = DWORD (*)(HANDLE client, DWORD sources, BOOL ignoreDuplicate,
                                                   WLAN_NOTIFICATION_CALLBACK callback, PVOID context, PVOID reserved,
                                                   DWORD* previousSources);
using WlanQueryInterfaceFunction = DWORD (*)(HANDLE client, const GUID* interfaceGuid, WLAN_INTF_OPCODE opcode,
                                             PVOID reserved, DWORD* dataSize, PVOID* data,
                                             WLAN_OPCODE_VALUE_TYPE* valueType);
