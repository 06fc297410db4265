// The setup library's thin layer over the programs' socket library: UDP
// sockets bound to one chosen local address (so that a broadcast or a query
// leaves through a known adapter), TCP connections from a chosen local address
// to a device's port 49999, sends and receives with a 300 ms wait, address
// resolution and text, a request asked in rounds, and the PC's own addresses
// with their adapters' masks.
// Nothing here traces or keeps state; failures leave their error in
// GetLastError.
#pragma once

#include <sockets/sockets.h>
#include <win/cstring.h>

#include <functional>
#include <span>
#include <vector>

constexpr DWORD kReceiveWaitMs = 300;
// A round ends at the first time-out, and, however busy the network, this
// long after its request: three of its waits, far longer than a device takes
// to answer, so that a host that keeps sending (datagrams or failures) holds
// no exchange longer than its rounds' limits.
constexpr DWORD kRoundLimitMs = 1000;
// A device that takes no connection costs this long, not the operating system's
// minutes-long connect time-out.
constexpr DWORD kConnectWaitMs = 5000;

// Resolves a host and a service text in a family (AF_INET, AF_INET6). Numeric
// addresses are read as such first, so that they resolve also where only the
// loopback is configured; names go through getaddrinfo with AI_ADDRCONFIG.
// An empty host is this PC's own name, an empty service "0".
bool ResolveAddress(const CString& host, const CString& service, int family, sockets::Address& address);

// A UDP socket bound to `local` and an ephemeral port (IPv4: broadcasts
// allowed). Refuses with ERROR_ACCESS_DENIED, leaving it alone, a socket
// that is already open; on any failure the socket stays closed.
bool OpenUdpSocket(const CString& local, int family, sockets::Socket& socket);
// A TCP connection from `local` to the device's port 49999, waiting at most
// kConnectWaitMs. The same refusal as OpenUdpSocket.
bool ConnectTcpSocket(int family, const CString& local, sockets::Socket& socket, const CString& device);

// One sendto (with `to`) or send: the bytes sent, or -1.
int SendData(const sockets::Socket& socket, int length, const char* data, const sockets::Address* to);
// Sends `request` from `socket` to each of `to` in each of `rounds` rounds and
// hands `onReply` every datagram of at most `replyBytes` (a larger one is none)
// that follows, until the first wait of kReceiveWaitMs that brings nothing,
// kRoundLimitMs after the requests or a failed wait; true as soon as `onReply`
// answers true (answered, or the caller has all it can take: stop).
bool AskInRounds(const sockets::Socket& socket, std::span<const sockets::Address> to, std::span<const char> request,
                 int rounds, std::size_t replyBytes,
                 const std::function<bool(std::span<const char> reply, const sockets::Address& sender)>& onReply);

// The numeric text of an address, without an IPv6 scope; empty for another family.
CString AddressToText(const sockets::Address& address);

// An IPv4 address text (or a host name, or this PC's name for an empty text)
// as a number in host byte order; 0xFFFFFFFF when it is neither.
ULONG HostToIPv4Number(const CString& text);
// The mask (host byte order) of the adapter whose first IPv4 address is
// exactly `local`; 0xFFFFFFFF when no adapter has it first.
ULONG GetAdapterMask(const CString& local);
// Two addresses agree under the mask.
inline bool InSameSubnet(ULONG local, ULONG other, ULONG mask) { return (local & mask) == (other & mask); }

// The IPv4 addresses of the Ethernet and Wi-Fi adapters, in the order the
// system gives them; false when the list could not be read whole.
bool ListLocalIPv4Addresses(std::vector<CString>& list);
// Their IPv6 link-local addresses, each with "%" and its interface number.
bool ListLocalIPv6LinkLocal(std::vector<CString>& list);
// This PC's host name.
bool GetLocalHostName(CString& name);
