// Tavrin's debug lines, written to the debugger trace under the program's
// name, so that a trace of several programs tells their lines apart.
#pragma once

#include <platform/format.h>
#include <win/printf.h>
#include <win/user.h>

#include <string>

// One finished line.
inline void TraceLine(const wchar_t* text) { OutputDebugStringW((std::wstring(L"[Tavrin] ") + text).c_str()); }

template <class... Args>
void LinkTrace(const wchar_t* format, const Args&... args) {
  TraceLine(platform::formatWide(format, args...).c_str());
}

template <class... Args>
void LinkTraceNarrow(const char* format, const Args&... args) {
  OutputDebugStringA(("[Tavrin] " + platform::formatNarrow(format, args...)).c_str());
}
