// Locale information (GetLocaleInfoW) as far as the programs ask for it: the
// user's paper size.
#pragma once

#include <win/base.h>

using LCID = DWORD;
using LCTYPE = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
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
