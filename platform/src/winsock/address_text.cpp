/*
 * Converts between socket address records and their Winsock-style texts. parsePart and parsePort
 * each check a single field. parseIPv4 splits dotted text into one to four parts and packs them
 * into one 32-bit value. parseIPv6 splits off a numeric scope and hands the rest to kernel::pton.
 * hostText and addressText format a record, and parseAddressText reverses addressText for one
 * chosen family.
 */
#include "address_text.h"

#include "linux_sockets.h"

#include <charconv>
#include <cstring>

namespace platform::net {
namespace {

// One part of a dotted address: 0x.. hexadecimal, 0.. octal, else decimal.
std::optional<ULONG> parsePart(std::string_view part) {
  int base = 10;
  // The size check keeps a lone "0" decimal, so it reads as zero; "0x1F" is read as hex 1F and
  // "017" as octal 17.
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  // A bare "0x" is empty once its prefix is gone, and it is rejected rather than read as 0.
  if (part.empty()) return std::nullopt;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, base);
  // Any character left over fails the part. An example is octal "08", where from_chars stops at
  // the '8'.
  if (error != std::errc() || end != part.data() + part.size() || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<ULONG>(value);
}

std::optional<USHORT> parsePort(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only plain decimal digits up to 65535 are accepted, so "70000" and "80a" both fail.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return std::nullopt;
  return static_cast<USHORT>(value);
}

}  // namespace

std::optional<ULONG> parseIPv4(std::string_view text) {
  ULONG parts[4] = {};
  std::size_t count = 0;
  while (true) {
    // The check runs before each part is parsed, so "1.2.3.4.5" fails when the loop reaches its
    // fifth part.
    if (count == 4) return std::nullopt;
    const auto dot = text.find('.');
    auto part = parsePart(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts[count++] = *part;
    // A trailing dot leaves an empty text, and the next parsePart rejects it, so "1.2.3." fails.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // The last part fills the bytes that are left: a.b.c.d, a.b.c (16 bits),
  // a.b (24 bits), a (32 bits).
  const unsigned lastBits = 32 - 8 * static_cast<unsigned>(count - 1);
  ULONG value = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    // Leading parts fill the high bytes in order. For "1.2.3", the value is 1<<24 | 2<<16 | 3.
    value |= parts[i] << (24 - 8 * i);
  }
  // For "1.2.70000", lastBits is 16 and 70000>>16 is 1, so the text is rejected. The shift is
  // skipped for a single part, because parsePart already caps it at 32 bits.
  if (lastBits < 32 && parts[count - 1] >> lastBits) return std::nullopt;
  value |= parts[count - 1];
  // The value is built in host order, so htonl converts it to network order.
  return htonl(value);
}

bool parseIPv6(std::string_view text, in6_addr& address, ULONG& scope) {
  // Text without '%' leaves the scope at 0.
  scope = 0;
  const auto percent = text.find('%');
  if (percent != std::string_view::npos) {
    std::string_view scopeText = text.substr(percent + 1);
    // The scope must be all decimal digits: "fe80::1%2" gives 2, while "fe80::1%" or an interface
    // name fails.
    auto [end, error] = std::from_chars(scopeText.data(), scopeText.data() + scopeText.size(), scope);
    if (scopeText.empty() || error != std::errc() || end != scopeText.data() + scopeText.size()) return false;
    text = text.substr(0, percent);
  }
  // pton needs a terminated string, hence the copy; it returns 1 only on success.
  return kernel::pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

std::string hostText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET) {
    kernel::ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    kernel::ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    std::string result = text;
    // The scope is written only when it is not 0, which matches what parseIPv6 accepts back.
    if (v6->sin6_scope_id != 0) result += "%" + std::to_string(v6->sin6_scope_id);
    return result;
  }
  return {};
}

std::string addressText(const sockaddr* address) {
  std::string host = hostText(address);
  if (host.empty()) return host;
  // sin_port and sin6_port sit at the same place.
  const USHORT port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  // With port 0, the bare host comes back, and parseAddressText reads that bare host again as port
  // 0.
  if (port == 0) return host;
  // The brackets keep the address's own colons apart from the port colon.
  if (address->sa_family == AF_INET6) host = "[" + host + "]";
  return host + ":" + std::to_string(port);
}

std::optional<int> parseAddressText(std::string_view text, int family, sockaddr_storage& address) {
  // The record is zeroed first, so fields that are never set, such as the IPv6 flow info, read as
  // 0.
  std::memset(&address, 0, sizeof address);
  USHORT port = 0;
  if (family == AF_INET) {
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
      auto parsed = parsePort(text.substr(colon + 1));
      if (!parsed) return std::nullopt;
      port = *parsed;
      text = text.substr(0, colon);
    }
    auto host = parseIPv4(text);
    if (!host) return std::nullopt;
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = *host;
    return static_cast<int>(sizeof(sockaddr_in));
  }
  if (family == AF_INET6) {
    if (!text.empty() && text.front() == '[') {
      const auto close = text.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view rest = text.substr(close + 1);
      if (!rest.empty()) {
        // After ']', only ":port" may follow; "[::1]x" or "[::1]:" fails.
        auto parsed = rest.front() == ':' ? parsePort(rest.substr(1)) : std::nullopt;
        if (!parsed) return std::nullopt;
        port = *parsed;
      }
      // This strips the brackets. For "[::1]:80", close is 4, so the host text is "::1".
      text = text.substr(1, close - 1);
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    // Unbracketed IPv6 text carries no port, because each of its colons belongs to the address.
    if (!parseIPv6(text, v6.sin6_addr, v6.sin6_scope_id)) return std::nullopt;
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    return static_cast<int>(sizeof(sockaddr_in6));
  }
  return std::nullopt;
}

}  // namespace platform::net
