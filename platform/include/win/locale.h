// Locale information (GetLocaleInfoW) as far as the programs ask for it: the
// user's paper size; and dates and times in the system's default format.
#pragma once

#include <win/base.h>
#include <win/kernel.h>

using LCID = DWORD;
using LCTYPE = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x100A;
// Windows' paper-size codes that LOCALE_IPAPERSIZE gives.
constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_LEGAL = 5;
constexpr int DMPAPER_A4 = 9;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;

// LOCALE_IPAPERSIZE gives the paper size of the user's LC_PAPER locale as a
// decimal code (Letter 1, Legal 5, A4 9). Returns the characters written with
// the terminator (or needed, when `size` is 0); 0 when the locale gives no
// value or the item is unknown.
int GetLocaleInfoW(LCID locale, LCTYPE item, LPWSTR buffer, int size);

// The system's default locale is one fixed locale, English (United States):
// its short date "M/d/yyyy" (12/5/2026) and its time "h:mm:ss tt" (9:05:07 PM).
// The locale and the flags are accepted; a format picture is not supported
// (ERROR_INVALID_PARAMETER), nor a missing time. Returns the characters written
// with the terminator (or needed, when `size` is 0); 0 with
// ERROR_INSUFFICIENT_BUFFER when the buffer is too small.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size);
