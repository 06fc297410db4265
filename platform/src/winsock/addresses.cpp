// Winsock's address conversions and name resolution.
#include <win/winsock.h>

#include "address_text.h"
#include "linux_sockets.h"
#include "winsock_errors.h"

#include <platform/utf8.h>

#include <unistd.h>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace platform::net {
namespace {

// Any family other than AF_INET gets the IPv6 size; callers check the family beforehand.
int addressLengthOf(int family) {
  return family == AF_INET ? static_cast<int>(sizeof(sockaddr_in)) : static_cast<int>(sizeof(sockaddr_in6));
}

// Writes `text` with its terminator into a caller's buffer of `*length`
// characters, or fails with WSAEFAULT and the length needed.
template <class Char>
int copyOut(const std::basic_string<Char>& text, Char* buffer, LPDWORD length) {
  // The count includes the terminator and is in characters; the copy below multiplies it by the
  // character size.
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  // A null buffer works as a size query: the caller gets the needed length back along with
  // WSAEFAULT.
  if (!buffer || *length < needed) {
    *length = needed;
    return failWith(WSAEFAULT);
  }
  std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
  *length = needed;
  return 0;
}

template <class Char>
int addressToString(LPSOCKADDR address, DWORD addressLength, Char* text, LPDWORD textLength,
                    std::basic_string<Char> (*convert)(const std::string&)) {
  if (!address || !textLength) return failWith(WSAEFAULT);
  if (address->sa_family != AF_INET && address->sa_family != AF_INET6) return failWith(WSAEINVAL);
  // A record shorter than its family's size is refused before addressText reads its port or scope.
  if (addressLength < static_cast<DWORD>(addressLengthOf(address->sa_family))) return failWith(WSAEFAULT);
  return copyOut(convert(addressText(address)), text, textLength);
}

int stringToAddress(const std::string& text, INT family, LPSOCKADDR address, LPINT addressLength) {
  if (!addressLength) return failWith(WSAEFAULT);
  sockaddr_storage parsed;
  auto length = parseAddressText(text, family, parsed);
  // Text that does not parse is WSAEINVAL. A buffer that is missing or too short is WSAEFAULT, and
  // the caller gets the needed length back.
  if (!length) return failWith(WSAEINVAL);
  if (!address || *addressLength < *length) {
    *addressLength = *length;
    return failWith(WSAEFAULT);
  }
  // The whole length the caller gave is cleared, then only the parsed record is copied over it.
  std::memset(address, 0, static_cast<std::size_t>(*addressLength));
  std::memcpy(address, &parsed, static_cast<std::size_t>(*length));
  *addressLength = *length;
  return 0;
}

std::string narrow(const std::string& text) { return text; }
// The W functions convert the UTF-8 texts used inside; the A functions pass them through
// unchanged.
std::wstring widen(const std::string& text) { return fromUtf8(text); }

// ---- getaddrinfo ---------------------------------------------------------
struct Found {
  sockaddr_storage address{};
  // This holds the size of the record actually filled, either sockaddr_in or sockaddr_in6.
  int length = 0;
};

std::string localHostName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name) != 0) return "localhost";
  // A name that fills the buffer may come back without a terminator, so one is forced.
  name[sizeof name - 1] = '\0';
  return name;
}

int resolveErrorCode(kernel::ResolveError error) {
  switch (error) {
    case kernel::ResolveError::None:
      return 0;
    case kernel::ResolveError::TryAgain:
      return WSATRY_AGAIN;
    case kernel::ResolveError::Family:
      return WSAEAFNOSUPPORT;
    case kernel::ResolveError::Memory:
      return WSA_NOT_ENOUGH_MEMORY;
    case kernel::ResolveError::Service:
      return WSATYPE_NOT_FOUND;
    case kernel::ResolveError::NoData:
      return WSANO_DATA;
    case kernel::ResolveError::NoName:
      return WSAHOST_NOT_FOUND;
    case kernel::ResolveError::Fail:
      return WSANO_RECOVERY;
  }
  // This is reached only for a value outside the listed enumerators.
  return WSANO_RECOVERY;
}

Found literalV4(ULONG host) {
  Found found;
  auto& v4 = reinterpret_cast<sockaddr_in&>(found.address);
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = host;
  found.length = sizeof(sockaddr_in);
  return found;
}

