// Readable test failure output for the layer's text class.
#pragma once

#include <platform/utf8.h>
#include <win/cstring.h>

#include <ostream>

inline void PrintTo(const CString& text, std::ostream* out) {
  *out << '"' << platform::toUtf8(text.GetString()) << '"';
}
