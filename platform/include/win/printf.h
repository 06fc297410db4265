// The printf family with Windows' rules, on one engine for narrow and wide
// formats.
//
// Arguments keep their C++ types (the functions are variadic templates, not C
// varargs), so a conversion never reads more or other than what was passed:
// - Text arguments (char or wchar_t pointers, std::string, std::wstring, their
//   views, CString) print as text under %s, %S, %hs, %ls and %ws; the
//   argument's own type says whether it is narrow (ANSI) or wide, so a call
//   that is right on Windows (in a wide format %s takes wide text and %S narrow
//   text, in a narrow format the other way round) prints the same text here.
//   A null pointer prints "(null)".
// - Integers (and enums, bool, pointers under %p/%x) go to d i u o x X c C p;
//   the length modifier gives the width as Windows has it: none and l are 32
//   bits, h 16, hh 8, ll I64 I z j t 64. Floating values and integers go to
//   f F e E g G (l and L change nothing).
// - Flags - + space # 0, width and precision (also '*'), as the Windows runtime
//   has them: '0' also pads %s and %c with zeros; exponents have at least two
//   digits; %p prints 16 upper-case hex digits.
// Numbers are always in the "C" locale. A format the engine does not know (an
// unknown conversion, %n, a lone '%' at the end, a width or precision above
// kMaxFieldWidth), too few arguments or an argument of the wrong kind (text for
// %d, a number for %s) make the whole call fail.
#pragma once

#include <platform/format.h>
#include <win/base.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// swprintf_s / sprintf_s: the whole text and its NUL must fit, or the buffer
// is emptied and the result is -1. The array forms take the size from the array.
template <class... A>
int swprintf_s(wchar_t* buffer, std::size_t sizeInWords, const wchar_t* format, const A&... args) {
  return platform::detail::printToBuffer(buffer, sizeInWords, format, platform::makeFormatArgs(args...),
                                         platform::detail::Overflow::Fail);
}
template <std::size_t N, class... A>
int swprintf_s(wchar_t (&buffer)[N], const wchar_t* format, const A&... args) {
  return swprintf_s(buffer, N, format, args...);
}
template <class... A>
int sprintf_s(char* buffer, std::size_t size, const char* format, const A&... args) {
  return platform::detail::printToBuffer(buffer, size, format, platform::makeFormatArgs(args...),
                                         platform::detail::Overflow::Fail);
}
template <std::size_t N, class... A>
int sprintf_s(char (&buffer)[N], const char* format, const A&... args) {
  return sprintf_s(buffer, N, format, args...);
}

// wsprintfW: truncates to what fits (see kWsprintfLimit) and returns the number
// of characters stored without the NUL, or -1 on a bad format.
template <class Buffer, class... A>
int wsprintfW(Buffer&& buffer, LPCWSTR format, const A&... args) {
  return platform::detail::printToBuffer(static_cast<wchar_t*>(buffer), platform::detail::wsprintfCapacity<Buffer>(),
                                         format, platform::makeFormatArgs(args...),
                                         platform::detail::Overflow::Truncate);
}
template <class Buffer, class... A>
int wsprintf(Buffer&& buffer, LPCWSTR format, const A&... args) {
  return wsprintfW(std::forward<Buffer>(buffer), format, args...);
}
