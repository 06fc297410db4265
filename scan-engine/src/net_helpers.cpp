/*
 * Address and socket helpers for the scanner channel: they list this computer's adapter addresses,
 * resolve host texts, compare addresses and subnets, check IPv4 and IPv6 literal text, and open,
 * read, write and close UDP and TCP sockets. Wide text is converted to the ANSI code page by
 * Narrow before each Windows Sockets call. HostOrLocal makes the empty host mean this computer,
 * and an empty result from it means failure. Sockets are held by a sockets::Socket while being set
 * up and are released into the caller's SOCKET only on success, so the caller's variable must
 * start as INVALID_SOCKET.
 */
#include "net_helpers.h"

#include <sockets/sockets.h>
#include <win/iphlpapi.h>
#include <win/text.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>
#include <utility>

namespace pellam::net {

namespace {

std::vector<std::wstring> ListLocal(ULONG family) {
  std::vector<std::wstring> out;
  ULONG size = 0;
  // The first call passes no buffer and only asks for the size, so ERROR_BUFFER_OVERFLOW is the
  // expected answer here.
  if (GetAdaptersAddresses(family, 0, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return out;
  auto buffer = std::make_unique<std::byte[]>(size);
  auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
  if (GetAdaptersAddresses(family, 0, nullptr, adapters, &size) != NO_ERROR) return out;
  for (auto* a = adapters; a; a = a->Next) {
    // Only Ethernet and 802.11 adapters are listed; loopback, tunnel and other interface types are
    // skipped.
    if (a->IfType != IF_TYPE_ETHERNET_CSMACD && a->IfType != IF_TYPE_IEEE80211) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const std::wstring text = AddressToText(u->Address.lpSockaddr, u->Address.iSockaddrLength);
      // The first address that cannot be written as text ends the whole listing, and the addresses
      // gathered before it are returned.
      if (text.empty()) return out;
      out.push_back(text);
    }
  }
  return out;
}

bool ParseAddress(const std::wstring& text, int family, sockaddr_storage& out) {
  std::optional<sockets::Address> parsed = sockets::ParseAddress(text, family);
  // On a failed parse the output is zeroed, so stale bytes never reach the caller.
  out = parsed ? parsed->storage : sockaddr_storage{};
  return parsed.has_value();
}

// The host names and services the resolver takes: ANSI texts of at most 259
// bytes.
constexpr int kMaxNameBytes = 259;

// Closes a socket that could not be made ready, keeping the error that
// stopped it for the caller.
bool FailClosing(sockets::Socket& socket) {
  // Closing the socket can overwrite the last error, so the error is saved before Close and
  // restored after it.
  const int error = WSAGetLastError();
  socket.Close();
  WSASetLastError(error);
  return false;
}

// The empty host stands for this computer.
std::string HostOrLocal(const std::wstring& host) {
  std::wstring name = host;
  // If the local name cannot be found, the result is empty, and ResolveAddress and TextToIPv4 both
  // treat that as failure.
  if (name.empty() && !GetLocalHostName(name)) return {};
  return Narrow(name).substr(0, kMaxNameBytes);
}

}  // namespace

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  // The first call only measured the text; std::max keeps a failed measurement from giving a
  // negative length.
  std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

bool GetLocalHostName(std::wstring& name) {
  char own[kMaxNameBytes + 1] = {};
  // The buffer holds 260 zeroed bytes, so a name that fills the limit still ends in a terminator.
  if (gethostname(own, sizeof own) != 0) {
    // The socket error is copied into the thread's last error so callers can read it through
    // GetLastError.
    SetLastError(static_cast<DWORD>(WSAGetLastError()));
    return false;
  }
  std::string chosen = own;
  if (const hostent* entry = gethostbyname(own); entry != nullptr && entry->h_name != nullptr)
    chosen = std::string(entry->h_name).substr(0, kMaxNameBytes);
  const int size = MultiByteToWideChar(CP_ACP, 0, chosen.data(), static_cast<int>(chosen.size()), nullptr, 0);
  name.assign(static_cast<size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, chosen.data(), static_cast<int>(chosen.size()), name.data(), size);
  return true;
}

std::vector<std::wstring> ListLocalIPv4Addresses() { return ListLocal(AF_INET); }
std::vector<std::wstring> ListLocalIPv6Addresses() { return ListLocal(AF_INET6); }

uint32_t GetSubnetMask(const std::wstring& local) {
  ULONG size = 0;
  // Every failure, like a missing match, gives the all-ones mask, which makes a subnet test fall
  // back to exact address equality.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return 0xFFFFFFFF;
  auto buffer = std::make_unique<std::byte[]>(size);
  auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
  if (GetAdaptersInfo(adapters, &size) != NO_ERROR) return 0xFFFFFFFF;
  const std::string text = Narrow(local);
  for (auto* a = adapters; a; a = a->Next)
    if (text == a->IpAddressList.IpAddress.String) return ntohl(inet_addr(a->IpAddressList.IpMask.String));
  return 0xFFFFFFFF;
}

bool TextToIPv4(const std::wstring& text, uint32_t& address) {
  const std::string host = HostOrLocal(text);
  ULONG value = inet_addr(host.c_str());
  // inet_addr returns INADDR_NONE both on failure and for the broadcast address, so that one
  // literal is kept instead of being looked up as a name.
  if (value == INADDR_NONE && host != "255.255.255.255") {
    const hostent* entry = host.empty() ? nullptr : gethostbyname(host.c_str());
    if (entry == nullptr || entry->h_addr_list[0] == nullptr) return false;
    std::memcpy(&value, entry->h_addr_list[0], sizeof value);
  }
  address = ntohl(value);
  return true;
}

bool Subnet::Holds(const std::wstring& other) const {
  uint32_t value = 0;
  return known && TextToIPv4(other, value) && (mask & value) == (mask & address);
}

Subnet SubnetOf(const std::wstring& local) {
  Subnet subnet;
  subnet.known = TextToIPv4(local, subnet.address);
  // The mask is looked up only for an address that resolved; an unknown subnet holds nothing.
  if (subnet.known) subnet.mask = GetSubnetMask(local);
  return subnet;
}

bool SharesSubnet(const std::wstring& local, const std::wstring& scanner) { return SubnetOf(local).Holds(scanner); }

bool ResolveAddress(const std::wstring& host, const std::wstring& service, int family, sockaddr_storage& out,
                    int& length) {
  // Clearing the output first leaves it all zero on every failure path below.
  std::memset(&out, 0, sizeof out);
  length = 0;
  const std::string name = HostOrLocal(host);
  if (name.empty()) return false;
  addrinfo hints{};
  hints.ai_family = family;
  // AI_ADDRCONFIG returns addresses only of a family that some local interface has configured.
  hints.ai_flags = AI_ADDRCONFIG;
  const std::string port = Narrow(service.empty() ? L"0" : service).substr(0, kMaxNameBytes);
  std::optional<sockets::Address> found = sockets::Resolve(name.c_str(), port.c_str(), hints);
  if (!found) return false;
  out = found->storage;
  length = found->length;
  return true;
}

std::wstring AddressToText(const sockaddr* address, int length) { return sockets::HostText(address, length); }

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  // Ports and scope ids are ignored; addresses of different families, or of families other than
  // IPv4 and IPv6, never match.
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
  return false;
}

bool IsIPv4Literal(const wchar_t* text) {
  if (!text) return false;
  const std::string narrow = Narrow(text);
  const ULONG value = inet_addr(narrow.c_str());
  return value != INADDR_NONE && value != INADDR_ANY;
}

bool IsIPv6Literal(const wchar_t* text) {
  if (!text) return false;
  const std::wstring s = text;
  // Example: "fe80::1%3" passes. "fe80" fills a group, the two colons set doubleColon, and the
  // zone "3" is all digits, so the function returns true.
  if (s.size() < 2 || s.size() > 42) return false;
  size_t i = 0;
  int colons = 0, run = 0, groupDigits = 0;
  bool doubleColon = false, previousCounted = false;
  if (s[0] == L':') {
    // Because previousCounted stays false, the colon after this one makes run reach 2 without
    // setting doubleColon.
    run = 1;  // admitted, not counted, and no half of a "::"
    i = 1;
  } else if (!std::iswxdigit(s[0])) {
    return false;
  }
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'%') {
      // The zone follows a digit or "::", never a single colon.
      if (run == 1 || (run >= 2 && !doubleColon) || i + 1 == s.size()) return false;
      for (size_t j = i + 1; j < s.size(); ++j)
        if (s[j] < L'0' || s[j] > L'9') return false;
      break;
    }
    if (c == L':') {
      // Three colons in a row, or more than eight colons in all, are refused.
      if (++run >= 3 || ++colons > 8) return false;
      if (previousCounted) doubleColon = true;
      previousCounted = true;
      groupDigits = 0;
      continue;
    }
    // A group has at most four hex digits.
    if (!std::iswxdigit(c) || ++groupDigits > 4) return false;
    run = 0;
    previousCounted = false;
  }
  const size_t end = s.find(L'%') == std::wstring::npos ? s.size() : s.find(L'%');
  // A trailing "::" is allowed only if it was counted as the double colon. "1::" passes, while
  // "1:" fails.
  const bool endsInSingleColon = end >= 1 && s[end - 1] == L':' && !(end >= 2 && s[end - 2] == L':' && doubleColon);
  if (endsInSingleColon) return false;
  // Without a "::", all eight groups must be present, which needs seven colons.
  return colons >= 7 || doubleColon;
}

