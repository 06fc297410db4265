#include "ScannerDiscovery.h"

#include "ModuleSettings.h"
#include "ScannerSocket.h"
#include "Trace.h"

#include <platform/ext.h>
#include <scan_common/scan_codes.h>
#include <win/iphlpapi.h>
#include <win/kernel.h>
#include <win/text.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>

namespace {

// ANSI text both ways, as the device and the address functions speak it.
std::string ToAnsi(const std::wstring& text) { return std::string(CW2A(text.c_str())); }
std::wstring FromAnsi(std::string_view bytes) {
  return CString(bytes.data(), static_cast<int>(bytes.size())).GetString();
}

using quorra::DatagramSocket;
using quorra::NumericAddress;
using sockets::Address;

constexpr DWORD kWaitMs = 100;
constexpr int kEmptyWaitsPerRound = 3;
// However busy the network, a search round ends this long after its request,
// and a search keeps at most this many scanners: a host that never stops
// sending can neither hold the page nor grow its list, and only scanners
// count against the list's bound, so no number of other datagrams ends a
// round before a scanner's reply.
constexpr ULONGLONG kRoundLimitMs = 2000;
constexpr size_t kMaxSearchedScanners = 256;
// A check waits this many times for its answer, and never longer than that
// from its request.
constexpr int kCheckWaits = 8;
constexpr size_t kSearchReadBytes = 512;
constexpr size_t kMaxZone = 7;

struct LocalAddress {
  std::string address;  // IPv6 with "%zone"
  std::string mask;     // IPv4 only
};

bool StartsWithFe80(const std::string& text) {
  return text.size() >= 4 && (text[0] == 'f' || text[0] == 'F') && (text[1] == 'e' || text[1] == 'E') &&
         text[2] == '8' && text[3] == '0';
}

// The "%zone" that ends an IPv6 address text; empty when there is none.
std::string ZoneOf(const std::string& text) {
  const size_t percent = text.find('%');
  return percent == std::string::npos ? std::string() : text.substr(percent);
}

// The unicast addresses of the Ethernet and wireless adapters (IPv6: the
// link-local ones, with their zones).
std::vector<LocalAddress> LocalAddresses(int family) {
  ULONG size = 0;
  GetAdaptersAddresses(static_cast<ULONG>(family), 0, nullptr, nullptr, &size);
  std::vector<uint8_t> buffer(size);
  auto* adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
  std::vector<LocalAddress> found;
  if (size == 0 || GetAdaptersAddresses(static_cast<ULONG>(family), 0, nullptr, adapters, &size) != NO_ERROR)
    return found;
  for (auto* a = adapters; a; a = a->Next) {
    if (a->IfType != IF_TYPE_ETHERNET_CSMACD && a->IfType != IF_TYPE_IEEE80211) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const std::string text = ToAnsi(sockets::HostText(u->Address.lpSockaddr, u->Address.iSockaddrLength));
      if (text.empty() || text.size() > 255) continue;
      // A link-local address is of use only with the zone that names its link.
      if (family == AF_INET6 && (!StartsWithFe80(text) || ZoneOf(text).empty())) continue;
      found.push_back({text, {}});
    }
  }
  return found;
}

// The mask of the adapter whose first address is `address`; all ones when none.
std::string MaskOf(const std::string& address) {
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  std::vector<uint8_t> buffer(size);
  auto* adapters = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
  if (size != 0 && GetAdaptersInfo(adapters, &size) == NO_ERROR) {
    for (auto* a = adapters; a; a = a->Next)
      if (address == a->IpAddressList.IpAddress.String) return a->IpAddressList.IpMask.String;
  }
  return "255.255.255.255";
}

