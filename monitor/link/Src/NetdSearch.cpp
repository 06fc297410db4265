/*
 * Finds printers by sending a fixed NETD request datagram and collecting the replies that carry a
 * "MODEL:" field. The IPv4 half sends one broadcast from each local Ethernet or wireless address
 * and keeps only senders on that address's subnet. The IPv6 half sends to a multicast group from
 * one link-local address and keeps only the replies to its last request. Both halves share the
 * adapter listing, the time limits and AddNetdDevice, which drops duplicates and caps the list.
 */
#include "Src/NetdSearch.h"

#include "Src/LinkTrace.h"

#include <sockets/sockets.h>
#include <win/kernel.h>
#include <win/text.h>
#include <win/winsock.h>

#include <algorithm>
#include <cstring>
#include <memory>

// Stays null unless start-up binds it, in which case ListAdapters calls the system
// GetAdaptersAddresses instead.
GetAdaptersAddressesFunction BoundGetAdaptersAddresses = nullptr;

namespace {

// The whole 12-byte array, trailing zeros included, is sent because every sendto uses sizeof
// kRequest.
constexpr char kRequest[12] = {'N', 'E', 'T', 'D', 0x20, 0, 0, 0, 0, 0, 0, 0};
constexpr char kMulticastGroup[] = "FF12::fb88:1";
constexpr DWORD kWaitMs = 100;
constexpr int kTimeoutsPerExchange = 4;  // the time-out that ends an exchange
// However busy the network, an exchange ends this long after its request, and
// keeps at most this many devices: a host that never stops replying can
// neither hold the search nor grow its list.
constexpr ULONGLONG kExchangeLimitMs = 2000;
constexpr std::size_t kMaxDevices = 256;
// Each IPv6 exchange sends this many requests. Because devices are cleared before each receive,
// only the replies to the last request are kept.
constexpr int kIPv6Requests = 3;
constexpr DWORD kIPv6PauseMs = 300;
// A reply larger than its family's buffer counts as no reply at all.
constexpr std::size_t kIPv4ReplyBuffer = 600;
constexpr std::size_t kIPv6ReplyBuffer = 256;

// The adapters of one family, through the bound entry point when there is one.
std::unique_ptr<BYTE[]> ListAdapters(ULONG family, ULONG* error) {
  // This is a two-call sizing. The first call, with no buffer, must report ERROR_BUFFER_OVERFLOW
  // and the needed size. Any other result, NO_ERROR included, returns null with the code left in
  // *error for the caller to trace.
  GetAdaptersAddressesFunction list = BoundGetAdaptersAddresses ? BoundGetAdaptersAddresses : GetAdaptersAddresses;
  ULONG size = 0;
  *error = list(family, 0, nullptr, nullptr, &size);
  if (*error != ERROR_BUFFER_OVERFLOW) return nullptr;
  auto buffer = std::make_unique<BYTE[]>(size);
  *error = list(family, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()), &size);
  // A failure of the second call also returns null.
  return *error == NO_ERROR ? std::move(buffer) : nullptr;
}

bool SearchedAdapter(const IP_ADAPTER_ADDRESSES& adapter) {
  // Loopback, tunnel and every other interface type are left out of both halves of the search.
  return adapter.IfType == IF_TYPE_ETHERNET_CSMACD || adapter.IfType == IF_TYPE_IEEE80211;
}

std::optional<CString> AddressText(const SOCKET_ADDRESS& address, DWORD limit) {
  // The vector is one element longer than the length offered to the call and starts all zeros, so
  // the text always ends in a zero.
  std::vector<wchar_t> text(limit + 1, L'\0');
  DWORD length = limit;
  if (WSAAddressToStringW(address.lpSockaddr, static_cast<DWORD>(address.iSockaddrLength), nullptr, text.data(),
                          &length) != 0)
    return std::nullopt;
  return CString(text.data());
}

// The sender's address text without port or brackets.
CString SenderText(const sockaddr* from, int length) { return CString(sockets::HostText(from, length).c_str()); }

// The limits of an exchange: it ends at the fourth time-out, counted across
// the whole exchange, or `deadline`.
sockets::QuietLimits ExchangeLimits(sockets::Deadline deadline) {
  // The same counter lives across the whole exchange, so the count of quiet waits does not restart
  // when a reply arrives.
  return {.waitMs = kWaitMs, .quietWaits = kTimeoutsPerExchange, .deadline = deadline};
}

