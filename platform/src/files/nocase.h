// Case-insensitive comparison of names as Windows does it for file names,
// INI sections and keys, and registry keys: by upper-case fold, for every
// script, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

std::wstring foldCase(std::wstring_view text);
bool equalsNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace platform::detail
