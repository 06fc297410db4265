// The adapter lists of IP Helper, laid out in the caller's buffer.
#include <platform/adapters.h>
#include <win/iphlpapi.h>

#include "../files/store_text.h"
#include "address_text.h"
#include "linux_sockets.h"

#include <platform/machine.h>
#include <platform/utf8.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
namespace {

// Guards testList only; adapterList releases it before scanning the machine, so an interface scan
// never runs under the lock.
std::mutex listMutex;
// When set, adapterList returns a copy of this list instead of the machine's adapters or the
// presented setting.
std::optional<std::vector<Adapter>> testList;

// The flags are tested in this order, so an interface marked both loopback and ethernet is
// reported as loopback, and one both wireless and ethernet as IEEE 802.11.
ULONG typeOf(const net::kernel::Interface& interface) {
  if (interface.loopback) return IF_TYPE_SOFTWARE_LOOPBACK;
  if (interface.wireless) return IF_TYPE_IEEE80211;
  if (interface.ethernet) return IF_TYPE_ETHERNET_CSMACD;
  return IF_TYPE_OTHER;
}

// Turns each kernel interface into an Adapter with its addresses as text; an adapter counts as up
// only when the kernel reports it both up and running.
std::vector<Adapter> machineAdapters() {
  std::vector<Adapter> adapters;
  for (const auto& interface : net::kernel::interfaces()) {
    Adapter adapter;
    adapter.name = interface.name;
    adapter.index = interface.index;
    adapter.type = typeOf(interface);
    adapter.up = interface.up && interface.running;
    adapter.physicalAddress.assign(interface.hardwareAddress.begin(), interface.hardwareAddress.end());
    adapter.mtu = interface.mtu;
    for (const auto& address : interface.addresses) {
      // Starts empty, so an address that ntop cannot render is kept as an empty string with its
      // prefix length.
      char text[INET6_ADDRSTRLEN] = "";
      net::kernel::ntop(address.family, address.bytes.data(), text, sizeof text);
      adapter.addresses.push_back({text, address.prefixLength});
    }
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

// The machine setting that presents the loopback network as the machine's
// network: "ORVAN-ADAPTERS 1", then one "address/prefix length" a line. With
// it, the machine has its loopback adapter and one Ethernet adapter on the
// loopback interface holding those addresses, and no other adapter, so that
// programs searching their network find a simulated device on 127.x.y.z and
// send nothing beyond the machine.
constexpr detail::StoreFormat kPresentedFormat{"ORVAN-ADAPTERS", 1};

std::optional<std::filesystem::path> presentedFile() { return machineFile("ipnet", "adapters"); }

std::optional<AdapterAddress> presentedAddress(std::string_view line) {
  const auto slash = line.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  unsigned prefixLength = 0;
  const std::string_view prefix = line.substr(slash + 1);
  const auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), prefixLength);
  if (error != std::errc{} || end != prefix.data() + prefix.size() || prefixLength > 128) return std::nullopt;
  return AdapterAddress{std::string(line.substr(0, slash)), prefixLength};
}

// True only when lstat fails with ENOENT. lstat does not follow links, so a dangling link counts
// as present, and any other errno (a refused look-up) is not taken as absence.
bool absent(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
}

// The adapters the machine state presents, or nullopt when it presents none:
// only when it has no file ipnet/adapters. Any other failure to read that
// file (the machine folder refused or out of reach, a file that is not the
// setting) presents no adapter at all, so that the programs of a simulated
// machine never take the real network's adapters and send beyond the machine.
std::optional<std::vector<Adapter>> presentedAdapters(const std::vector<Adapter>& machine) {
  const auto file = presentedFile();
  std::string bytes;
  detail::StoreText text;
  const int error = detail::readStore(file, kPresentedFormat, bytes, text);
  // Falls back to the real adapters only when the read succeeded, found nothing, and the file does
  // not exist; an existing empty file goes on to the header check below.
  if (!error && text.state == detail::StoreState::Empty && absent(*file)) return std::nullopt;
  if (error || !text.hasHeader()) return std::vector<Adapter>{};
  std::vector<Adapter> adapters;
  // The machine's loopback adapters are kept unchanged, ahead of the presented adapter.
  for (const auto& adapter : machine)
    if (adapter.type == IF_TYPE_SOFTWARE_LOOPBACK) adapters.push_back(adapter);
  Adapter lan;
  lan.name = "loopback-lan";
  // Shares the first loopback adapter's index, so presented link-local addresses get that
  // interface as their scope; with no loopback adapter, 1 is used.
  lan.index = adapters.empty() ? 1 : adapters.front().index;
  lan.physicalAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};  // locally administered
  // Rejected lines are dropped one by one; the adapter is added even when no line is kept.
  for (const auto line : text.records)
    if (auto address = presentedAddress(line)) lan.addresses.push_back(std::move(*address));
  adapters.push_back(std::move(lan));
  return adapters;
}

