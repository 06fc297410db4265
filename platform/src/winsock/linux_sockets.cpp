/*
 * Gives the Winsock and IP Helper layers the kernel's socket calls with plain int and void*
 * signatures. Lengths pass through withLength to and from socklen_t, and every socket created here
 * gets close-on-exec. resolve and nameOf wrap getaddrinfo and getnameinfo, turning their results
 * into Resolved records and strings. interfaces merges the per-entry results of getifaddrs into
 * one Interface per name, adding index, wireless kind and MTU from if_nametoindex and
 * /sys/class/net.
 */
#include "linux_sockets.h"

#include "../files/atomic.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <charconv>
#include <filesystem>

#include <bit>
#include <cstring>
#include <memory>

namespace platform::net::kernel {

// Filled by position, so these constants must stay in the order of the fields of Numbers.
const Numbers numbers = {
    SOL_SOCKET,
    SO_REUSEADDR,
    SO_KEEPALIVE,
    SO_DONTROUTE,
    SO_BROADCAST,
    SO_LINGER,
    SO_OOBINLINE,
    SO_SNDBUF,
    SO_RCVBUF,
    SO_SNDTIMEO,
    SO_RCVTIMEO,
    SO_ERROR,
    SO_TYPE,
    IP_TTL,
    IP_MULTICAST_IF,
    IP_MULTICAST_TTL,
    IP_MULTICAST_LOOP,
    IP_ADD_MEMBERSHIP,
    IP_DROP_MEMBERSHIP,
    IPV6_UNICAST_HOPS,
    IPV6_MULTICAST_IF,
    IPV6_MULTICAST_HOPS,
    IPV6_MULTICAST_LOOP,
    IPV6_V6ONLY,
    TCP_NODELAY,
    MSG_WAITALL,
    MSG_TRUNC,
    MSG_NOSIGNAL,
};

namespace {

const sockaddr* asAddress(const void* address) { return static_cast<const sockaddr*>(address); }
sockaddr* asAddress(void* address) { return static_cast<sockaddr*>(address); }

// Runs a call that reports an address length through socklen_t.
template <class Call>
long withLength(int* length, Call call) {
  socklen_t kernelLength = length ? static_cast<socklen_t>(*length) : 0;
  long result = call(length ? &kernelLength : nullptr);
  if (result >= 0 && length) *length = static_cast<int>(kernelLength);
  return result;
}

// Any code not named here becomes Fail.
ResolveError resolveError(int code) {
  switch (code) {
    case 0:
      return ResolveError::None;
    case EAI_AGAIN:
      return ResolveError::TryAgain;
    case EAI_FAMILY:
      return ResolveError::Family;
    case EAI_MEMORY:
      return ResolveError::Memory;
    case EAI_SERVICE:
      return ResolveError::Service;
    case EAI_NODATA:
      return ResolveError::NoData;
    case EAI_NONAME:
      return ResolveError::NoName;
    default:
      return ResolveError::Fail;
  }
}

unsigned prefixLength(const sockaddr* mask) {
  if (!mask) return 0;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (mask->sa_family == AF_INET) {
    bytes = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
    size = 4;
  } else if (mask->sa_family == AF_INET6) {
    bytes = reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr.s6_addr;
    size = 16;
  }
  unsigned bits = 0;
  for (std::size_t i = 0; i < size; ++i) bits += static_cast<unsigned>(std::popcount(bytes[i]));
  return bits;
}

// The error_code overload turns a failed check into false instead of an exception.
bool hasSysEntry(const std::string& name, const char* entry) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path("/sys/class/net") / name / entry, ec);
}

// Reads at most 64 bytes without following a link; from_chars stops at the trailing newline, and a
// failed read or parse leaves 0.
unsigned readMtu(const std::string& name) {
  std::string text;
  unsigned mtu = 0;
  if (platform::detail::readRegularFile(std::filesystem::path("/sys/class/net") / name / "mtu", text, 64,
                                        platform::detail::Link::NotFollowed) == 0)
    std::from_chars(text.data(), text.data() + text.size(), mtu);
  return mtu;
}

}  // namespace

// SOCK_CLOEXEC keeps sockets from passing into programs started by exec; accept4 below does the
// same for accepted connections.
int socket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

int bind(int fd, const void* address, int length) {
  return ::bind(fd, asAddress(address), static_cast<socklen_t>(length));
}

int listen(int fd, int backlog) { return ::listen(fd, backlog); }

int accept(int fd, void* address, int* length) {
  return static_cast<int>(
      withLength(length, [&](socklen_t* l) { return ::accept4(fd, asAddress(address), l, SOCK_CLOEXEC); }));
}

int connect(int fd, const void* address, int length) {
  return ::connect(fd, asAddress(address), static_cast<socklen_t>(length));
}

int getsockname(int fd, void* address, int* length) {
  return static_cast<int>(withLength(length, [&](socklen_t* l) { return ::getsockname(fd, asAddress(address), l); }));
}

int getpeername(int fd, void* address, int* length) {
  return static_cast<int>(withLength(length, [&](socklen_t* l) { return ::getpeername(fd, asAddress(address), l); }));
}

long sendto(int fd, const void* data, std::size_t length, int flags, const void* to, int toLength) {
  // A null `to` passes length 0 whatever toLength holds.
  return ::sendto(fd, data, length, flags, to ? asAddress(to) : nullptr, to ? static_cast<socklen_t>(toLength) : 0);
}

