// Character tables shared by the text facility's sources.
#pragma once

#include <platform/text.h>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Windows-1252: the character of a byte, and the byte of a character.
wchar_t ansiToWide(unsigned char byte);
std::optional<unsigned char> wideToAnsi(wchar_t c);
// A character outside the code page becomes defaultChar.
std::string toAnsi(std::wstring_view text, char defaultChar, bool* usedDefault);

bool isUnicodeScalar(wchar_t c);

// White space as the Windows runtime classifies wide characters.
bool isSpace(wchar_t c);

constexpr wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }
constexpr wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }
// Upper case over all of Unicode, independent of the process locale.
wchar_t unicodeUpper(wchar_t c);

// Compares with only A-Z folded, as the "C" locale does: -1, 0 or 1.
int compareAsciiNoCase(const wchar_t* a, const wchar_t* b);

}  // namespace platform::text
