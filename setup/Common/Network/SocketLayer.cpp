/*
 * Wraps Winsock and the IP helper API for the installer's device talk: it resolves names, opens a
 * broadcast-capable UDP socket or connects TCP to the device port, sends data, runs request/reply
 * rounds, and lists the local Ethernet and Wi-Fi addresses. The opening functions take a caller's
 * Socket and refuse it if it is already open. They build a fresh socket and move it into the
 * caller's only on success. On failure the fresh socket is closed, and the Winsock error is left
 * in the thread's last error.
 */
#include "Common/Network/SocketLayer.h"

#include "Common/CommonFunc.h"
#include "Formats/DeviceFormats.h"

#include <win/iphlpapi.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::optional<sockets::Address> ResolveWith(const std::string& host, const std::string& service, int family,
                                            int flags) {
  addrinfo hints{};
  hints.ai_flags = flags;
  hints.ai_family = family;
  return sockets::Resolve(host.c_str(), service.c_str(), hints);
}

// An already open socket is left as it is, and the failure is reported as ERROR_ACCESS_DENIED.
bool RefuseOpenSocket(const sockets::Socket& socket) {
  if (!socket.IsOpen()) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

// Binding to service "0" lets the system choose the local port. An empty local text binds to the
// host's own name.
bool BindTo(const sockets::Socket& socket, const CString& local, int family) {
  sockets::Address address;
  return ResolveAddress(local, L"0", family, address) && bind(socket.Get(), address.Get(), address.length) == 0;
}

// The Winsock error is read before Close, so the closing cannot replace the cause that the caller
// sees.
void FailWithSocketError(sockets::Socket& socket) {
  const int error = WSAGetLastError();
  socket.Close();
  SetLastError(static_cast<DWORD>(error));
}

bool IsEthernetOrWifi(ULONG type) { return type == IF_TYPE_ETHERNET_CSMACD || type == IF_TYPE_IEEE80211; }

// The first call only asks for the buffer size. ERROR_NO_DATA means there are no adapters, which
// counts as success with nothing added.
bool ListLocalAddresses(ULONG family, std::vector<CString>& list, bool linkLocalOnly) {
  ULONG size = 0;
  ULONG result = GetAdaptersAddresses(family, 0, nullptr, nullptr, &size);
  if (result == ERROR_NO_DATA) return true;
  if (result != ERROR_BUFFER_OVERFLOW) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (!buffer) return false;
  auto* adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get());
  if (GetAdaptersAddresses(family, 0, nullptr, adapters, &size) != ERROR_SUCCESS) return false;
  for (auto* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
    if (!IsEthernetOrWifi(adapter->IfType)) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      wchar_t text[256] = {};
      DWORD length = static_cast<DWORD>(std::size(text));
      // A single address that cannot be turned into text fails the whole listing, keeping whatever
      // was already appended.
      if (WSAAddressToStringW(unicast->Address.lpSockaddr, static_cast<DWORD>(unicast->Address.iSockaddrLength),
                              nullptr, text, &length) != 0)
        return false;
      CString address(text);
      // The test for link-local addresses is a case-insensitive "FE80" prefix on the text form.
      if (linkLocalOnly && address.Left(4).CompareNoCase(L"FE80") != 0) continue;
      list.push_back(address);
    }
  }
  return true;
}

}  // namespace

bool GetLocalHostName(CString& name) {
  char host[260] = {};
  if (gethostname(host, sizeof host) != 0) return false;
  const hostent* entry = gethostbyname(host);
  // The canonical name from the resolver is preferred. If lookup gives none, the bare host name is
  // used.
  name = FromAnsi(entry != nullptr && entry->h_name != nullptr ? entry->h_name : host);
  return true;
}

bool ResolveAddress(const CString& host, const CString& service, int family, sockets::Address& address) {
  CString name = host;
  if (name.IsEmpty() && !GetLocalHostName(name)) return false;
  const std::string hostBytes = ToAnsi(name);
  const std::string serviceBytes = service.IsEmpty() ? std::string("0") : ToAnsi(service);
  // A literal address is tried first, without any lookup. Only after that fails is the name
  // resolved, limited to the address families configured on the host.
  auto found = ResolveWith(hostBytes, serviceBytes, family, AI_NUMERICHOST);
  if (!found) found = ResolveWith(hostBytes, serviceBytes, family, AI_ADDRCONFIG);
  if (!found) {
    SetLastError(static_cast<DWORD>(WSAGetLastError()));
    return false;
  }
  address = *found;
  return true;
}