Found literalV6(const in6_addr& host, ULONG scope) {
  Found found;
  auto& v6 = reinterpret_cast<sockaddr_in6&>(found.address);
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = host;
  v6.sin6_scope_id = scope;
  found.length = sizeof(sockaddr_in6);
  return found;
}

// The addresses of a host (ports not yet set), or a Winsock error number.
int findAddresses(const char* host, int family, int flags, std::vector<Found>& out, std::string& canonical) {
  const bool wantV4 = family != AF_INET6;
  const bool wantV6 = family != AF_INET;
  if (!host) {
    // No host: the wildcard to listen on, or this machine's loopback.
    const bool passive = flags & AI_PASSIVE;
    in6_addr v6{};
    // Setting the last byte turns :: into ::1; a passive request keeps the all-zero wildcard.
    if (!passive) v6.s6_addr[15] = 1;
    // In both cases the IPv6 entry comes before the IPv4 one.
    if (wantV6) out.push_back(literalV6(v6, 0));
    if (wantV4) out.push_back(literalV4(htonl(passive ? INADDR_ANY : INADDR_LOOPBACK)));
    return 0;
  }
  // A numeric host needs no resolver, whatever addresses the machine has.
  if (auto v4 = parseIPv4(host)) {
    // A numeric IPv4 host asked for as IPv6 only fails outright and never reaches the resolver.
    if (!wantV4) return WSAHOST_NOT_FOUND;
    out.push_back(literalV4(*v4));
    canonical = host;
    return 0;
  }
  in6_addr v6{};
  ULONG scope = 0;
  if (parseIPv6(host, v6, scope)) {
    if (!wantV6) return WSAHOST_NOT_FOUND;
    out.push_back(literalV6(v6, scope));
    canonical = host;
    return 0;
  }
  // With AI_NUMERICHOST, a name that is not a literal ends here instead of going to the resolver.
  if (flags & AI_NUMERICHOST) return WSAHOST_NOT_FOUND;
  // An empty (not null) host resolves this machine's own name.
  const std::string name = *host ? std::string(host) : localHostName();
  std::vector<kernel::Resolved> resolved;
  const int error = resolveErrorCode(kernel::resolve(name.c_str(), family, resolved, canonical));
  if (error) return error;
  for (const auto& entry : resolved) {
    Found found;
    std::memcpy(&found.address, entry.address.data(), static_cast<std::size_t>(entry.length));
    found.length = entry.length;
    out.push_back(found);
  }
  // A resolver that succeeds but returns no entries is reported as WSANO_DATA.
  return out.empty() ? WSANO_DATA : 0;
}

std::optional<USHORT> portOf(const char* service) {
  if (!service || !*service) return USHORT{0};
  unsigned value = 0;
  const char* end = service + std::strlen(service);
  auto [stop, error] = std::from_chars(service, end, value);
  // Only a decimal port is accepted, so a service name such as "http" fails with
  // WSATYPE_NOT_FOUND.
  if (error != std::errc() || stop != end || value > 0xFFFF) return std::nullopt;
  return static_cast<USHORT>(value);
}

// info is the first member, so a pointer to it is also a pointer to its Node, which freeList
// relies on when it casts back.
template <class Info>
struct Node {
  Info info;
  sockaddr_storage address;
};

template <class Info>
void freeList(Info* list) {
  while (list) {
    Info* next = list->ai_next;
    // Nodes without a canonical name keep the null from Node<Info>{}, and deleting that null is
    // harmless.
    delete[] list->ai_canonname;
    delete reinterpret_cast<Node<Info>*>(list);
    list = next;
  }
}

