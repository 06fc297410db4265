/*
 * Keeps the process's module configuration in one function-local static behind a getter and
 * setter, and tells whether the user's locale uses Letter paper.
 */
#include "MirvoConfig.h"

#include <win/locale.h>

namespace mirvo {

namespace {
scan::ModuleConfig& Stored() {
  static scan::ModuleConfig config;
  return config;
}
}  // namespace

const scan::ModuleConfig& MirvoConfig() { return Stored(); }
void SetMirvoConfig(scan::ModuleConfig config) { Stored() = std::move(config); }

int IsNonLetterPaperLocale() {
  wchar_t value[8] = {};
  // A failed lookup counts as not Letter.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 8) == 0) return 1;
  return std::wstring(value) == L"1" ? 0 : 1;
}

}  // namespace mirvo
