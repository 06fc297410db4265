/*
 * Finds scanners over USB, IPv4 broadcast and IPv6 link-local multicast, and probes one given
 * address for its status record. Both network searches send a family's status request through
 * Collect, which keeps only datagrams with the reply mark, turns each sender into an address
 * through the search's own accept function, skips addresses already listed and stops at a bound on
 * devices. A USB path belongs to the first family whose vendor, product and interface ids appear
 * in its text. DeviceListText flattens a found list into text, and CopyDeviceList copies that text
 * into a caller's buffer.
 */
#include "discovery.h"

#include <sockets/sockets.h>
#include <win/kernel.h>
#include <win/text.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace pellam {

namespace {

constexpr DWORD kDiscoveryReceiveMs = 1000;
// However busy the network, a round ends this long after its request (the
// longest it waits for a reply), and a search keeps at most this many
// devices: a host that never stops sending can neither hold the search nor
// grow its list, and only devices count against the list's bound, so no
// number of other datagrams ends a round before a scanner's reply.
constexpr ULONGLONG kRoundLimitMs = kDiscoveryReceiveMs;
constexpr size_t kMaxDevices = 256;

// The stated name length is clipped to the record's maximum and to the bytes received past the
// name offset, so a short or overstated reply is never read past its end; the buffer has a spare
// zeroed slot, and a failed conversion (0) gives an empty name.
std::wstring NameOf(const uint8_t* reply, int length) {
  const int stated = reply[scan::port_status::kNameLength];
  const int available = std::max(0, length - static_cast<int>(scan::port_status::kName));
  const int n = std::min({stated, static_cast<int>(scan::port_status::kMaxName), available});
  wchar_t wide[scan::port_status::kMaxName + 1] = {};
  const int converted = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(reply + scan::port_status::kName),
                                            n, wide, static_cast<int>(scan::port_status::kMaxName));
  return std::wstring(wide, static_cast<size_t>(std::max(0, converted)));
}

// A linear search by address text; since one list is shared across rounds, interfaces and
// families, a device that answers for two families is listed once, under the first.
bool Listed(const std::vector<tagDeviceInfo>& devices, const std::wstring& address) {
  return std::any_of(devices.begin(), devices.end(), [&](const tagDeviceInfo& d) { return d.address == address; });
}

// Sends the request to `group` three times and collects the answers, each
// round until a wait brings nothing, its time limit or a full list;
// `accept` turns a datagram's sender into the listed address (empty: drop
// it).
template <typename Accept>
void Collect(SOCKET s, const sockaddr_storage& group, int groupLength, const tagProjectInfo& family,
             std::vector<tagDeviceInfo>& devices, Accept accept) {
  // Built once, so all three rounds send the same bytes with the same tick value.
  const auto request = StatusRequest(family, GetTickCount());
  // The callback returns true once the list reaches kMaxDevices, and this test then keeps further
  // rounds from starting.
  for (int round = 0; round < 3 && devices.size() < kMaxDevices; ++round) {
    const sockets::QuietLimits limits{
        .waitMs = kDiscoveryReceiveMs, .quietWaits = 1, .deadline = sockets::Deadline::After(kRoundLimitMs)};
    net::SendBytes(s, request.data(), static_cast<int>(request.size()), &group, groupLength);
    int quiet = 0;
    // A receive that fails is passed over like a datagram that is no reply.
    sockets::ReceiveUntilQuiet(s, sizeof(scan::tagPortStatus), limits, quiet, [&](const sockets::Arrival& arrival) {
      if (arrival.kind != sockets::Arrival::Kind::Datagram) return false;
      const auto* reply = reinterpret_cast<const uint8_t*>(arrival.bytes.data());
      const int n = static_cast<int>(arrival.bytes.size());
      // A datagram must reach past the reply-mark byte and carry the expected value there;
      // anything shorter or different adds nothing.
      if (n <= static_cast<int>(scan::port_status::kReplyMark) ||
          reply[scan::port_status::kReplyMark] != scan::port_status::kReplyMarkValue)
        return false;
      const std::wstring address = accept(arrival.from->storage);
      if (address.empty() || Listed(devices, address)) return false;
      tagDeviceInfo device;
      // Network devices get kind 1; USB devices get kind 0.
      device.kind = 1;
      // Caps and name are read only when the datagram is long enough to hold them; otherwise flags
      // is 0 and the name is empty.
      device.flags = n > static_cast<int>(scan::port_status::kCaps) ? reply[scan::port_status::kCaps] : 0;
      device.familyId = family.id;
      device.address = address;
      device.name = n > static_cast<int>(scan::port_status::kNameLength) ? NameOf(reply, n) : L"";
      devices.push_back(device);
      return devices.size() >= kMaxDevices;
    });
  }
}

}  // namespace

