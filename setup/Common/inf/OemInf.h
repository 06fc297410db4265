// The OEM INF copies of the driver store, as the setup library and the driver
// installer look through them for their drivers' copies.
#pragma once

#include <win/cstring.h>

#include <functional>
#include <optional>
#include <string>

// The largest INF read: a driver's INF is text of a few hundred kilobytes,
// and a file of many megabytes is no INF of ours.
constexpr unsigned kMaxInfBytes = 8u << 20;

// A file's bytes whole; nothing when it cannot be opened for reading and
// writing (a read-only file, for one), is larger than kMaxInfBytes, or
// cannot be read.
std::optional<std::string> ReadInfBytes(const CString& path);

// An INF's text: UTF-16 after its byte-order mark, the ANSI code page otherwise.
CString InfText(const std::string& bytes);

// Visits each copy in C:\Windows\inf that matches "oem*.inf" (folders left
// out, and files that ReadInfBytes cannot read) with its file name and text.
void ForEachOemInf(const std::function<void(const CString& fileName, const CString& text)>& visit);