long recvfrom(int fd, void* buffer, std::size_t length, int flags, void* from, int* fromLength) {
  // With no sender wanted, fromLength is ignored.
  if (!from) return ::recvfrom(fd, buffer, length, flags, nullptr, nullptr);
  return withLength(fromLength,
                    [&](socklen_t* l) { return ::recvfrom(fd, buffer, length, flags, asAddress(from), l); });
}

int shutdown(int fd, int how) { return ::shutdown(fd, how); }

int setsockopt(int fd, int level, int name, const void* value, int length) {
  return ::setsockopt(fd, level, name, value, static_cast<socklen_t>(length));
}

int getsockopt(int fd, int level, int name, void* value, int* length) {
  return static_cast<int>(withLength(length, [&](socklen_t* l) { return ::getsockopt(fd, level, name, value, l); }));
}

int bytesReadable(int fd) {
  int available = 0;
  return ::ioctl(fd, FIONREAD, &available) == 0 ? available : -1;
}

int pton(int family, const char* text, void* address) { return ::inet_pton(family, text, address); }

bool ntop(int family, const void* address, char* text, std::size_t size) {
  return ::inet_ntop(family, address, text, static_cast<socklen_t>(size)) != nullptr;
}

// Appends to `out` without clearing it and leaves it and `canonical` unchanged on failure; the
// service is null, so every port is 0.
ResolveError resolve(const char* host, int family, std::vector<Resolved>& out, std::string& canonical) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  if (int code = ::getaddrinfo(host, nullptr, &hints, &list); code != 0) return resolveError(code);
  // A deleter of a closure type keeps the instantiation to this file: the
  // Winsock files have an addrinfo record of their own under the same name.
  std::unique_ptr<addrinfo, decltype([](addrinfo* p) { ::freeaddrinfo(p); })> owner(list);
  // The canonical name is read from the first entry only.
  if (list->ai_canonname) canonical = list->ai_canonname;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    // Entries longer than Resolved::address are skipped rather than cut.
    if (entry->ai_addrlen > sizeof(Resolved::address)) continue;
    Resolved resolved;
    std::memcpy(resolved.address.data(), entry->ai_addr, entry->ai_addrlen);
    resolved.length = static_cast<int>(entry->ai_addrlen);
    resolved.family = entry->ai_family;
    out.push_back(resolved);
  }
  return ResolveError::None;
}

bool nameOf(const void* address, int length, std::string* host, std::string* service, bool nameRequired,
            bool datagram) {
  char hostText[NI_MAXHOST] = "";
  char serviceText[NI_MAXSERV] = "";
  int flags = (nameRequired ? NI_NAMEREQD : 0) | (datagram ? NI_DGRAM : 0);
  // A null host or service passes a null buffer of length 0, so getnameinfo leaves that part out;
  // the outputs are written only on success.
  if (::getnameinfo(asAddress(address), static_cast<socklen_t>(length), host ? hostText : nullptr,
                    host ? sizeof hostText : 0, service ? serviceText : nullptr, service ? sizeof serviceText : 0,
                    flags) != 0)
    return false;
  if (host) *host = hostText;
  if (service) *service = serviceText;
  return true;
}

std::vector<Interface> interfaces() {
  ifaddrs* list = nullptr;
  // A failed getifaddrs gives an empty list rather than an error.
  if (::getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, decltype([](ifaddrs* p) { ::freeifaddrs(p); })> owner(list);
  std::vector<Interface> result;
  // getifaddrs can give several entries per interface, so entries are merged by name; the first
  // sighting sets index, wireless kind and MTU, and the list keeps the order of first appearance.
  auto find = [&](const char* name) -> Interface& {
    for (auto& known : result)
      if (known.name == name) return known;
    Interface& added = result.emplace_back();
    added.name = name;
    added.index = ::if_nametoindex(name);
    added.wireless = hasSysEntry(added.name, "wireless") || hasSysEntry(added.name, "phy80211");
    added.mtu = readMtu(added.name);
    return added;
  };
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    Interface& interface = find(entry->ifa_name);
    // The flags are rewritten by each entry of the interface.
    interface.up = entry->ifa_flags & IFF_UP;
    interface.running = entry->ifa_flags & IFF_RUNNING;
    interface.loopback = entry->ifa_flags & IFF_LOOPBACK;
    const sockaddr* address = entry->ifa_addr;
    if (!address) continue;
    // Only the AF_PACKET entry brings the hardware address and the Ethernet kind; entries of other
    // families add nothing beyond the flags.
    if (address->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
      interface.ethernet = link->sll_hatype == ARPHRD_ETHER;
      interface.hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
    } else if (address->sa_family == AF_INET || address->sa_family == AF_INET6) {
      InterfaceAddress added;
      added.family = address->sa_family;
      // Only the 4 or 16 address bytes are copied; for IPv4 the rest of `bytes` stays zero.
      if (added.family == AF_INET)
        std::memcpy(added.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
      else
        std::memcpy(added.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
      added.prefixLength = prefixLength(entry->ifa_netmask);
      interface.addresses.push_back(added);
    }
  }
  return result;
}

}  // namespace platform::net::kernel
