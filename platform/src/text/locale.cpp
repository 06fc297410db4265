/*
 * Supplies GetDateFormatW, GetTimeFormatW and GetLocaleInfoW with fixed formats, ignoring the LCID
 * and flag arguments. Dates come out as month/day/year and times on a 12-hour clock, and a format
 * picture is refused. The paper size comes from the environment's LC_PAPER locale unless
 * setLocalePaperSizeForTest has stored an override in paperOverride. CopyOut applies the Windows
 * buffer convention to every result.
 */
#include <platform/locale.h>
#include <win/locale.h>

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace {

constexpr int kFromLocale = -1;
// Holds kFromLocale or a test's paper code; being atomic, it can be set by a test while other
// threads read it.
std::atomic<int> paperOverride{kFromLocale};

// The paper of the environment's LC_PAPER locale, by its height in millimetres.
int localePaperSize() {
  locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (!paper) return 0;
  // glibc returns this integer item inside the pointer result, so it is cast back rather than
  // dereferenced.
  const auto height = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
  freelocale(paper);
  switch (height) {
    case 279:
      return DMPAPER_LETTER;
    case 356:
      return DMPAPER_LEGAL;
    case 297:
      return DMPAPER_A4;
    default:
      return 0;
  }
}

// Windows' buffer rules for a formatted text.
int CopyOut(const std::wstring& text, LPWSTR buffer, int size) {
  const int needed = static_cast<int>(text.size()) + 1;
  // A size of 0 only asks for the length, terminator included: "42" needs 3.
  if (size == 0) return needed;
  if (!buffer || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return needed;
}

template <typename Format>
int FormatFixed(const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size, Format&& formatted) {
  if (!time || format || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyOut(formatted(*time), buffer, size);
}

}  // namespace

int GetDateFormatW(LCID, DWORD, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size) {
  return FormatFixed(date, format, buffer, size, [](const SYSTEMTIME& d) {
    return std::to_wstring(d.wMonth) + L'/' + std::to_wstring(d.wDay) + L'/' + std::to_wstring(d.wYear);
  });
}

int GetTimeFormatW(LCID, DWORD, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size) {
  return FormatFixed(time, format, buffer, size, [](const SYSTEMTIME& t) {
    wchar_t text[32];
    // Hour 0 prints as 12 AM and hour 13 as 1 PM: 13, 5, 9 gives "1:05:09 PM".
    swprintf(text, 32, L"%d:%02d:%02d %ls", t.wHour % 12 == 0 ? 12 : t.wHour % 12, t.wMinute, t.wSecond,
             t.wHour < 12 ? L"AM" : L"PM");
    return std::wstring(text);
  });
}

int GetLocaleInfoW(LCID, LCTYPE item, LPWSTR buffer, int size) {
  if (item != LOCALE_IPAPERSIZE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const int override = paperOverride.load();
  const int code = override == kFromLocale ? localePaperSize() : override;
  if (code == 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return CopyOut(std::to_wstring(code), buffer, size);
}

namespace platform {
void setLocalePaperSizeForTest(std::optional<int> code) { paperOverride = code ? *code : kFromLocale; }
}  // namespace platform
