#include "nocase.h"

#include "../text/text_internal.h"

namespace platform::detail {
namespace {

// The text facility's fold: every script, whatever the process locale.
wchar_t upper(wchar_t c) { return platform::text::unicodeUpper(c); }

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
