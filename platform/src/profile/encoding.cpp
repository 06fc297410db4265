/*
 * Converts INI text between bytes and wide characters in two forms: single Windows-1252 bytes, and
 * little-endian UTF-16 code units. The byte mappers send 0x80 to 0x9F through a 32-entry table and
 * pass every other byte straight through. The four public functions run these mappers, or the
 * UTF-16 surrogate joining and splitting, over each character in turn.
 */
#include "encoding.h"

#include <algorithm>
#include <array>

namespace platform::detail {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows maps them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

wchar_t ansiToWide(unsigned char byte) {
  // Only 0x80 to 0x9F goes through the table; any other byte is its own code point, so 0xE9
  // becomes U+00E9.
  return byte >= 0x80 && byte < 0xA0 ? static_cast<wchar_t>(kHighControls[byte - 0x80]) : static_cast<wchar_t>(byte);
}

char wideToAnsi(wchar_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  const auto it = std::find(kHighControls.begin(), kHighControls.end(), static_cast<char16_t>(c));
  // The c <= 0xFFFF test stops a character above 0xFFFF from matching once the cast truncates it:
  // 0x120AC would otherwise match 0x20AC and become 0x80.
  if (c <= 0xFFFF && it != kHighControls.end()) return static_cast<char>(0x80 + (it - kHighControls.begin()));
  return '?';
}

}  // namespace

std::wstring decodeAnsi(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (unsigned char byte : bytes) text += ansiToWide(byte);
  return text;
}

std::string encodeAnsi(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) bytes += wideToAnsi(c);
  return bytes;
}

std::wstring decodeUtf16le(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    // The low byte comes first.
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  // A last odd byte has no pair and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t first = unit(i);
    // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t second = unit(i + 2);
      if (second >= 0xDC00 && second < 0xE000) {
        text += static_cast<wchar_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate with no partner is kept as its own unit.
    text += static_cast<wchar_t>(first);
  }
  return text;
}

std::string encodeUtf16le(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  auto put = [&](char32_t unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>((unit >> 8) & 0xFF);
  };
  for (wchar_t c : text) {
    const auto code = static_cast<char32_t>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
      // For 0x1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      // A value above 0x10FFFF cannot be encoded and is written as U+FFFD.
      put(code > 0x10FFFF ? 0xFFFD : code);
    }
  }
  return bytes;
}

}  // namespace platform::detail