// An adapter's address as a socket address: IPv4, or IPv6 with the adapter's
// index as the scope of a link-local one.
std::optional<sockaddr_storage> socketAddress(const AdapterAddress& address, unsigned index) {
  sockaddr_storage result{};
  // Text with a colon is never read as IPv4, even if parseIPv4 accepts it; it goes to the IPv6
  // parse below.
  if (auto v4 = net::parseIPv4(address.address); v4 && address.address.find(':') == std::string::npos) {
    auto& in = reinterpret_cast<sockaddr_in&>(result);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = *v4;
    return result;
  }
  auto& in6 = reinterpret_cast<sockaddr_in6&>(result);
  if (!net::parseIPv6(address.address, in6.sin6_addr, in6.sin6_scope_id)) return std::nullopt;
  in6.sin6_family = AF_INET6;
  // fe80::/10: first byte 0xFE and the top two bits of the second byte 10. A scope already written
  // in the text is kept.
  const bool linkLocal = in6.sin6_addr.s6_addr[0] == 0xFE && (in6.sin6_addr.s6_addr[1] & 0xC0) == 0x80;
  if (linkLocal && in6.sin6_scope_id == 0) in6.sin6_scope_id = index;
  return result;
}

// Places records one after the other in the caller's buffer; without a
// buffer (or past its end) it only counts the size they take.
class Layout {
 public:
  // A null buffer sets capacity 0, so every take fails and the layout only measures.
  Layout(void* buffer, std::size_t capacity) : base_(static_cast<char*>(buffer)), capacity_(buffer ? capacity : 0) {}

  template <class T>
  T* take(std::size_t count = 1) {
    // Rounds the offset up to T's alignment, e.g. 13 used bytes with 8-byte alignment place the
    // record at 16.
    used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    const std::size_t at = used_;
    used_ += sizeof(T) * count;
    // used_ has grown even on failure and never shrinks, so the needed total keeps counting and,
    // once past the end, every later take fails too.
    if (used_ > capacity_) return nullptr;
    T* records = reinterpret_cast<T*>(base_ + at);
    // Value construction zeroes plain records, so fields the callers leave unset read as zero or
    // null.
    std::uninitialized_value_construct_n(records, count);
    return records;
  }

  template <class Char>
  Char* copy(const std::basic_string<Char>& text) {
    // The extra element holds the terminator, already zero from value construction.
    Char* out = take<Char>(text.size() + 1);
    if (out) std::copy(text.begin(), text.end(), out);
    return out;
  }

  bool fits() const { return used_ <= capacity_; }
  std::size_t used() const { return used_; }