// Receives replies within `limits` (the quiet waits counted in `timeouts`)
// until a wait fails, tracing each wait that failed or timed out; `accept`
// decides about each reply. A reply too large for the buffer is none.
template <class Accept>
void ReceiveReplies(SOCKET s, std::size_t bufferSize, const sockets::QuietLimits& limits, int& timeouts,
                    Accept accept) {
  sockets::ReceiveUntilQuiet(s, bufferSize, limits, timeouts, [&](const sockets::Arrival& arrival) {
    using Kind = sockets::Arrival::Kind;
    if (arrival.kind == Kind::WaitFailed) LinkTrace(L"Call to select error = %d\r\n", arrival.error);
    if (arrival.kind == Kind::Quiet) LinkTrace(L"Call to select timeOut error = %d\r\n", WSAGetLastError());
    // Only datagrams reach `accept`, with their bytes and the sender's address. Wait failures and
    // time-outs are traced only.
    if (arrival.kind == Kind::Datagram) accept(arrival.bytes, arrival.from->Get(), arrival.from->length);
    return false;
  });
}

}  // namespace

// The checks run in this order: the 256-device cap, then an exact match on the address text, then
// the model. A reply without "MODEL:" is dropped and does not claim its address, so a later reply
// from the same sender can still be added.
bool AddNetdDevice(NetdDevices& devices, const CString& address, std::span<const char> reply) {
  if (devices.size() >= kMaxDevices) return false;
  if (std::any_of(devices.begin(), devices.end(),
                  [&](const NetdDevice& kept) { return kept.address.Compare(address) == 0; }))
    return false;
  std::optional<std::string> model = NetdModelOf(reply);
  if (!model) return false;
  devices.push_back({address, CString(model->c_str())});
  return true;
}

// The text is cut at the first zero, and 6 is the length of "MODEL:". For "X;MODEL:AB 1;Y" the
// result is "AB 1". For "MODEL:;" it is an empty string, which still counts as a model.
std::optional<std::string> NetdModelOf(std::span<const char> reply) {
  std::string_view text(reply.data(), reply.size());
  text = text.substr(0, text.find('\0'));
  std::size_t start = text.find("MODEL:");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start + 6);
  return std::string(text.substr(0, text.find(';')));
}

// Returns false only when listing the adapters fails. Addresses are appended to `list` in adapter
// order.
bool GetLocalIPv4Addresses(std::vector<CString>& list) {
  ULONG error = 0;
  std::unique_ptr<BYTE[]> buffer = ListAdapters(AF_INET, &error);
  if (!buffer) {
    LinkTrace(L"Call to GetAdaptersAddresses failed. Error code = %d\r\n", static_cast<int>(error));
    return false;
  }
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()); adapter; adapter = adapter->Next) {
    if (!SearchedAdapter(*adapter)) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      std::optional<CString> text = AddressText(unicast->Address, 256);
      if (!text) {
        LinkTrace(L"Call WSAAddressToStringA failed. Error code = %d\r\n", WSAGetLastError());
        // At the first address that cannot be turned into text, the listing stops. The addresses
        // already listed are kept and the result is still true.
        return true;
      }
      LinkTrace(L"IPv4 address: %s\r\n", static_cast<LPCWSTR>(*text));
      list.push_back(*text);
    }
  }
  return true;
}

ULONG GetSubnetMask(const CString& localAddress) {
  // Starts with room for one adapter and retries once with the size the call reports.
  ULONG size = sizeof(IP_ADAPTER_INFO);
  auto buffer = std::make_unique<BYTE[]>(size);
  ULONG error = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  if (error == ERROR_BUFFER_OVERFLOW) {
    buffer = std::make_unique<BYTE[]>(size);
    error = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  }
  if (error != NO_ERROR) return INADDR_NONE;
  CW2A local(localAddress);
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()); adapter; adapter = adapter->Next) {
    const IP_ADDR_STRING& first = adapter->IpAddressList;
    // Only the first address of each adapter is compared, so an adapter's later addresses never
    // match.
    if (strncmp(first.IpAddress.String, local, sizeof first.IpAddress.String) != 0) continue;
    LinkTraceNarrow("CIPConnecter::GetSubnetMask IP address:%s, Netsub mask:%s\r\n", first.IpAddress.String,
                    first.IpMask.String);
    // inet_addr yields network byte order, the same order as the sender and local addresses it is
    // masked against.
    return inet_addr(first.IpMask.String);
  }
  return INADDR_NONE;  // only a sender with the very same address passes
}

void ReceiveIPv4Replies(SOCKET s, ULONG localAddress, ULONG mask, NetdDevices& devices) {
  int timeouts = 0;
  ReceiveReplies(s, kIPv4ReplyBuffer, ExchangeLimits(sockets::Deadline::After(kExchangeLimitMs)), timeouts,
                 [&](std::span<const char> reply, const sockaddr* from, int length) {
                   CString address = SenderText(from, length);
                   LinkTrace(L"%s\r\n", static_cast<LPCWSTR>(address));
                   const ULONG sender = reinterpret_cast<const sockaddr_in*>(from)->sin_addr.s_addr;
                   if ((sender & mask) == (localAddress & mask)) AddNetdDevice(devices, address, reply);
                 });
}