bool MatchIPv6Scope(const std::wstring& local, std::wstring& remote) {
  sockaddr_storage l{}, r{};
  if (!ParseAddress(local, AF_INET6, l) || !ParseAddress(remote, AF_INET6, r)) return false;
  auto& l6 = reinterpret_cast<sockaddr_in6&>(l);
  auto& r6 = reinterpret_cast<sockaddr_in6&>(r);
  // The first two bytes, that is the first 16 bits, must match, as with a shared fe80 prefix.
  if (std::memcmp(&l6.sin6_addr, &r6.sin6_addr, 2) != 0) return false;
  if (l6.sin6_scope_id == r6.sin6_scope_id) return true;
  // A scope is copied only from a local address that has one to a remote address that has none;
  // any other mismatch fails.
  if (l6.sin6_scope_id == 0 || r6.sin6_scope_id != 0) return false;
  r6.sin6_scope_id = l6.sin6_scope_id;
  remote = AddressToText(reinterpret_cast<sockaddr*>(&r), sizeof(sockaddr_in6));
  return !remote.empty();
}

bool OpenUdpSocket(const std::wstring& local, int family, SOCKET& s) {
  // A socket variable that is already set is refused with ERROR_ACCESS_DENIED, so an open socket
  // is never overwritten and leaked.
  if (s != INVALID_SOCKET) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  sockaddr_storage address{};
  int length = 0;
  // Port "0" lets the system choose the local port.
  if (!ResolveAddress(local, L"0", family, address, length)) return false;
  sockets::Socket opened(family, SOCK_DGRAM, IPPROTO_UDP);
  // Broadcast is enabled only for IPv4; IPv6 has no broadcast.
  if (!opened.IsOpen() || (family == AF_INET && !sockets::EnableBroadcast(opened.Get())) ||
      bind(opened.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
    return FailClosing(opened);
  s = opened.Release();
  return true;
}

bool OpenTcpConnection(const std::wstring& remote, int family, SOCKET& s, const std::wstring& local,
                       const std::function<bool()>& givenUp) {
  if (s != INVALID_SOCKET) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  sockaddr_storage from{}, to{};
  int fromLength = 0, toLength = 0;
  // Both ends are resolved in the same family, so bind and connect agree.
  if (!ResolveAddress(local, L"0", family, from, fromLength) ||
      !ResolveAddress(remote, kScanService, family, to, toLength))
    return false;
  sockets::Socket opened(family, SOCK_STREAM, IPPROTO_TCP);
  // The operating system's own connect time-out is minutes long; a scanner
  // that does not answer must not hold the caller that long.
  if (!opened.IsOpen() || bind(opened.Get(), reinterpret_cast<sockaddr*>(&from), fromLength) != 0 ||
      !sockets::ConnectBounded(opened.Get(), reinterpret_cast<sockaddr*>(&to), toLength, kConnectTimeoutMs, givenUp))
    return FailClosing(opened);
  // Commands are small and each waits for the scanner: none may sit in the
  // send buffer waiting for the acknowledgement of the one before.
  const BOOL noDelay = TRUE;
  setsockopt(opened.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  s = opened.Release();
  return true;
}

int ReceiveTimed(SOCKET s, DWORD ms, void* buffer, int size) {
  if (s == INVALID_SOCKET || !buffer || size <= 0) return -1;
  const sockets::Wait ready = sockets::WaitReadable(s, ms);
  if (ready == sockets::Wait::TimedOut) return 0;
  if (ready == sockets::Wait::Failed) return -1;
  const int n = recv(s, static_cast<char*>(buffer), size, 0);
  // An orderly close by the peer is reported as -1 with WSAECONNRESET, so it cannot be mistaken
  // for the time-out's 0.
  if (n == 0) {
    WSASetLastError(WSAECONNRESET);
    return -1;
  }
  return n < 0 ? -1 : n;
}

int SendBytes(SOCKET s, const void* data, int length, const sockaddr_storage* to, int toLength) {
  // A datagram is sent in one call, and sendto's result is returned as it is.
  if (to) return sendto(s, static_cast<const char*>(data), length, 0, reinterpret_cast<const sockaddr*>(to), toLength);
  // A stream may take the bytes in several parts.
  return sockets::SendWhole(s, data, length) == length ? length : -1;
}

// The caller's variable becomes INVALID_SOCKET before the socket is shut down and closed, so it
// can be passed to the open functions again.
void CloseSocket(SOCKET& s) { sockets::Socket(std::exchange(s, INVALID_SOCKET)).ShutdownAndClose(SD_BOTH); }

}  // namespace pellam::net
