// IP Helper: the machine's network adapters.
//
// The records are exchanged in memory and keep Windows' field order; the
// layout (sizes, padding) is ours for 64-bit Linux, and each record ends after
// the last field the programs read. Both calls lay out a linked list in the
// caller's buffer: when the buffer is missing or too small they answer
// ERROR_BUFFER_OVERFLOW and set the size needed.
//
// The list comes from the kernel's interfaces (getifaddrs), or from a list a
// test sets (platform/adapters.h), so that tests do not depend on
// the machine's interfaces.
//
// The ARP table's calls are in win/ipnet.h, included here.
#pragma once

#include <win/base.h>
#include <win/ipnet.h>
#include <win/winsock.h>

#include <ctime>
#include <string>
#include <vector>

constexpr ULONG IF_TYPE_OTHER = 1;
constexpr ULONG IF_TYPE_ETHERNET_CSMACD = 6;
constexpr ULONG IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr ULONG IF_TYPE_IEEE80211 = 71;
constexpr UINT MIB_IF_TYPE_OTHER = IF_TYPE_OTHER;
constexpr UINT MIB_IF_TYPE_ETHERNET = IF_TYPE_ETHERNET_CSMACD;
constexpr UINT MIB_IF_TYPE_LOOPBACK = IF_TYPE_SOFTWARE_LOOPBACK;

enum IF_OPER_STATUS { IfOperStatusUp = 1, IfOperStatusDown = 2 };

constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;

// ---- GetAdaptersInfo (IPv4) --------------------------------------------------
struct IP_ADDRESS_STRING {
  char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;  // the first address; "0.0.0.0" when it has none
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  std::time_t LeaseObtained;
  std::time_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// Every adapter but the loopback, with its IPv4 addresses and masks as text.
// ERROR_NO_DATA when there is none.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG size);

// ---- GetAdaptersAddresses ----------------------------------------------------
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;

struct IP_ADAPTER_UNICAST_ADDRESS {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  INT PrefixOrigin;
  INT SuffixOrigin;
  INT DadState;
  ULONG ValidLifetime;
  ULONG PreferredLifetime;
  ULONG LeaseLifetime;
  UCHAR OnLinkPrefixLength;
};
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;

struct IP_ADAPTER_ADDRESSES {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      DWORD IfIndex;  // 0 when the adapter has no IPv4
    };
  };
  IP_ADAPTER_ADDRESSES* Next;
  char* AdapterName;
  PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
  void* FirstAnycastAddress;    // always null
  void* FirstMulticastAddress;  // always null
  void* FirstDnsServerAddress;  // always null
  wchar_t* DnsSuffix;
  wchar_t* Description;
  wchar_t* FriendlyName;
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  ULONG PhysicalAddressLength;
  ULONG Flags;
  ULONG Mtu;
  ULONG IfType;
  IF_OPER_STATUS OperStatus;
  DWORD Ipv6IfIndex;  // 0 when the adapter has no IPv6
  ULONG ZoneIndices[16];
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;

// The adapters with an address of `family` (AF_UNSPEC: of either), each with
// those unicast addresses; link-local IPv6 addresses carry the adapter's index
// as their scope. ERROR_NO_DATA when no adapter has one, and
// ERROR_INVALID_PARAMETER for another family or a null size.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, PULONG size);
