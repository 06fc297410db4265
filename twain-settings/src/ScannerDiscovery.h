// Network scanners: the search by IPv4 broadcast on every local adapter and
// by IPv6 multicast from every link-local address, and the check of one
// address, all with the scanner family's status request on UDP 53550.
#pragma once

#include "ScannerList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kScannerPort = 53550;
constexpr size_t kStatusReplySize = 80;

// The state of the searches and checks of one window.
struct ScannerSearch {
  std::array<uint8_t, 8> Prefix{};
  std::string Group = "FF12::fb88:1";

  // Takes the configured prefix while byte 0 is still 0.
  void LoadPrefix();
  // The 12-byte request: the prefix's first four bytes, 0x10, three zeros and
  // the tick count, little-endian.
  std::vector<uint8_t> Request() const;
};

// An IPv4 address other than 0.0.0.0 and 255.255.255.255; the text is
// rewritten in dotted decimal form.
bool ParseIPv4Address(std::wstring& text);
// A numeric IPv6 address (with or without its zone), as the system's resolver
// reads it, or, while the socket library is not started, as IsIPv6Text does.
bool IsIPv6Address(const std::wstring& text);
// The text of an IPv6 address: one to four hexadecimal digits a group, eight
// groups or fewer around one "::", the last group present, then perhaps a
// "%zone" of letters and digits.
bool IsIPv6Text(std::wstring_view text);

// A status reply: all 80 bytes, byte 4 0x20.
bool IsStatusReply(const std::vector<uint8_t>& datagram);
// A record of `kind` for `address` with the name of the reply.
tagDeviceInfo DeviceFromReply(DeviceKind kind, const std::wstring& address, const uint8_t* reply);

// Append the scanners that answer (each address once); 1 when the search
// could run.
int SearchScannerIP_In_LAN(ScannerSearch& search, std::vector<tagDeviceInfo>& devices);
int SearchScannerIP_In_LAN_v6(ScannerSearch& search, std::vector<tagDeviceInfo>& devices);
// 1 when the scanner at the address answered (its 80 bytes into reply).
int CheckScannerIP(ScannerSearch& search, const std::wstring& address, uint8_t* reply);
// The same over IPv6; a link-local address without its zone is asked from
// each local link in turn and, once it answered, gets that link's zone.
int CheckScannerIP_v6(std::wstring& address, ScannerSearch& search, uint8_t* reply);