bool OpenUdpSocket(const CString& local, int family, sockets::Socket& socket) {
  if (RefuseOpenSocket(socket)) return false;
  sockets::Socket fresh(family, SOCK_DGRAM, IPPROTO_UDP);
  if (!fresh.IsOpen()) return false;
  // Broadcast is enabled only for IPv4, since IPv6 has no broadcast.
  if ((family == AF_INET && !sockets::EnableBroadcast(fresh.Get())) || !BindTo(fresh, local, family)) {
    FailWithSocketError(fresh);
    return false;
  }
  socket = std::move(fresh);
  return true;
}

bool ConnectTcpSocket(int family, const CString& local, sockets::Socket& socket, const CString& device) {
  if (RefuseOpenSocket(socket)) return false;
  sockets::Socket fresh(family, SOCK_STREAM, IPPROTO_TCP);
  if (!fresh.IsOpen()) return false;
  sockets::Address peer;
  if (!BindTo(fresh, local, family) || !ResolveAddress(device, std::to_wstring(kDevicePort).c_str(), family, peer) ||
      !sockets::ConnectBounded(fresh.Get(), peer, kConnectWaitMs)) {
    FailWithSocketError(fresh);
    return false;
  }
  socket = std::move(fresh);
  return true;
}

int SendData(const sockets::Socket& socket, int length, const char* data, const sockets::Address* to) {
  if (!socket.IsOpen() || data == nullptr) return -1;
  // With a target address this is a datagram send, and without one a send on the connected socket.
  // Either kind of failure answers -1.
  const int sent = to != nullptr ? sendto(socket.Get(), data, length, 0, to->Get(), to->length)
                                 : send(socket.Get(), data, length, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

bool AskInRounds(const sockets::Socket& socket, std::span<const sockets::Address> to, std::span<const char> request,
                 int rounds, std::size_t replyBytes,
                 const std::function<bool(std::span<const char> reply, const sockets::Address& sender)>& onReply) {
  // Each round sends the request to every address again. It then collects replies until one wait
  // of kReceiveWaitMs passes quietly or the round reaches kRoundLimitMs. Only datagrams reach
  // onReply, and the first reply it accepts ends everything with true.
  for (int round = 0; round < rounds; ++round) {
    const sockets::QuietLimits limits{
        .waitMs = kReceiveWaitMs, .quietWaits = 1, .deadline = sockets::Deadline::After(kRoundLimitMs)};
    for (const sockets::Address& address : to)
      SendData(socket, static_cast<int>(request.size()), request.data(), &address);
    int quiet = 0;
    const sockets::QuietEnd end =
        sockets::ReceiveUntilQuiet(socket.Get(), replyBytes, limits, quiet, [&](const sockets::Arrival& arrival) {
          return arrival.kind == sockets::Arrival::Kind::Datagram && onReply(arrival.bytes, *arrival.from);
        });
    if (end == sockets::QuietEnd::Stopped) return true;
  }
  return false;
}

CString AddressToText(const sockets::Address& address) {
  CString text = sockets::HostText(address.Get(), address.length).c_str();
  // The scope suffix is removed, so "fe80::1%12" becomes "fe80::1".
  const int scope = text.Find(L'%');
  return scope < 0 ? text : text.Left(scope);
}

ULONG HostToIPv4Number(const CString& text) {
  CString name = text;
  if (name.IsEmpty() && !GetLocalHostName(name)) return INADDR_NONE;
  const std::string bytes = ToAnsi(name);
  const ULONG number = inet_addr(bytes.c_str());
  if (number != INADDR_NONE || bytes == "255.255.255.255") return ntohl(number);
  const hostent* entry = gethostbyname(bytes.c_str());
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list == nullptr ||
      entry->h_addr_list[0] == nullptr)
    return INADDR_NONE;
  ULONG address = 0;
  std::memcpy(&address, entry->h_addr_list[0], sizeof address);
  return ntohl(address);
}

ULONG GetAdapterMask(const CString& local) {
  // The first try uses 648 bytes. On overflow, the call is made once more with the size that the
  // API reported.
  ULONG size = 648;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (!buffer) return INADDR_NONE;
  ULONG result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer.reset(new (std::nothrow) BYTE[size]);
    if (!buffer) return INADDR_NONE;
    result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  }
  if (result != ERROR_SUCCESS) return INADDR_NONE;
  const std::string wanted = ToAnsi(local);
  for (auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()); adapter != nullptr; adapter = adapter->Next)
    if (wanted == adapter->IpAddressList.IpAddress.String)
      return ntohl(inet_addr(adapter->IpAddressList.IpMask.String));
  return INADDR_NONE;
}

bool ListLocalIPv4Addresses(std::vector<CString>& list) { return ListLocalAddresses(AF_INET, list, false); }
bool ListLocalIPv6LinkLocal(std::vector<CString>& list) { return ListLocalAddresses(AF_INET6, list, true); }
