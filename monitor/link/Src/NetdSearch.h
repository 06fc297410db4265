// The NETD printer search on UDP port 53550: one request from every local
// IPv4 address to the limited broadcast address, three from every local
// link-local IPv6 address to FF12::fb88:1, and the devices' replies.
#pragma once

#include "Formats/DeviceFormats.h"

#include <win/cstring.h>
#include <win/iphlpapi.h>
#include <win/winsock.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

// One device found: its address text and its model name.
struct NetdDevice {
  CString address;
  CString model;
};
using NetdDevices = std::vector<NetdDevice>;

// The address-list helper that start-up binds by name; the search calls the
// layer's own when start-up left it unbound.
using GetAdaptersAddressesFunction = ULONG (*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
extern GetAdaptersAddressesFunction BoundGetAdaptersAddresses;

// The model name of a reply: the text after the first "MODEL:" up to the next
// ';' or the end, read only within the datagram; nothing without "MODEL:".
std::optional<std::string> NetdModelOf(std::span<const char> reply);

// Adds the device of a reply from `address`: only a reply with a model, only
// the first of an address, and no more than the search keeps (256). True when
// it was added.
bool AddNetdDevice(NetdDevices& devices, const CString& address, std::span<const char> reply);

// The text of every local IPv4 address of Ethernet and wireless adapters.
bool GetLocalIPv4Addresses(std::vector<CString>& list);

// The subnet mask of a local address (network byte order); all bits set when
// no adapter has the address first.
ULONG GetSubnetMask(const CString& localAddress);

// The replies to a request sent from `s`, bound to `localAddress` (both
// network byte order): the devices of its subnet, added to `devices`, for
// no longer than the exchange's bound.
void ReceiveIPv4Replies(SOCKET s, ULONG localAddress, ULONG mask, NetdDevices& devices);

// The IPv4 half: devices on the subnet of the local address that heard them.
NetdDevices SearchIPv4Devices();

// The local link-local IPv6 addresses with their zone suffixes.
std::vector<CString> LocalLinkLocalAddresses();

// One IPv6 exchange from a link-local address: the replies to its last request.
NetdDevices SearchIPv6Devices(const CString& localAddress);
