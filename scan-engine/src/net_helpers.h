// Socket and address helpers of the scanner channel and discovery.
#pragma once

#include <win/winsock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellam::net {

constexpr const wchar_t* kScanService = L"53550";

// Unicast addresses of the Ethernet and wireless adapters, as text (IPv6
// link-local ones with "%scope"), in the order the system reports them.
std::vector<std::wstring> ListLocalIPv4Addresses();
std::vector<std::wstring> ListLocalIPv6Addresses();
// The mask (host order) of the adapter whose first address is `local`;
// 0xFFFFFFFF when none is known.
uint32_t GetSubnetMask(const std::wstring& local);
// This computer's name: its canonical name when the resolver knows one, else
// the name it calls itself; false when it has none.
bool GetLocalHostName(std::wstring& name);
// The IPv4 address (host order) of a dotted text or a host name; the empty
// text stands for this computer. False when nothing resolved.
bool TextToIPv4(const std::wstring& text, uint32_t& address);
// A local address's subnet: the address and its adapter's mask (host order;
// all ones when no mask is known), looked up once for any number of senders.
struct Subnet {
  bool known = false;  // false when the local address did not resolve
  uint32_t address = 0;
  uint32_t mask = 0xFFFFFFFF;
  bool Holds(const std::wstring& other) const;
};
Subnet SubnetOf(const std::wstring& local);
// True when the local address and the scanner share a subnet (equal addresses
// when no mask is known).
bool SharesSubnet(const std::wstring& local, const std::wstring& scanner);

// The first address of a numeric address or host name (the empty host
// stands for this computer) and service (empty: "0"); the buffer stays all
// zero when nothing resolved.
bool ResolveAddress(const std::wstring& host, const std::wstring& service, int family, sockaddr_storage& out,
                    int& length);
std::wstring AddressToText(const sockaddr* address, int length);
// Compares addresses without their ports.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b);

bool IsIPv4Literal(const wchar_t* text);
// A leading colon is admitted and not counted among the colons, so "::1" and
// "::" are no literals while "::1:2:3:4:5:6:7" is.
bool IsIPv6Literal(const wchar_t* text);
// Both IPv6 with equal first 16 bits; a remote without scope takes the local
// one (and its text is rewritten with it).
bool MatchIPv6Scope(const std::wstring& local, std::wstring& remote);

// Each refuses a socket variable that is already set.
bool OpenUdpSocket(const std::wstring& local, int family, SOCKET& s);
// Connects from `local` (any port) to remote:53550; gives up after 20 s, or
// once `givenUp` (asked as it waits) answers true.
bool OpenTcpConnection(const std::wstring& remote, int family, SOCKET& s, const std::wstring& local,
                       const std::function<bool()>& givenUp = {});
constexpr DWORD kConnectTimeoutMs = 20000;
// The byte count, 0 at the time-out, -1 on failure (a peer's close
// included).
int ReceiveTimed(SOCKET s, DWORD ms, void* buffer, int size);
// Sends everything (a datagram to `to` when given); the count or -1.
int SendBytes(SOCKET s, const void* data, int length, const sockaddr_storage* to = nullptr, int toLength = 0);
void CloseSocket(SOCKET& s);

// The text in the ANSI code page, for the Windows Sockets calls.
std::string Narrow(const std::wstring& text);

}  // namespace pellam::net