// One entry per address, carrying the hints' socket type and protocol.
template <class Info, class Char>
int getAddresses(const std::string* host, const std::string* service, const Info* hints, Info** result,
                 std::basic_string<Char> (*convert)(const std::string&)) {
  if (!result) return failWith(WSAEINVAL, WSAEINVAL);
  *result = nullptr;
  // At least one of host and service must be given.
  if (!host && !service) return failWith(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
  const int family = hints ? hints->ai_family : AF_UNSPEC;
  const int flags = hints ? hints->ai_flags : 0;
  if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6) return failWith(WSAEAFNOSUPPORT, WSAEAFNOSUPPORT);
  const auto port = portOf(service ? service->c_str() : nullptr);
  if (!port) return failWith(WSATYPE_NOT_FOUND, WSATYPE_NOT_FOUND);

  std::vector<Found> found;
  std::string canonical;
  if (int error = findAddresses(host ? host->c_str() : nullptr, family, flags, found, canonical))
    return failWith(error, error);

  Info** tail = result;
  for (auto& entry : found) {
    auto* node = new Node<Info>{};
    node->address = entry.address;
    // The port is set through sockaddr_in because sin6_port sits at the same place, so this works
    // for both families.
    reinterpret_cast<sockaddr_in&>(node->address).sin_port = htons(*port);
    Info& info = node->info;
    info.ai_family = node->address.ss_family;
    info.ai_socktype = hints ? hints->ai_socktype : 0;
    info.ai_protocol = hints ? hints->ai_protocol : 0;
    info.ai_addrlen = static_cast<size_t>(entry.length);
    info.ai_addr = reinterpret_cast<sockaddr*>(&node->address);
    // tail equals result only before the first node is linked, so at most the first entry carries
    // the canonical name.
    if ((flags & AI_CANONNAME) && tail == result && !canonical.empty()) {
      const auto name = convert(canonical);
      info.ai_canonname = new Char[name.size() + 1];
      std::memcpy(info.ai_canonname, name.c_str(), (name.size() + 1) * sizeof(Char));
    }
    *tail = &info;
    // Appending through tail keeps the entries in the order findAddresses found them.
    tail = &info.ai_next;
  }
  return 0;
}

// This owns every buffer the returned hostent points into, so that data stays valid until the same
// thread calls again.
struct HostEntry {
  hostent entry{};
  std::string name;
  std::vector<std::array<char, 4>> addresses;
  std::vector<char*> addressList;
  // An alias list that holds only its null terminator.
  char* aliases[1] = {nullptr};
};

}  // namespace
}  // namespace platform::net

using namespace platform::net;

ULONG inet_addr(const char* text) {
  // A null text yields INADDR_NONE, the same value as a text that does not parse.
  if (!text) return INADDR_NONE;
  std::string_view view(text);
  // A blank ends the address; a text of a blank alone is 0.0.0.0.
  if (auto blank = view.find(' '); blank != std::string_view::npos) {
    if (blank == 0) return INADDR_ANY;
    view = view.substr(0, blank);
  }
  return parseIPv4(view).value_or(INADDR_NONE);
}

char* inet_ntoa(in_addr address) {
  // The buffer is per thread, and the next call on the same thread overwrites it.
  thread_local char text[INET_ADDRSTRLEN];
  platform::net::kernel::ntop(AF_INET, &address, text, sizeof text);
  return text;
}

PCSTR inet_ntop(int family, const void* address, char* text, size_t size) {
  if (family != AF_INET && family != AF_INET6) return failWith<PCSTR>(WSAEAFNOSUPPORT, nullptr);
  // ntop failing, for example because size is too small, is reported as WSAEINVAL.
  if (!address || !text || !kernel::ntop(family, address, text, size)) return failWith<PCSTR>(WSAEINVAL, nullptr);
  return text;
}

int WSAAddressToStringW(LPSOCKADDR address, DWORD addressLength, LPWSAPROTOCOL_INFOW, LPWSTR text, LPDWORD textLength) {
  return addressToString<wchar_t>(address, addressLength, text, textLength, widen);
}

int WSAAddressToStringA(LPSOCKADDR address, DWORD addressLength, LPWSAPROTOCOL_INFOA, LPSTR text, LPDWORD textLength) {
  return addressToString<char>(address, addressLength, text, textLength, narrow);
}

int WSAStringToAddressW(LPWSTR text, INT family, LPWSAPROTOCOL_INFOW, LPSOCKADDR address, LPINT addressLength) {
  if (!text) return failWith(WSAEINVAL);
  return stringToAddress(platform::toUtf8(text), family, address, addressLength);
}

int WSAStringToAddressA(LPSTR text, INT family, LPWSAPROTOCOL_INFOA, LPSOCKADDR address, LPINT addressLength) {
  if (!text) return failWith(WSAEINVAL);
  return stringToAddress(text, family, address, addressLength);
}

int getaddrinfo(PCSTR host, PCSTR service, const addrinfo* hints, addrinfo** result) {
  const std::string hostText = host ? host : "";
  const std::string serviceText = service ? service : "";
  // Null and empty stay distinct by passing a null pointer for an absent host or service.
  return getAddresses<addrinfo, char>(host ? &hostText : nullptr, service ? &serviceText : nullptr, hints, result,
                                      narrow);
}

