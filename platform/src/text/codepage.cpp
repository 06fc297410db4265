// Code-page conversions: Windows-1252 as the ANSI code page, UTF-8, UTF-16LE.
#include "text_internal.h"

#include <platform/text.h>
#include <platform/utf8.h>
#include <win/text.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace platform::text {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined
// keep the C1 control character of the same value, so every byte round-trips.
constexpr wchar_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

wchar_t ansiToWide(unsigned char byte) {
  // Only bytes 0x80 to 0x9F go through the table, at index byte minus 0x80. Every other byte keeps
  // its own value, so 0x41 gives L'A'.
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<wchar_t>(byte);
}

std::optional<unsigned char> wideToAnsi(wchar_t c) {
  // Code points below 0x80, or from 0xA0 to 0xFF, map to the same byte. Any other value is
  // searched in the table, and its index i gives the byte 0x80 + i.
  if ((c >= 0 && c < 0x80) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  const auto* hit = std::find(std::begin(kHighControls), std::end(kHighControls), c);
  if (hit == std::end(kHighControls)) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (hit - std::begin(kHighControls)));
}

std::string toAnsi(std::wstring_view text, char defaultChar, bool* usedDefault) {
  std::string out;
  out.reserve(text.size());
  bool used = false;
  for (wchar_t c : text) {
    auto byte = wideToAnsi(c);
    // usedDefault turns true if even one character had no byte and took defaultChar.
    used |= !byte;
    out += byte ? static_cast<char>(*byte) : defaultChar;
  }
  if (usedDefault) *usedDefault = used;
  return out;
}

// A surrogate value, a negative value or anything above 0x10FFFF is not a scalar.
bool isUnicodeScalar(wchar_t c) { return c >= 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace platform::text

namespace platform {

using text::isUnicodeScalar;

std::string toAnsi(std::wstring_view text, bool* usedDefault) { return text::toAnsi(text, '?', usedDefault); }

std::wstring fromAnsi(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char b : bytes) out += text::ansiToWide(static_cast<unsigned char>(b));
  return out;
}

std::u16string toUtf16le(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // Values that are not scalars become U+FFFD, so the output never holds a lone surrogate.
    if (!isUnicodeScalar(c)) c = 0xFFFD;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // For example, 0x1F600 gives v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
      // low unit is 0xDC00 + 0x200 = 0xDE00.
      auto v = static_cast<char32_t>(c) - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::wstring fromUtf16le(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // This joins a valid pair, the reverse of toUtf16le: 0xD83D followed by 0xDE00 gives
      // 0x1F600.
      out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += static_cast<wchar_t>(0xFFFD);
    } else {
      out += static_cast<wchar_t>(unit);
    }
  }
  return out;
}