// The same host, IPv6: on the same link too where both name theirs, since a
// link-local address names a host of its link only.
bool SameHost(const Address& a, const Address& b) {
  if (a.Family() != b.Family()) return false;
  if (a.Family() == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a.storage).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b.storage).sin_addr.s_addr;
  }
  const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a.storage);
  const auto& b6 = reinterpret_cast<const sockaddr_in6&>(b.storage);
  const bool sameLink = a6.sin6_scope_id == 0 || b6.sin6_scope_id == 0 || a6.sin6_scope_id == b6.sin6_scope_id;
  return sameLink && std::memcmp(&a6.sin6_addr, &b6.sin6_addr, sizeof(in6_addr)) == 0;
}

std::wstring WithoutZone(const std::wstring& text) { return text.substr(0, text.find(L'%')); }

// A searched scanner joins the list when its address is new and the list
// is not full; true once it is full.
bool AppendSearched(std::vector<tagDeviceInfo>& devices, const std::wstring& address, const quorra::Datagram& reply) {
  if (devices.size() < kMaxSearchedScanners)
    AppendIfNew(devices, DeviceFromReply(kDeviceSearched, address, reply.bytes.data()));
  return devices.size() >= kMaxSearchedScanners;
}

// The status reply a wait brought: a datagram longer than the bytes read
// counts with its first ones. `failed` when the wait or the receive failed.
std::optional<quorra::Datagram> StatusReplyOf(const sockets::Arrival& arrival, bool& failed) {
  using Kind = sockets::Arrival::Kind;
  const bool cut = arrival.kind == Kind::ReceiveFailed && arrival.error == WSAEMSGSIZE;
  failed = arrival.kind == Kind::WaitFailed || (arrival.kind == Kind::ReceiveFailed && !cut);
  if (arrival.kind != Kind::Datagram && !cut) return std::nullopt;
  quorra::Datagram datagram{{arrival.bytes.begin(), arrival.bytes.end()}, *arrival.from};
  if (!IsStatusReply(datagram.bytes)) return std::nullopt;
  return datagram;
}

// Sends the request and takes the first status reply from `target` (any
// other sender's datagrams pass by uncounted) within eight waits of 100 ms
// that bring nothing, and never later than that after the request; 1 with
// the reply copied.
int AskOnce(DatagramSocket& socket, const std::vector<uint8_t>& request, const Address& target, uint8_t* reply) {
  if (!socket.SendTo(request, target)) return 0;
  const sockets::QuietLimits limits{
      .waitMs = kWaitMs, .quietWaits = kCheckWaits, .deadline = sockets::Deadline::After(kCheckWaits * kWaitMs)};
  int quiet = 0;
  bool answered = false;
  socket.ReceiveUntilQuiet(kSearchReadBytes, limits, quiet, [&](const sockets::Arrival& arrival) {
    bool failed = false;
    const auto datagram = StatusReplyOf(arrival, failed);
    if (!datagram || !SameHost(datagram->from, target)) return failed;
    std::memcpy(reply, datagram->bytes.data(), kStatusReplySize);
    answered = true;
    return true;
  });
  return answered ? 1 : 0;
}

// One round of a search: sends the request to `to`, then hands every status
// reply to `accept` until the wait that brings nothing brings `empty` (the
// caller decides over how many rounds it counts) to three, a failed receive,
// `accept` answering that the list is full, or kRoundLimitMs after the
// request. False when the request could not be sent.
template <class Accept>
bool SearchRound(DatagramSocket& socket, const std::vector<uint8_t>& request, const Address& to, int& empty,
                 Accept accept) {
  if (!socket.SendTo(request, to)) return false;
  const sockets::QuietLimits limits{
      .waitMs = kWaitMs, .quietWaits = kEmptyWaitsPerRound, .deadline = sockets::Deadline::After(kRoundLimitMs)};
  socket.ReceiveUntilQuiet(kSearchReadBytes, limits, empty, [&](const sockets::Arrival& arrival) {
    bool failed = false;
    const auto datagram = StatusReplyOf(arrival, failed);
    return failed || (datagram && accept(*datagram));
  });
  return true;
}

}  // namespace

void ScannerSearch::LoadPrefix() {
  if (Prefix[0] == 0) Prefix = QuorraConfig().RequestPrefix;
}

