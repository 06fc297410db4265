// Windows wildcards of a folder search.
#pragma once

#include <string_view>

namespace platform::detail {

// '*' any run of characters, '?' exactly one, compared without regard to
// case; a final ".*" also matches a name without an extension, so "*.*"
// matches every name. Greedy, going back only to the last '*' on a
// mismatch: at most name x pattern steps, whatever the pattern.
bool matchesWildcard(std::wstring_view pattern, std::wstring_view name);

}  // namespace platform::detail