std::string ext::toUtf16leBytes(std::wstring_view text) {
  std::string out;
  for (char16_t unit : toUtf16le(text)) {
    out += static_cast<char>(unit & 0xFF);
    // The low byte goes first, which is little-endian order.
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::wstring fromUtf16leBytes(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Bytes are paired low then high. A trailing odd byte is left out of the loop and becomes one
  // U+FFFD after decoding.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::wstring out = fromUtf16le(units);
  if (bytes.size() % 2) out += static_cast<wchar_t>(0xFFFD);
  return out;
}

std::wstring decodeWindowsText(std::string_view bytes) {
  constexpr std::string_view kUtf16Mark = "\xFF\xFE";
  // A leading FF FE byte order mark selects UTF-16LE and is dropped. Any other text is read as
  // ANSI.
  if (bytes.starts_with(kUtf16Mark)) return fromUtf16leBytes(bytes.substr(kUtf16Mark.size()));
  return fromAnsi(bytes);
}

namespace {

template <class Ch>
std::basic_string_view<Ch> untilNul(std::span<const Ch> field) {
  std::basic_string_view<Ch> view(field.data(), field.size());
  // Without a NUL, find gives npos, and substr then keeps the whole field.
  return view.substr(0, view.find(Ch{}));
}

// Copies as much of `units` as fits before a NUL and zero-fills the rest.
template <class Ch>
void fillField(std::span<Ch> field, std::basic_string_view<Ch> units) {
  if (field.empty()) return;
  // One element is always kept for the NUL: a 4-element field given 6 units keeps 3 of them plus
  // the NUL.
  std::size_t n = std::min(units.size(), field.size() - 1);
  std::copy_n(units.begin(), n, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), Ch{});
}

}  // namespace

std::wstring fromAnsiField(std::span<const char> field) { return fromAnsi(untilNul(field)); }

std::wstring fromAnsiField(std::span<const unsigned char> field) {
  return fromAnsiField(std::span(reinterpret_cast<const char*>(field.data()), field.size()));
}

void toAnsiField(std::span<char> field, std::wstring_view text) { fillField<char>(field, toAnsi(text)); }

std::wstring ext::fromUtf16Field(std::span<const char16_t> field) { return fromUtf16le(untilNul(field)); }

void ext::toUtf16Field(std::span<char16_t> field, std::wstring_view text) {
  std::u16string units = toUtf16le(text);
  // Truncation happens here, before fillField, so that the pair check below sees the cut. Without
  // it, fillField would cut blindly.
  if (!field.empty() && units.size() >= field.size()) {
    units.resize(field.size() - 1);
    // Cutting between the halves of a pair would leave a lone surrogate.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  fillField<char16_t>(field, units);
}

}  // namespace platform

namespace {

bool isAnsiCodePage(UINT codePage) {
  // Both the process and the thread ANSI code pages are treated as Windows-1252.
  return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_WINDOWS_1252;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Hands a converted text to the caller with Windows' size rules.
template <class Ch>
int deliver(const std::basic_string<Ch>& converted, Ch* out, int outCount) {
  // A result longer than an int can count is refused.
  if (converted.size() > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(converted.size());
  // An output count of 0 is a sizing query: it returns the length and writes nothing.
  if (outCount == 0) return needed;
  // A short buffer receives nothing at all, not a partial copy.
  if (needed > outCount) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(converted.begin(), converted.end(), out);
  return needed;
}

bool badBuffers(const void* in, int inCount, const void* out, int outCount) {
  // An input count of 0 or below -1 is refused. The output pointer may be null only when outCount
  // is 0.
  return in == nullptr || inCount == 0 || inCount < -1 || outCount < 0 || (out == nullptr && outCount != 0);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide, int wideCount) {
  if ((!isAnsiCodePage(codePage) && codePage != CP_UTF8) || badBuffers(multiByte, multiByteCount, wide, wideCount)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  std::string_view in(multiByte,
                      multiByteCount == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteCount));
  std::wstring converted;
  if (codePage == CP_UTF8) {
    converted = platform::fromUtf8(in);
    // Valid UTF-8 re-encodes to the same bytes; anything replaced does not.
    if ((flags & MB_ERR_INVALID_CHARS) && platform::toUtf8(converted) != in) {
      return fail(ERROR_NO_UNICODE_TRANSLATION);
    }
  } else {
    converted = platform::fromAnsi(in);
  }
  return deliver(converted, wide, wideCount);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte, int multiByteCount,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  bool utf8 = codePage == CP_UTF8;
  if ((!isAnsiCodePage(codePage) && !utf8) || badBuffers(wide, wideCount, multiByte, multiByteCount) ||
      (utf8 && (defaultChar || usedDefaultChar))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  // With -1, the terminator is part of the input here as well.
  std::wstring_view in(wide, wideCount == -1 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideCount));
  std::string converted;
  if (utf8) {
    // Under WC_ERR_INVALID_CHARS the whole input is checked before converting, so nothing is
    // written on failure.
    if ((flags & WC_ERR_INVALID_CHARS) && !std::all_of(in.begin(), in.end(), platform::text::isUnicodeScalar)) {
      return fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    converted = platform::toUtf8(in);
  } else {
    bool used = false;
    // Only the first byte of defaultChar is used, and '?' when it is null.
    converted = platform::text::toAnsi(in, defaultChar ? *defaultChar : '?', &used);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  return deliver(converted, multiByte, multiByteCount);
}

CW2A::CW2A(LPCWSTR text, UINT codePage) : isNull_(text == nullptr) {
  if (!text) return;
  // The first call only sizes, and its count includes the terminator: L"ab" gives 3. When it
  // fails, text_ stays empty while isNull_ stays false.
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  text_.resize(static_cast<std::size_t>(size));
  WideCharToMultiByte(codePage, 0, text, -1, text_.data(), size, nullptr, nullptr);
  // Drops the terminator that the conversion wrote, leaving "ab" with size 2.
  text_.resize(static_cast<std::size_t>(size - 1));
}