 private:
  char* base_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// Lays the list out with `write`, or reports the size it needs.
template <class Write>
ULONG layOut(void* buffer, PULONG size, Write write) {
  if (!size) return ERROR_INVALID_PARAMETER;
  Layout layout(buffer, *size);
  // A write that finds nothing to list gives ERROR_NO_DATA even when the buffer is large enough.
  // *size is rewritten only on overflow, with the bytes the whole list needs.
  if (!write(layout)) return ERROR_NO_DATA;
  if (!layout.fits()) {
    *size = static_cast<ULONG>(layout.used());
    return ERROR_BUFFER_OVERFLOW;
  }
  return ERROR_SUCCESS;
}

void copyText(char* out, std::size_t capacity, const std::string& text) {
  // Clears the whole field, then copies at most capacity - 1 characters, so a longer text is cut
  // and still terminated.
  std::memset(out, 0, capacity);
  std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

std::string maskText(unsigned prefixLength) {
  const ULONG mask = prefixLength == 0 ? 0 : ~ULONG{0} << (32 - std::min(prefixLength, 32u));
  in_addr address{};
  address.s_addr = htonl(mask);
  // inet_ntoa's text is copied into the returned string at once.
  return inet_ntoa(address);
}

void fillAddressString(IP_ADDR_STRING& entry, const std::string& address, const std::string& mask) {
  copyText(entry.IpAddress.String, sizeof entry.IpAddress.String, address);
  copyText(entry.IpMask.String, sizeof entry.IpMask.String, mask);
}

}  // namespace

// The presented setting replaces the machine list whenever presentedAdapters returns a list, even
// an empty one.
std::vector<Adapter> adapterList() {
  {
    std::lock_guard lock(listMutex);
    if (testList) return *testList;
  }
  auto machine = machineAdapters();
  if (auto presented = presentedAdapters(machine)) return std::move(*presented);
  return machine;
}

void setAdapterListForTest(std::vector<Adapter> adapters) {
  std::lock_guard lock(listMutex);
  testList = std::move(adapters);
}

void clearAdapterListForTest() {
  std::lock_guard lock(listMutex);
  testList.reset();
}

}  // namespace platform

using namespace platform;

// Lists each non-loopback adapter with its IPv4 addresses; the first address lives in the record
// itself and each further one becomes an IP_ADDR_STRING chained behind it, so records and address
// entries interleave in the buffer.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG size) {
  const auto adapters = adapterList();
  return layOut(adapterInfo, size, [&](Layout& layout) {
    IP_ADAPTER_INFO* previous = nullptr;
    bool any = false;
    for (const auto& adapter : adapters) {
      if (adapter.type == IF_TYPE_SOFTWARE_LOOPBACK) continue;
      any = true;
      std::vector<std::pair<std::string, std::string>> v4;
      for (const auto& address : adapter.addresses) {
        auto parsed = socketAddress(address, adapter.index);
        if (parsed && parsed->ss_family == AF_INET) v4.emplace_back(address.address, maskText(address.prefixLength));
      }
      if (v4.empty()) v4.emplace_back("0.0.0.0", "0.0.0.0");

      // Takes happen whether or not there is room, so the measured size covers every record and
      // extra address.
      IP_ADAPTER_INFO* info = layout.take<IP_ADAPTER_INFO>();
      IP_ADDR_STRING* tail = info ? &info->IpAddressList : nullptr;
      if (info) {
        if (previous) previous->Next = info;
        previous = info;
        info->ComboIndex = adapter.index;
        info->Index = adapter.index;
        copyText(info->AdapterName, sizeof info->AdapterName, adapter.name);
        copyText(info->Description, sizeof info->Description, adapter.name);
        // The hardware address is cut to 8 bytes.
        info->AddressLength = static_cast<UINT>(std::min<std::size_t>(adapter.physicalAddress.size(), 8));
        std::copy_n(adapter.physicalAddress.begin(), info->AddressLength, info->Address);
        info->Type = adapter.type;
        fillAddressString(info->IpAddressList, v4.front().first, v4.front().second);
        fillAddressString(info->GatewayList, "0.0.0.0", "0.0.0.0");
      }
      for (std::size_t i = 1; i < v4.size(); ++i) {
        IP_ADDR_STRING* entry = layout.take<IP_ADDR_STRING>();
        // An entry out of room is still counted; it is linked only when both it and its record
        // exist.
        if (!entry || !tail) continue;
        fillAddressString(*entry, v4[i].first, v4[i].second);
        tail->Next = entry;
        tail = entry;
      }
    }
    return any;
  });
}

