// Text: code pages, the string functions of the Windows API and the C runtime
// that the programs call, the printf family (win/printf.h) and CString
// (win/cstring.h).
//
// The "ANSI" code page (CP_ACP) is one fixed 8-bit code page, Windows-1252,
// converted losslessly both ways: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same
// value, as Windows itself maps them. Wherever a byte format is UTF-16, the
// bytes are UTF-16LE (char16_t at that boundary); in memory wide text is
// wchar_t, 32 bits here.
#pragma once

#include <win/base.h>
#include <win/cstring.h>
#include <win/printf.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;       // the thread's ANSI code page: the one ANSI code page here
constexpr UINT CP_WINDOWS_1252 = 1252;  // what CP_ACP stands for here
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x01;  // accepted; ANSI text has nothing to compose
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;  // accepted; there is never a best fit
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Windows' buffer rules: a count of -1 means "up to and including the NUL";
// an output size of 0 asks for the size needed; a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and nothing is written past its end. Failures
// return 0 and set the last error. CP_ACP, CP_THREAD_ACP and 1252 are the one
// ANSI code page;
// CP_UTF8 is UTF-8; any other code page fails with ERROR_INVALID_PARAMETER.
//
// Invalid UTF-8 becomes U+FFFD unless MB_ERR_INVALID_CHARS is given (then the
// call fails with ERROR_NO_UNICODE_TRANSLATION). A character the ANSI code page
// cannot hold becomes the default character ('?' unless given) and sets
// *usedDefaultChar; there is no "best fit" to look-alike letters, so text never
// changes into other meaningful characters (a quote or a backslash).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide, int wideCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte, int multiByteCount,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// The framework's conversion class: wide text as multi-byte text of a code
// page (the ANSI code page unless given), for the lifetime of the object. A
// null text gives null; a character the code page cannot hold becomes '?'.
class CW2A {
 public:
  explicit CW2A(LPCWSTR text, UINT codePage = CP_ACP);
  CW2A(const CW2A&) = delete;
  CW2A& operator=(const CW2A&) = delete;
  operator LPSTR() { return isNull_ ? nullptr : text_.data(); }

 private:
  std::string text_;
  bool isNull_ = false;
};

// Length and comparison (lstrcmpiW folds case over all of Unicode,
// CString::CompareNoCase only A-Z, as the "C" locale does). Results are
// -1, 0 or 1; lstr* functions accept null pointers as empty text.
int lstrlenW(LPCWSTR text);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Copies at most maxCount - 1 characters and always terminates; returns dest.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int maxCount);

// Decimal parsing in the "C" locale: leading white space, an optional sign,
// then as many digits as there are; no digits gives 0. _wtoi saturates
// at the limits of a 32-bit int, as the Windows runtime does.
int _wtoi(const wchar_t* text);
double _wtof(const wchar_t* text);
