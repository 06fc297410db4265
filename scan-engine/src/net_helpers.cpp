#include "net_helpers.h"

#include <win/iphlpapi.h>
#include <win/text.h>

#include <platform/clock.h>

#include <cstring>
#include <cwctype>
#include <memory>

namespace pellam::net {

namespace {

std::vector<std::wstring> ListLocal(ULONG family) {
  std::vector<std::wstring> out;
  ULONG size = 0;
  if (GetAdaptersAddresses(family, 0, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return out;
  auto buffer = std::make_unique<std::byte[]>(size);
  auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
  if (GetAdaptersAddresses(family, 0, nullptr, adapters, &size) != NO_ERROR) return out;
  for (auto* a = adapters; a; a = a->Next) {
    if (a->IfType != IF_TYPE_ETHERNET_CSMACD && a->IfType != IF_TYPE_IEEE80211) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const std::wstring text = AddressToText(u->Address.lpSockaddr, u->Address.iSockaddrLength);
      if (text.empty()) return out;
      out.push_back(text);
    }
  }
  return out;
}

bool ParseAddress(const std::wstring& text, int family, sockaddr_storage& out) {
  std::wstring copy = text;
  int length = sizeof out;
  std::memset(&out, 0, sizeof out);
  return WSAStringToAddressW(copy.data(), family, nullptr, reinterpret_cast<sockaddr*>(&out), &length) == 0;
}

int Length(int family) { return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

}  // namespace

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += (c > 0 && c < 128) ? static_cast<char>(c) : '?';
  return out;
}

std::vector<std::wstring> ListLocalIPv4Addresses() { return ListLocal(AF_INET); }
std::vector<std::wstring> ListLocalIPv6Addresses() { return ListLocal(AF_INET6); }

uint32_t GetSubnetMask(const std::wstring& local) {
  ULONG size = 0;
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
  const ULONG value = inet_addr(Narrow(text).c_str());
  if (value == INADDR_NONE && Narrow(text) != "255.255.255.255") return false;
  address = ntohl(value);
  return true;
}

bool SharesSubnet(const std::wstring& local, const std::wstring& scanner) {
  uint32_t a = 0, b = 0;
  if (!TextToIPv4(local, a) || !TextToIPv4(scanner, b)) return false;
  const uint32_t mask = GetSubnetMask(local);
  return (mask & a) == (mask & b);
}

bool ResolveAddress(const std::wstring& host, const std::wstring& service, int family, sockaddr_storage& out,
                    int& length) {
  std::memset(&out, 0, sizeof out);
  length = 0;
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const std::string port = Narrow(service.empty() ? L"0" : service);
  if (getaddrinfo(Narrow(host).c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
  std::memcpy(&out, found->ai_addr, found->ai_addrlen);
  length = static_cast<int>(found->ai_addrlen);
  freeaddrinfo(found);
  return true;
}

std::wstring AddressToText(const sockaddr* address, int length) {
  sockaddr_storage copy{};
  std::memcpy(&copy, address, static_cast<size_t>(std::min<int>(length, sizeof copy)));
  // The text without a port.
  if (copy.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&copy)->sin_port = 0;
  else if (copy.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&copy)->sin6_port = 0;
  else
    return {};
  wchar_t text[64] = {};
  DWORD size = 64;
  if (WSAAddressToStringW(reinterpret_cast<sockaddr*>(&copy), static_cast<DWORD>(Length(copy.ss_family)), nullptr, text,
                          &size) != 0)
    return {};
  return text;
}

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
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
  if (s.size() < 2 || s.size() > 42) return false;
  size_t i = 0;
  int colons = 0, run = 0, groupDigits = 0;
  bool doubleColon = false, previousCounted = false;
  if (s[0] == L':') {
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
      if (++run >= 3 || ++colons > 8) return false;
      if (previousCounted) doubleColon = true;
      previousCounted = true;
      groupDigits = 0;
      continue;
    }
    if (!std::iswxdigit(c) || ++groupDigits > 4) return false;
    run = 0;
    previousCounted = false;
  }
  const size_t end = s.find(L'%') == std::wstring::npos ? s.size() : s.find(L'%');
  const bool endsInSingleColon = end >= 1 && s[end - 1] == L':' && !(end >= 2 && s[end - 2] == L':' && doubleColon);
  if (endsInSingleColon) return false;
  return colons >= 7 || doubleColon;
}

bool MatchIPv6Scope(const std::wstring& local, std::wstring& remote) {
  sockaddr_storage l{}, r{};
  if (!ParseAddress(local, AF_INET6, l) || !ParseAddress(remote, AF_INET6, r)) return false;
  auto& l6 = reinterpret_cast<sockaddr_in6&>(l);
  auto& r6 = reinterpret_cast<sockaddr_in6&>(r);
  if (std::memcmp(&l6.sin6_addr, &r6.sin6_addr, 2) != 0) return false;
  if (l6.sin6_scope_id == r6.sin6_scope_id) return true;
  if (l6.sin6_scope_id == 0 || r6.sin6_scope_id != 0) return false;
  r6.sin6_scope_id = l6.sin6_scope_id;
  remote = AddressToText(reinterpret_cast<sockaddr*>(&r), sizeof(sockaddr_in6));
  return !remote.empty();
}

bool OpenUdpSocket(const std::wstring& local, int family, SOCKET& s) {
  if (s != INVALID_SOCKET) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  sockaddr_storage address{};
  int length = 0;
  if (!ResolveAddress(local, L"0", family, address, length)) return false;
  s = socket(family, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return false;
  const BOOL on = TRUE;
  if ((family == AF_INET &&
       setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) ||
      bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    CloseSocket(s);
    return false;
  }
  return true;
}

bool OpenTcpConnection(const std::wstring& remote, int family, SOCKET& s, const std::wstring& local) {
  if (s != INVALID_SOCKET) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  sockaddr_storage from{}, to{};
  int fromLength = 0, toLength = 0;
  if (!ResolveAddress(local, L"0", family, from, fromLength) ||
      !ResolveAddress(remote, kScanService, family, to, toLength))
    return false;
  s = socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  bool ok = bind(s, reinterpret_cast<sockaddr*>(&from), fromLength) == 0 && ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
  if (ok && connect(s, reinterpret_cast<sockaddr*>(&to), toLength) != 0) {
    // The system's own time-out is minutes long; a scanner that does not
    // answer must not hold the caller that long.
    ok = WSAGetLastError() == WSAEWOULDBLOCK;
    if (ok) {
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      timeval limit{kConnectTimeoutMs / 1000, 0};
      int error = 0, errorLength = sizeof error;
      ok = select(0, nullptr, &writable, nullptr, &limit) == 1 &&
           getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorLength) == 0 && error == 0;
    }
  }
  nonBlocking = 0;
  // Commands are small and each waits for the scanner: none may sit in the
  // send buffer waiting for the acknowledgement of the one before.
  const BOOL noDelay = TRUE;
  if (ok) setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  if (!ok || ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    CloseSocket(s);
    return false;
  }
  return true;
}

int ReceiveTimed(SOCKET s, DWORD ms, void* buffer, int size, sockaddr_storage* from) {
  if (s == INVALID_SOCKET || !buffer || size <= 0) return -1;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval limit{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  const int ready = select(0, &readable, nullptr, nullptr, &limit);
  if (ready == 0) return 0;
  if (ready < 0) return -1;
  int fromLength = sizeof(sockaddr_storage);
  const int n = from ? recvfrom(s, static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(from), &fromLength)
                     : recv(s, static_cast<char*>(buffer), size, 0);
  if (n == 0) {
    WSASetLastError(WSAECONNRESET);
    return -1;
  }
  return n < 0 ? -1 : n;
}

int SendBytes(SOCKET s, const void* data, int length, const sockaddr_storage* to, int toLength) {
  if (to) return sendto(s, static_cast<const char*>(data), length, 0, reinterpret_cast<const sockaddr*>(to), toLength);
  // A stream may take the bytes in several parts.
  int sent = 0;
  while (sent < length) {
    const int n = send(s, static_cast<const char*>(data) + sent, length - sent, 0);
    if (n <= 0) return -1;
    sent += n;
  }
  return sent;
}

void CloseSocket(SOCKET& s) {
  if (s == INVALID_SOCKET) return;
  shutdown(s, SD_BOTH);
  closesocket(s);
  s = INVALID_SOCKET;
}

}  // namespace pellam::net