std::vector<uint8_t> ScannerSearch::Request() const {
  const auto request = scan::MakeStatusRequest(std::span(Prefix).first(4), GetTickCount());
  return {request.begin(), request.end()};
}

bool ParseIPv4Address(std::wstring& text) {
  const std::string ansi = ToAnsi(text);
  const ULONG address = inet_addr(ansi.c_str());
  if (address == INADDR_NONE || address == 0) return false;
  in_addr in{};
  in.s_addr = address;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in, dotted, sizeof dotted);
  text = FromAnsi(dotted);
  return true;
}

bool IsIPv6Text(std::wstring_view text) {
  if (const size_t percent = text.find(L'%'); percent != std::wstring_view::npos) {
    const std::wstring_view zone = text.substr(percent + 1);
    const auto zoneCharacter = [](wchar_t c) { return c < 0x80 && std::isalnum(static_cast<int>(c)); };
    if (zone.empty() || !std::all_of(zone.begin(), zone.end(), zoneCharacter)) return false;
    text = text.substr(0, percent);
  }
  if (text.empty() || text.back() == L':') return false;  // the last group must be there
  const size_t gap = text.find(L"::");
  if (gap != std::wstring_view::npos && text.find(L"::", gap + 1) != std::wstring_view::npos) return false;
  int groups = 0, emptyFields = 0;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find(L':', start), text.size());
    const std::wstring_view group = text.substr(start, end - start);
    if (group.empty()) {
      ++emptyFields;
    } else if (group.size() > 4 ||
               !std::all_of(group.begin(), group.end(), [](wchar_t c) { return std::iswxdigit(c); })) {
      return false;
    } else {
      ++groups;
    }
    start = end + 1;
  }
  // Empty fields only make up the "::": two when it leads, one inside.
  if (gap == std::wstring_view::npos) return emptyFields == 0 && groups == 8;
  return emptyFields == (gap == 0 ? 2 : 1) && groups <= 7;
}

bool IsIPv6Address(const std::wstring& text) {
  addrinfoW hints{};
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfoW* found = nullptr;
  const int error = GetAddrInfoW(text.c_str(), nullptr, &hints, &found);
  if (error == 0) {
    FreeAddrInfoW(found);
    return true;
  }
  // Before the socket library is started the resolver cannot tell: the text
  // itself must show the address.
  return error == WSANOTINITIALISED && IsIPv6Text(text);
}

bool IsStatusReply(const std::vector<uint8_t>& datagram) {
  return datagram.size() >= kStatusReplySize &&
         datagram[scan::port_status::kReplyMark] == scan::port_status::kReplyMarkValue;
}

tagDeviceInfo DeviceFromReply(DeviceKind kind, const std::wstring& address, const uint8_t* reply) {
  tagDeviceInfo device{};
  device.Kind = kind;
  SetDeviceAddress(device, address);
  device.NameLength = reply[scan::port_status::kNameLength];
  const size_t length = std::min<size_t>(
      {static_cast<size_t>(device.NameLength), kStatusReplySize - scan::port_status::kName, kDeviceNameLength - 1});
  platform::ext::toUtf16Field(
      device.Name, FromAnsi(std::string_view(reinterpret_cast<const char*>(reply + scan::port_status::kName), length)));
  return device;
}