// One Winsock session covers the whole half. A failed socket, broadcast option, bind or send skips
// that local address only. All addresses fill one list, so the duplicate check and the cap apply
// across adapters. Each address gets its own two-second deadline.
NetdDevices SearchIPv4Devices() {
  sockets::WinsockSession winsock;
  std::vector<CString> locals;
  GetLocalIPv4Addresses(locals);
  NetdDevices devices;
  for (const CString& localText : locals) {
    const ULONG localAddress = inet_addr(CW2A(localText));
    const ULONG mask = GetSubnetMask(localText);
    sockets::Socket socket(AF_INET, SOCK_DGRAM, 0);
    if (!socket.IsOpen() || !sockets::EnableBroadcast(socket.Get())) continue;
    const sockets::Address bound = sockets::IPv4Address(localAddress, kSearchPort);
    // Binding to the local address on the search port makes the request leave from that address.
    // The reply filter then tests against that same address.
    if (bind(socket.Get(), bound.Get(), bound.length) != 0) {
      LinkTrace(L"Can't bind socket to local port!Program stop.\n");
      continue;
    }
    const sockets::Address everyone = sockets::IPv4Address(INADDR_BROADCAST, kSearchPort);
    if (sendto(socket.Get(), kRequest, sizeof kRequest, 0, everyone.Get(), everyone.length) == SOCKET_ERROR) {
      LinkTrace(L"Send error!\n");
      continue;
    }
    LinkTrace(L"Send successful!\n");
    ReceiveIPv4Replies(socket.Get(), localAddress, mask, devices);
  }
  return devices;
}

// Returns an empty list without tracing when the adapter listing fails.
std::vector<CString> LocalLinkLocalAddresses() {
  sockets::WinsockSession winsock;
  std::vector<CString> locals;
  ULONG error = 0;
  std::unique_ptr<BYTE[]> buffer = ListAdapters(AF_INET6, &error);
  if (!buffer) return locals;
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()); adapter; adapter = adapter->Next) {
    if (!SearchedAdapter(*adapter)) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      std::optional<CString> text = AddressText(unicast->Address, 128);
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!text || address->sa_family != AF_INET6) continue;
      const BYTE* bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
      // Keeps addresses whose first two bytes are FE 80 and whose text has no dot, which leaves
      // out text written with an embedded IPv4 part.
      if (bytes[0] == 0xFE && bytes[1] == 0x80 && text->Find(L'.') < 0) locals.push_back(*text);
    }
  }
  return locals;
}

NetdDevices SearchIPv6Devices(const CString& localAddress) {
  sockets::WinsockSession winsock;
  NetdDevices devices;
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICHOST;
  const std::string port = std::to_string(kSearchPort);
  CW2A local(localAddress);
  // With AI_NUMERICHOST the local text, zone suffix included, is parsed rather than looked up. Any
  // failure before the loop returns an empty list.
  std::optional<sockets::Address> bound = sockets::Resolve(local, port.c_str(), hints);
  if (!bound) return devices;
  sockets::Socket socket(WSASocketW(AF_INET6, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                    WSA_FLAG_OVERLAPPED | WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF));
  if (!socket.IsOpen() || bind(socket.Get(), bound->Get(), bound->length) != 0) return devices;
  std::optional<sockets::Address> group = sockets::Resolve(kMulticastGroup, port.c_str(), hints);
  if (!group) return devices;
  const auto accept = [&](std::span<const char> reply, const sockaddr* from, int length) {
    AddNetdDevice(devices, SenderText(from, length), reply);
  };
  // This counter is handed to all three receives by reference. The pause gets a fresh counter for
  // each request.
  int timeouts = 0;
  for (int sent = 0; sent < kIPv6Requests; ++sent) {
    // The result of sendto is not checked. The receives run whether or not the request went out.
    sendto(socket.Get(), kRequest, sizeof kRequest, 0, group->Get(), group->length);
    const sockets::QuietLimits limits = ExchangeLimits(sockets::Deadline::After(kExchangeLimitMs));
    devices.clear();  // only the replies to the last request count
    // A pause before the time-outs count, taking the replies as they come:
    // a burst from another host would otherwise fill the socket's buffer
    // meanwhile and crowd out the devices' replies.
    int pauseTimeouts = 0;
    // The pause ends after one quiet wait of 300 ms or at its own 300 ms deadline. Replies taken
    // during it are kept too.
    ReceiveReplies(socket.Get(), kIPv6ReplyBuffer,
                   {.waitMs = kIPv6PauseMs, .quietWaits = 1, .deadline = sockets::Deadline::After(kIPv6PauseMs)},
                   pauseTimeouts, accept);
    ReceiveReplies(socket.Get(), kIPv6ReplyBuffer, limits, timeouts, accept);
  }
  return devices;
}
