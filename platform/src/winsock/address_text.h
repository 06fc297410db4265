// Address texts as Winsock writes and reads them.
#pragma once

#include <win/winsock.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// The classic dotted forms (one to four parts, decimal, octal or hex), in
// network byte order; nothing for any other text.
std::optional<ULONG> parseIPv4(std::string_view text);
// An IPv6 literal with an optional numeric "%scope".
bool parseIPv6(std::string_view text, in6_addr& address, ULONG& scope);

// "1.2.3.4" or "fe80::1%2" (the scope when not 0); empty for another family.
std::string hostText(const sockaddr* address);
// The host text with the port when it is not 0: "1.2.3.4:80", "[fe80::1%2]:80".
std::string addressText(const sockaddr* address);
// The reverse of addressText for one family; the length of the record filled.
std::optional<int> parseAddressText(std::string_view text, int family, sockaddr_storage& address);

}  // namespace platform::net
