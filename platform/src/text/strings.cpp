// String functions of the Windows API and runtime: length, comparison, copy,
// decimal parsing.
#include "text_internal.h"

#include <platform/text.h>
#include <win/text.h>

#include <locale.h>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace platform::text {

bool isSpace(wchar_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

wchar_t unicodeUpper(wchar_t c) {
  // ASCII folds alike in every locale: the locale's tables (0.2 MB mapped)
  // are loaded only for the first letter beyond it.
  if (c < 0x80) return asciiUpper(c);
  // The process locale must not change results, so fold in a locale of our own.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!unicode) return asciiUpper(c);
  return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), unicode));
}

}  // namespace platform::text

namespace {

using platform::text::asciiUpper;
using platform::text::unicodeUpper;

const wchar_t* orEmpty(const wchar_t* text) { return text ? text : L""; }

template <class Fold>
int compareFolded(const wchar_t* a, const wchar_t* b, Fold fold) {
  for (;; ++a, ++b) {
    wchar_t x = fold(*a), y = fold(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

const wchar_t* skipSpace(const wchar_t* text) {
  while (platform::text::isSpace(*text)) ++text;
  return text;
}

}  // namespace

int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  return compareFolded(orEmpty(a), orEmpty(b), [](wchar_t c) { return c; });
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return compareFolded(orEmpty(a), orEmpty(b), unicodeUpper); }

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int maxCount) {
  if (!dest || maxCount <= 0) return dest;
  source = orEmpty(source);
  int i = 0;
  for (; i < maxCount - 1 && source[i]; ++i) dest[i] = source[i];
  dest[i] = 0;
  return dest;
}

int platform::text::compareAsciiNoCase(const wchar_t* a, const wchar_t* b) { return compareFolded(a, b, asciiUpper); }

int _wtoi(const wchar_t* text) {
  if (!text) return 0;
  text = skipSpace(text);
  bool negative = *text == L'-';
  if (*text == L'-' || *text == L'+') ++text;
  long long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + (*text - L'0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // saturated either way
  }
  if (negative) return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double _wtof(const wchar_t* text) {
  if (!text) return 0;
  text = skipSpace(text);
  // The longest prefix of the form [sign] digits [. digits] [e [sign] digits].
  std::string number;
  auto takeDigits = [&] {
    std::size_t before = number.size();
    for (; *text >= L'0' && *text <= L'9'; ++text) number += static_cast<char>(*text);
    return number.size() - before;
  };
  if (*text == L'-') number += '-';
  if (*text == L'-' || *text == L'+') ++text;
  std::size_t digits = takeDigits();
  if (*text == L'.') {
    number += '.';
    ++text;
    digits += takeDigits();
  }
  if (digits == 0) return 0;
  if (*text == L'e' || *text == L'E') {
    std::string mantissa = number;
    number += 'e';
    ++text;
    if (*text == L'-' || *text == L'+') number += static_cast<char>(*text++);
    if (takeDigits() == 0) number = mantissa;
  }
  // strtod in a "C" locale of our own: a decimal point whatever the process
  // locale, and overflow to infinity as the Windows runtime gives it.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(number.c_str(), nullptr, c);
}
