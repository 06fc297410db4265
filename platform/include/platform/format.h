// The printf engine behind win/printf.h and CString::Format, with Windows'
// rules (see win/printf.h), and its text results for the layer's own use.
#pragma once

#include <win/base.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

constexpr int kMaxFieldWidth = 1 << 20;

struct FormatArg {
  enum class Kind { Signed, Unsigned, Floating, Pointer, Narrow, Wide };
  Kind kind = Kind::Signed;
  std::uint64_t bits = 0;  // integers (two's complement) and pointers
  double floating = 0;
  std::string_view narrow;
  std::wstring_view wide;
  bool nullText = false;
};

namespace detail {

template <class T>
constexpr bool kUnsupportedArgument = false;

template <class Ch>
FormatArg textArg(const Ch* text) {
  FormatArg arg;
  arg.kind = std::is_same_v<Ch, char> ? FormatArg::Kind::Narrow : FormatArg::Kind::Wide;
  arg.nullText = text == nullptr;
  if constexpr (std::is_same_v<Ch, char>) {
    if (text) arg.narrow = text;
  } else {
    if (text) arg.wide = text;
  }
  return arg;
}

}  // namespace detail

template <class T>
FormatArg makeFormatArg(const T& value) {
  using D = std::remove_cvref_t<T>;
  using Decayed = std::decay_t<T>;
  FormatArg arg;
  if constexpr (std::is_null_pointer_v<D>) {
    arg.kind = FormatArg::Kind::Pointer;
  } else if constexpr (std::is_same_v<Decayed, const char*> || std::is_same_v<Decayed, char*>) {
    return detail::textArg<char>(value);
  } else if constexpr (std::is_same_v<Decayed, const wchar_t*> || std::is_same_v<Decayed, wchar_t*>) {
    return detail::textArg<wchar_t>(value);
  } else if constexpr (std::is_same_v<Decayed, const char16_t*> || std::is_same_v<Decayed, char16_t*> ||
                       std::is_same_v<Decayed, const char32_t*> || std::is_same_v<Decayed, char32_t*>) {
    static_assert(detail::kUnsupportedArgument<T>, "convert UTF-16 text with platform::fromUtf16le first");
  } else if constexpr (std::is_enum_v<D>) {
    return makeFormatArg(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_integral_v<D>) {
    arg.kind = std::is_signed_v<D> ? FormatArg::Kind::Signed : FormatArg::Kind::Unsigned;
    arg.bits = static_cast<std::uint64_t>(value);
  } else if constexpr (std::is_floating_point_v<D>) {
    arg.kind = FormatArg::Kind::Floating;
    arg.floating = static_cast<double>(value);
  } else if constexpr (std::is_convertible_v<const D&, const wchar_t*>) {
    return detail::textArg<wchar_t>(static_cast<const wchar_t*>(value));  // CString
  } else if constexpr (std::is_convertible_v<const D&, std::wstring_view>) {
    arg.kind = FormatArg::Kind::Wide;
    arg.wide = value;
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    arg.kind = FormatArg::Kind::Narrow;
    arg.narrow = value;
  } else if constexpr (std::is_pointer_v<D>) {
    arg.kind = FormatArg::Kind::Pointer;
    arg.bits = reinterpret_cast<std::uintptr_t>(static_cast<const volatile void*>(value));
  } else {
    static_assert(detail::kUnsupportedArgument<T>, "this argument type cannot be formatted");
  }
  return arg;
}

template <class... A>
std::array<FormatArg, sizeof...(A)> makeFormatArgs(const A&... args) {
  return {makeFormatArg(args)...};
}

// Appends the formatted text to `out`. On a bad format or argument list it
// returns false and leaves `out` as it was.
bool formatInto(std::wstring& out, std::wstring_view format, std::span<const FormatArg> args);
bool formatInto(std::string& out, std::string_view format, std::span<const FormatArg> args);

// The formatted text, or an empty text on a bad format.
template <class... A>
std::wstring formatWide(const wchar_t* format, const A&... args) {
  std::wstring out;
  if (format) formatInto(out, format, makeFormatArgs(args...));
  return out;
}
template <class... A>
std::string formatNarrow(const char* format, const A&... args) {
  std::string out;
  if (format) formatInto(out, format, makeFormatArgs(args...));
  return out;
}

namespace detail {

enum class Overflow {
  Fail,      // the _s functions: empty the buffer and return -1
  Truncate,  // wsprintf: keep what fits and return its length
};

// Formats into buffer[0..capacity) with a NUL; never writes past capacity.
// Returns the length written, or -1 (buffer emptied when it has room).
int printToBuffer(wchar_t* buffer, std::size_t capacity, const wchar_t* format, std::span<const FormatArg> args,
                  Overflow overflow);
int printToBuffer(char* buffer, std::size_t capacity, const char* format, std::span<const FormatArg> args,
                  Overflow overflow);

// wsprintf writes at most 1,024 characters with the NUL, and no more than an
// array it is given can hold.
constexpr std::size_t kWsprintfLimit = 1024;

template <class Buffer>
std::size_t wsprintfCapacity() {
  using B = std::remove_reference_t<Buffer>;
  if constexpr (std::is_array_v<B>) {
    return std::extent_v<B> < kWsprintfLimit ? std::extent_v<B> : kWsprintfLimit;
  } else {
    return kWsprintfLimit;
  }
}

}  // namespace detail
}  // namespace platform