std::wstring DeviceListText(const std::vector<tagDeviceInfo>& devices) {
  std::wstring text;
  for (const auto& d : devices) {
    std::wstring name = d.name;
    std::replace_if(
        name.begin(), name.end(), [](wchar_t c) { return c == L',' || c == L';'; }, L' ');
    text += std::to_wstring(d.kind) + L"," + std::to_wstring(d.flags) + L"," + std::to_wstring(d.familyId) + L"," +
            d.address + L"," + name + L";";
  }
  return text;
}

// A null buffer returns 0 and a cch of zero or less returns cch itself. When the text and its
// terminator do not fit, the buffer gets an empty string and the return is cch, which a successful
// copy never returns. For example, 10 characters with cch 10 give 10 and an empty buffer, while
// cch 11 copies the text and returns 10.
int CopyDeviceList(const std::wstring& text, wchar_t* buffer, int cch) {
  if (!buffer) return 0;
  if (cch <= 0) return cch;
  if (text.size() + 1 > static_cast<size_t>(cch)) {
    buffer[0] = L'\0';
    return cch;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = L'\0';
  return static_cast<int>(text.size());
}

namespace {

constexpr DWORD kUsbDiscoveryPauseMs = 500;
constexpr DWORD kUsbProbePauseMs = 50;
constexpr size_t kMaxAddress = 255;

// The first family whose USB ids the path names decides alone.
const tagProjectInfo* FamilyOfPath(const std::vector<tagProjectInfo>& projects, const std::wstring& path) {
  // The path is upper-cased so that it matches the upper-case hex that %X prints, whatever the
  // path's case.
  std::wstring upper = path;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
  for (const auto& family : projects) {
    wchar_t pattern[32];
    // For example, vid 0x12AB, pid 0x34 and interface 0 give "VID_12AB&PID_0034&MI_00", 23
    // characters, which fits the 32-slot buffer.
    std::swprintf(pattern, 32, L"VID_%.4X&PID_%.4X&MI_%.2X", family.vid, family.pid, family.interfaceNumber);
    if (upper.find(pattern) != std::wstring::npos) return &family;
  }
  return nullptr;
}

}  // namespace

std::vector<tagDeviceInfo> DiscoverUsbScanners(const std::vector<tagProjectInfo>& projects) {
  std::vector<tagDeviceInfo> devices;
  for (const auto& path : ListStillImagePaths()) {
    const tagProjectInfo* family = FamilyOfPath(projects, path);
    uint8_t reply[sizeof(scan::tagPortStatus)] = {};
    // A path cut to fit the record would name no device.
    if (!family || path.size() > kMaxAddress || !ExchangeUsbPortStatus(path, *family, kUsbDiscoveryPauseMs, reply))
      continue;
    // The whole USB record is received, so the name is read against its full length.
    devices.push_back({0, reply[scan::port_status::kCaps], family->id, path, NameOf(reply, sizeof reply)});
  }
  return devices;
}

std::vector<tagDeviceInfo> BroadcastIPv4(const std::vector<tagProjectInfo>& projects) {
  std::vector<tagDeviceInfo> devices;
  sockaddr_storage group{};
  int groupLength = 0;
  net::ResolveAddress(L"255.255.255.255", net::kScanService, AF_INET, group, groupLength);
  for (const auto& family : projects) {
    // Families form the outer loop and each local address gets its own socket, so every family's
    // request leaves through every IPv4 interface.
    for (const auto& local : net::ListLocalIPv4Addresses()) {
      SOCKET s = INVALID_SOCKET;
      if (!net::OpenUdpSocket(local, AF_INET, s)) continue;
      // Once for every datagram a round may bring.
      const net::Subnet subnet = net::SubnetOf(local);
      // A sender is listed only if it lies in the subnet of the local address the socket was
      // opened on.
      Collect(s, group, groupLength, family, devices, [&](const sockaddr_storage& from) {
        const std::wstring address = net::AddressToText(reinterpret_cast<const sockaddr*>(&from), sizeof(sockaddr_in));
        return subnet.Holds(address) ? address : std::wstring();
      });
      net::CloseSocket(s);
    }
  }
  return devices;
}

std::vector<tagDeviceInfo> MulticastIPv6(const std::vector<tagProjectInfo>& projects) {
  std::vector<tagDeviceInfo> devices;
  for (const auto& family : projects) {
    for (const auto& local : net::ListLocalIPv6Addresses()) {
      // Only link-local interfaces, those with an FE80 prefix and a scope after '%', are searched,
      // with the group resolved on that scope.
      std::wstring prefix = local.substr(0, 4);
      std::transform(prefix.begin(), prefix.end(), prefix.begin(), ::towupper);
      const size_t percent = local.find(L'%');
      if (prefix != L"FE80" || percent == std::wstring::npos) continue;
      const std::wstring scope = local.substr(percent + 1);
      sockaddr_storage group{};
      int groupLength = 0;
      SOCKET s = INVALID_SOCKET;
      if (!net::ResolveAddress(L"ff12::fb88:1%" + scope, net::kScanService, AF_INET6, group, groupLength) ||
          !net::OpenUdpSocket(local, AF_INET6, s))
        continue;
      Collect(s, group, groupLength, family, devices, [&](const sockaddr_storage& from) {
        std::wstring address = net::AddressToText(reinterpret_cast<const sockaddr*>(&from), sizeof(sockaddr_in6));
        // The sender's own scope text is replaced by the local interface's scope, so a device
        // reached through two interfaces is listed once for each.
        if (const size_t p = address.find(L'%'); p != std::wstring::npos) address.resize(p);
        return address + L"%" + scope;
      });
      net::CloseSocket(s);
    }
  }
  return devices;
}

namespace {

// Tries each local address of the target's family, for IPv6 only those that MatchIPv6Scope
// accepts; remote is copied afresh on each pass because that call takes it by reference. Returns 1
// at the first exchange that succeeds.
int ProbeFamily(const tagProjectInfo& family, const std::wstring& address, uint8_t* status80) {
  const bool v4 = net::IsIPv4Literal(address.c_str());
  for (const auto& local : v4 ? net::ListLocalIPv4Addresses() : net::ListLocalIPv6Addresses()) {
    std::wstring remote = address;
    SOCKET s = INVALID_SOCKET;
    if (!v4 && !net::MatchIPv6Scope(local, remote)) continue;
    if (!net::OpenUdpSocket(local, v4 ? AF_INET : AF_INET6, s)) continue;
    if (ExchangePortStatus(s, v4 ? AF_INET : AF_INET6, remote, StatusRequest(family, GetTickCount()), status80))
      return 1;
  }
  return 0;
}

}  // namespace

int ProbeUsbScanner(const std::vector<tagProjectInfo>& projects, const std::wstring& path, uint8_t* status80) {
  const auto listed = ListStillImagePaths();
  // The path must be among the still-image paths listed right now, so an unlisted path is refused
  // before any exchange.
  if (std::find(listed.begin(), listed.end(), path) == listed.end()) return 0;
  const tagProjectInfo* family = FamilyOfPath(projects, path);
  uint8_t reply[sizeof(scan::tagPortStatus)] = {};
  if (!family || !ExchangeUsbPortStatus(path, *family, kUsbProbePauseMs, reply)) return 0;
  // The name ends with a zero byte after its length (which stays inside the record).
  const size_t length = std::min<size_t>(reply[scan::port_status::kNameLength], scan::port_status::kMaxName);
  if (scan::port_status::kName + length < sizeof reply) reply[scan::port_status::kName + length] = 0;
  if (status80) std::memcpy(status80, reply, sizeof reply);
  return 1;
}

// Any text that is not an IPv4 or IPv6 literal is taken as a USB path. A nonzero *familyId selects
// that family alone, giving 0 if none has that id; a zero or null familyId tries the families in
// order and writes back the first that answers.
int ProbeScanner(const std::vector<tagProjectInfo>& projects, int* familyId, const wchar_t* address,
                 uint8_t* status80) {
  if (!address) return 0;
  if (!net::IsIPv4Literal(address) && !net::IsIPv6Literal(address)) return ProbeUsbScanner(projects, address, status80);
  if (familyId && *familyId != 0) {
    for (const auto& family : projects)
      if (family.id == *familyId) return ProbeFamily(family, address, status80);
    return 0;
  }
  for (const auto& family : projects) {
    if (ProbeFamily(family, address, status80)) {
      if (familyId) *familyId = family.id;
      return 1;
    }
  }
  return 0;
}

}  // namespace pellam
