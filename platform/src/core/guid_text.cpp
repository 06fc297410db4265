/*
 * Converts GUIDs to and from their braced hexadecimal text. guidText prints Data1, Data2, Data3
 * and the eight Data4 bytes in order, and parseGuid reads the same text back into the same fields,
 * so a round trip keeps the value.
 */
#include "guid_text.h"

#include <cstdio>
#include <cwctype>

namespace platform::detail {

std::wstring guidText(const GUID& g) {
  wchar_t text[40];
  std::swprintf(text, 40, L"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::optional<GUID> parseGuid(std::wstring_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at fixed places.
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t byte = 0;
  // Positions 9, 14, 19 and 24 must hold dashes; the other 32 characters become 16 bytes, two hex
  // digits each.
  for (std::size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != L'-') return std::nullopt;
      ++i;
      continue;
    }
    unsigned value = 0;
    for (std::size_t k = 0; k < 2; ++k, ++i) {
      const wchar_t c = text[i];
      if (!std::iswxdigit(static_cast<wint_t>(c))) return std::nullopt;
      value = value * 16 +
              static_cast<unsigned>(std::iswdigit(static_cast<wint_t>(c)) ? c - L'0' : std::towlower(c) - L'a' + 10);
    }
    bytes[byte++] = static_cast<std::uint8_t>(value);
  }
  GUID g{};
  // The text's bytes are most significant first: "6bdd1fc6" yields Data1 0x6bdd1fc6, whatever the
  // machine's byte order.
  g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

}  // namespace platform::detail
