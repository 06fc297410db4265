#include "nocase.h"

#include <cwctype>
#include <locale>

namespace platform::detail {
namespace {

// The C locale folds ASCII only; a UTF-8 locale's facet folds every script.
wchar_t upper(wchar_t c) {
  static const std::locale unicode = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  static const auto& facet = std::use_facet<std::ctype<wchar_t>>(unicode);
  return facet.toupper(c);
}

}  // namespace

std::wstring foldCase(std::wstring_view text) {
  std::wstring folded(text);
  for (auto& c : folded) c = upper(c);
  return folded;
}

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace platform::detail
