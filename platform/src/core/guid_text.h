// GUIDs as registry keys and INF files write them: "{6bdd1fc6-810f-11d0-bec7-08002be2092f}".
#pragma once

#include <win/guid.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// Lower-case hexadecimal digits in braces.
std::wstring guidText(const GUID& guid);
// The braced form, digits in either case; nothing for any other text.
std::optional<GUID> parseGuid(std::wstring_view text);

}  // namespace platform::detail
