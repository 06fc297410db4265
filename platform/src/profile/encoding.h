// The two byte forms of an INI file: the ANSI code page (Windows-1252) and
// UTF-16LE after a byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// Every byte has a character and back, so ANSI text round-trips; a character
// outside the code page is written as '?', as Windows writes it.
std::wstring decodeAnsi(std::string_view bytes);
std::string encodeAnsi(std::wstring_view text);

// UTF-16LE without the mark; surrogate pairs join into one character, an
// unpaired surrogate stays as it is, so that any file round-trips.
std::wstring decodeUtf16le(std::string_view bytes);
std::string encodeUtf16le(std::wstring_view text);

}  // namespace platform::detail
