// The link's debug lines, written to the layer's debug output.
#pragma once

#include <platform/format.h>
#include <win/printf.h>
#include <win/user.h>

template <class... Args>
void LinkTrace(const wchar_t* format, const Args&... args) {
  OutputDebugStringW(platform::formatWide(format, args...).c_str());
}

template <class... Args>
void LinkTraceNarrow(const char* format, const Args&... args) {
  OutputDebugStringA(platform::formatNarrow(format, args...).c_str());
}