// Lists each adapter holding at least one address of the requested family, AF_UNSPEC meaning both;
// the unnamed pointer is ignored. Each record is followed by its name strings, then its unicast
// entries and their socket addresses.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID, PIP_ADAPTER_ADDRESSES addresses, PULONG size) {
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return ERROR_INVALID_PARAMETER;
  const auto adapters = adapterList();
  return layOut(addresses, size, [&](Layout& layout) {
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    bool any = false;
    for (const auto& adapter : adapters) {
      std::vector<std::pair<sockaddr_storage, unsigned>> unicast;
      bool hasV4 = false;
      bool hasV6 = false;
      for (const auto& address : adapter.addresses) {
        auto parsed = socketAddress(address, adapter.index);
        if (!parsed) continue;
        hasV4 |= parsed->ss_family == AF_INET;
        hasV6 |= parsed->ss_family == AF_INET6;
        if (family == AF_UNSPEC || parsed->ss_family == family) unicast.emplace_back(*parsed, address.prefixLength);
      }
      // An adapter with no matching address is left out altogether, names included, and does not
      // count toward the result.
      if (unicast.empty()) continue;
      any = true;

      IP_ADAPTER_ADDRESSES* record = layout.take<IP_ADAPTER_ADDRESSES>();
      if (record) {
        if (previous) previous->Next = record;
        previous = record;
        record->Length = sizeof(IP_ADAPTER_ADDRESSES);
        // The indexes follow what the adapter holds, not the family asked for: an adapter with
        // IPv4 keeps IfIndex even in an AF_INET6 listing.
        record->IfIndex = hasV4 ? adapter.index : 0;
        record->Ipv6IfIndex = hasV6 ? adapter.index : 0;
        record->PhysicalAddressLength =
            static_cast<ULONG>(std::min<std::size_t>(adapter.physicalAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH));
        std::copy_n(adapter.physicalAddress.begin(), record->PhysicalAddressLength, record->PhysicalAddress);
        record->Mtu = adapter.mtu;
        record->IfType = adapter.type;
        record->OperStatus = adapter.up ? IfOperStatusUp : IfOperStatusDown;
        std::fill(std::begin(record->ZoneIndices), std::end(record->ZoneIndices), adapter.index);
      }
      // The strings are taken even when the record did not fit, so the measured size covers them.
      char* name = layout.copy(adapter.name);
      const std::wstring wideName = fromUtf8(adapter.name);
      wchar_t* description = layout.copy(wideName);
      wchar_t* friendlyName = layout.copy(wideName);
      // An empty wide string still takes one zeroed character, so DnsSuffix points at an empty
      // string.
      wchar_t* dnsSuffix = layout.copy(std::wstring());
      if (record) {
        record->AdapterName = name;
        record->Description = description;
        record->FriendlyName = friendlyName;
        record->DnsSuffix = dnsSuffix;
      }
      // With GAA_FLAG_SKIP_UNICAST the record and its names are still listed, only without unicast
      // entries.
      if (flags & GAA_FLAG_SKIP_UNICAST) continue;
      // tail points at the Next field to fill, starting at FirstUnicastAddress, so entries append
      // in the adapter's address order.
      PIP_ADAPTER_UNICAST_ADDRESS* tail = record ? &record->FirstUnicastAddress : nullptr;
      for (const auto& [address, prefixLength] : unicast) {
        auto* entry = layout.take<IP_ADAPTER_UNICAST_ADDRESS>();
        const bool v4 = address.ss_family == AF_INET;
        // Each entry is followed by a sockaddr_in or sockaddr_in6 sized to its family; copying
        // only that many bytes from the sockaddr_storage keeps the family, address and scope set
        // by socketAddress.
        auto* socketAddress = v4 ? reinterpret_cast<sockaddr*>(layout.take<sockaddr_in>())
                                 : reinterpret_cast<sockaddr*>(layout.take<sockaddr_in6>());
        if (!entry || !socketAddress || !tail) continue;
        const int length = v4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        std::memcpy(socketAddress, &address, static_cast<std::size_t>(length));
        entry->Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
        entry->Address = SOCKET_ADDRESS{socketAddress, length};
        entry->ValidLifetime = entry->PreferredLifetime = entry->LeaseLifetime = 0xFFFFFFFF;
        entry->OnLinkPrefixLength = static_cast<UCHAR>(prefixLength);
        *tail = entry;
        tail = &entry->Next;
      }
    }
    return any;
  });
}