int SearchScannerIP_In_LAN(ScannerSearch& search, std::vector<tagDeviceInfo>& devices) {
  const auto locals = LocalAddresses(AF_INET);
  if (locals.empty()) return 0;
  search.LoadPrefix();
  sockets::WinsockSession session;
  if (!session.Started()) return 0;
  const std::vector<uint8_t> request = search.Request();
  const auto broadcast = NumericAddress("255.255.255.255", AF_INET, kScannerPort);
  for (const LocalAddress& local : locals) {
    const ULONG mask = inet_addr(MaskOf(local.address).c_str());
    const ULONG self = inet_addr(local.address.c_str());
    const auto bound = NumericAddress(local.address, AF_INET, kScannerPort);
    DatagramSocket socket(AF_INET);
    if (!bound || !broadcast || !socket.valid() || !socket.EnableBroadcast() || !socket.Bind(*bound)) continue;
    const auto accept = [&](const quorra::Datagram& datagram) {
      const ULONG sender = reinterpret_cast<const sockaddr_in&>(datagram.from.storage).sin_addr.s_addr;
      if ((sender & mask) != (self & mask)) return false;
      return AppendSearched(devices, sockets::HostText(datagram.from.Get(), datagram.from.length), datagram);
    };
    for (int round = 0; round < 2 && devices.size() < kMaxSearchedScanners; ++round) {
      int empty = 0;  // three waits without an answer end each round
      if (!SearchRound(socket, request, *broadcast, empty, accept)) break;
    }
  }
  return 1;
}

int SearchScannerIP_In_LAN_v6(ScannerSearch& search, std::vector<tagDeviceInfo>& devices) {
  WriteTrace(L"Enter in CSettingBoxPage::SearchScannerIP_In_LAN_v6!\n");
  const auto locals = LocalAddresses(AF_INET6);
  if (locals.empty()) return 0;
  search.LoadPrefix();
  sockets::WinsockSession session;
  if (!session.Started()) return 0;
  const std::vector<uint8_t> request = search.Request();
  for (const LocalAddress& local : locals) {
    const std::string zone = ZoneOf(local.address);
    const auto bound = NumericAddress(local.address, AF_INET6, kScannerPort);
    const auto group = NumericAddress(search.Group + zone, AF_INET6, kScannerPort);
    DatagramSocket socket(AF_INET6);
    if (!bound || !group || !socket.valid() || !socket.MakeNonBlocking() || !socket.Bind(*bound)) continue;
    const auto accept = [&](const quorra::Datagram& datagram) {
      // The zone that reaches the sender is the local link's.
      return AppendSearched(devices,
                            WithoutZone(sockets::HostText(datagram.from.Get(), datagram.from.length)) + FromAnsi(zone),
                            datagram);
    };
    int empty = 0;  // three waits without an answer over both rounds: the second ends at its first
    for (int round = 0; round < 2 && devices.size() < kMaxSearchedScanners; ++round) {
      if (!SearchRound(socket, request, *group, empty, accept)) break;
    }
  }
  return 1;
}

int CheckScannerIP(ScannerSearch& search, const std::wstring& address, uint8_t* reply) {
  search.LoadPrefix();
  sockets::WinsockSession session;
  const auto target = NumericAddress(ToAnsi(address), AF_INET, kScannerPort);
  DatagramSocket socket(AF_INET);
  if (!session.Started() || !target || !socket.valid()) return 0;
  return AskOnce(socket, search.Request(), *target, reply);
}

int CheckScannerIP_v6(std::wstring& address, ScannerSearch& search, uint8_t* reply) {
  const auto locals = LocalAddresses(AF_INET6);
  if (locals.empty()) return 0;
  search.LoadPrefix();
  sockets::WinsockSession session;
  const auto any = NumericAddress("::", AF_INET6, kScannerPort);
  DatagramSocket socket(AF_INET6);
  if (!session.Started() || !any || !socket.valid() || !socket.MakeNonBlocking() || !socket.Bind(*any)) return 0;
  const std::string typed = ToAnsi(address.substr(0, 127));
  for (const LocalAddress& local : locals) {
    std::string target = typed;
    if (typed.find('%') == std::string::npos && StartsWithFe80(typed))
      target += ZoneOf(local.address).substr(0, kMaxZone + 1);
    const auto resolved = NumericAddress(target, AF_INET6, kScannerPort);
    if (!resolved || !AskOnce(socket, search.Request(), *resolved, reply)) continue;
    if (StartsWithFe80(target)) address = FromAnsi(target);
    return 1;
  }
  return 0;
}
