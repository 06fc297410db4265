// UTF-8 <-> wide text, for file names and the layer's own logs. The Windows
// code-page conversions (ANSI, UTF-16LE) live in win/text.h.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid input never throws: a malformed UTF-8 sequence becomes U+FFFD, a
// wide value outside Unicode is written as U+FFFD.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

}  // namespace platform
