// Tavrin's debug lines, written to the debugger trace under the program's
// name, so that a trace of several programs tells their lines apart.
#pragma once

#include <win/cstring.h>
#include <win/user.h>

#include <string>

// One finished line.
inline void TraceLine(const wchar_t* text) { OutputDebugStringW((std::wstring(L"[Tavrin] ") + text).c_str()); }

template <class... Args>
void LinkTrace(const wchar_t* format, const Args&... args) {
  CString line;
  line.Format(format, args...);
  TraceLine(line);
}

// A narrow format; its text arguments print as they are, narrow or wide.
template <class... Args>
void LinkTraceNarrow(const char* format, const Args&... args) {
  LinkTrace(CString(format).GetString(), args...);
}
