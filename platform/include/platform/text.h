// The layer's text conversions (win/text.h has the Win32 calls): the ANSI
// code page, UTF-16LE bytes and fixed-size text fields of records.
#pragma once

#include <platform/ext.h>
#include <win/text.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 both ways. toAnsi writes '?' for a character outside the code
// page; usedDefault (if given) tells whether that happened.
std::string toAnsi(std::wstring_view text, bool* usedDefault = nullptr);
std::wstring fromAnsi(std::string_view bytes);

// UTF-16 (host order, which is little-endian) both ways: characters beyond
// the BMP become surrogate pairs and back; lone surrogates and values outside
// Unicode become U+FFFD.
std::u16string toUtf16le(std::wstring_view text);
std::wstring fromUtf16le(std::u16string_view text);
// The same as bytes, for files and records. An odd last byte becomes U+FFFD.
using ext::toUtf16leBytes;
std::wstring fromUtf16leBytes(std::string_view bytes);

// The text of a file as Windows' text readers (INI, INF) take it: after a
// UTF-16LE byte-order mark (FF FE) the rest is UTF-16LE, otherwise ANSI.
std::wstring decodeWindowsText(std::string_view bytes);

// Fixed-size ANSI text fields of records and device blocks, with the rules of
// the UTF-16 ones (platform/ext.h, which the programs use too).
std::wstring fromAnsiField(std::span<const char> field);
std::wstring fromAnsiField(std::span<const unsigned char> field);
void toAnsiField(std::span<char> field, std::wstring_view text);
using ext::fromUtf16Field;
using ext::toUtf16Field;

}  // namespace platform
