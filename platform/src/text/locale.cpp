#include <platform/locale.h>
#include <win/locale.h>

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <string>

namespace {

constexpr int kFromLocale = -1;
std::atomic<int> paperOverride{kFromLocale};

// The paper of the environment's LC_PAPER locale, by its height in millimetres.
int localePaperSize() {
  locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (!paper) return 0;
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

}  // namespace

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
  const std::wstring text = std::to_wstring(code);
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (!buffer || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return needed;
}

namespace platform {
void setLocalePaperSizeForTest(std::optional<int> code) { paperOverride = code ? *code : kFromLocale; }
}  // namespace platform