void freeaddrinfo(addrinfo* result) { freeList(result); }

int GetAddrInfoW(PCWSTR host, PCWSTR service, const addrinfoW* hints, addrinfoW** result) {
  // The result is cleared before the startup check, so a caller never sees an old list after a
  // failure.
  if (result) *result = nullptr;
  if (!winsockStarted()) return failWith(WSANOTINITIALISED, WSANOTINITIALISED);
  const std::string hostText = host ? platform::toUtf8(host) : "";
  const std::string serviceText = service ? platform::toUtf8(service) : "";
  return getAddresses<addrinfoW, wchar_t>(host ? &hostText : nullptr, service ? &serviceText : nullptr, hints, result,
                                          widen);
}

void FreeAddrInfoW(addrinfoW* result) { freeList(result); }

int getnameinfo(const sockaddr* address, int addressLength, char* host, DWORD hostSize, char* service,
                DWORD serviceSize, int flags) {
  if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
    return failWith(WSAEAFNOSUPPORT, WSAEAFNOSUPPORT);
  if (addressLength < addressLengthOf(address->sa_family)) return failWith(WSAEFAULT, WSAEFAULT);
  std::string hostName;
  std::string serviceName;
  if (host && !(flags & NI_NUMERICHOST) &&
      !kernel::nameOf(address, addressLength, &hostName, nullptr, flags & NI_NAMEREQD, flags & NI_DGRAM)) {
    // A failed reverse lookup is fatal only with NI_NAMEREQD; otherwise the numeric text is used
    // instead.
    if (flags & NI_NAMEREQD) return failWith(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
  }
  if (host && hostName.empty()) hostName = hostText(address);
  if ((flags & NI_NOFQDN) && !(flags & NI_NUMERICHOST) && hostName != hostText(address))
    hostName = hostName.substr(0, hostName.find('.'));
  // The numeric port is used when NI_NUMERICSERV is set or when the service lookup fails.
  if (service && (flags & NI_NUMERICSERV ||
                  !kernel::nameOf(address, addressLength, nullptr, &serviceName, false, flags & NI_DGRAM)))
    serviceName = std::to_string(ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port));
  // Both sizes are checked before either buffer is written, so a failure leaves both untouched.
  if ((host && hostName.size() + 1 > hostSize) || (service && serviceName.size() + 1 > serviceSize))
    return failWith(WSAEFAULT, WSAEFAULT);
  if (host) std::memcpy(host, hostName.c_str(), hostName.size() + 1);
  if (service) std::memcpy(service, serviceName.c_str(), serviceName.size() + 1);
  return 0;
}

int gethostname(char* name, int size) {
  if (!name || size <= 0) return failWith(WSAEFAULT);
  const std::string text = localHostName();
  // The name must fit together with its terminator; a buffer one character short fails.
  if (text.size() + 1 > static_cast<std::size_t>(size)) return failWith(WSAEFAULT);
  std::memcpy(name, text.c_str(), text.size() + 1);
  return 0;
}

hostent* gethostbyname(const char* name) {
  thread_local HostEntry entry;
  std::vector<Found> found;
  std::string canonical;
  // A null or empty name means this machine's own name.
  const std::string host = name && *name ? name : localHostName();
  if (int error = findAddresses(host.c_str(), AF_INET, 0, found, canonical))
    return failWith<hostent*>(error == WSANO_DATA ? WSANO_DATA : WSAHOST_NOT_FOUND, nullptr);
  entry.name = canonical.empty() ? host : canonical;
  entry.addresses.clear();
  for (const auto& address : found) {
    std::array<char, 4> bytes{};
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in&>(address.address).sin_addr, 4);
    entry.addresses.push_back(bytes);
  }
  entry.addressList.clear();
  // The pointers are taken only after addresses is complete, because later push_back calls could
  // move its elements.
  for (auto& bytes : entry.addresses) entry.addressList.push_back(bytes.data());
  entry.addressList.push_back(nullptr);
  // The fields go in hostent order: name, aliases, family, address length 4, then the null-ended
  // list.
  entry.entry = hostent{entry.name.data(), entry.aliases, AF_INET, 4, entry.addressList.data()};
  return &entry.entry;
}
