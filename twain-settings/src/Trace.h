// The trace log: formatted lines appended to %TEMP%\TWAIN_Debug.log in
// UTF-16 while MFPCFG.INI [Debug] EnableLogFile is 1.
#pragma once

#include <win/cstring.h>

#include <string>

namespace quorra {

enum TraceMode { kTraceOff = 0, kTraceAppend = 2 };

// Set once at start-up.
void SetTrace(TraceMode mode, const std::wstring& path);
TraceMode CurrentTraceMode();
// Appends one formatted text (callers supply the line ends).
void WriteTraceText(const std::wstring& text);

}  // namespace quorra

// printf rules; nothing is formatted while tracing is off.
template <class... A>
void WriteTrace(const wchar_t* format, const A&... args) {
  if (quorra::CurrentTraceMode() != quorra::kTraceAppend) return;
  CString text;
  text.Format(format, args...);
  quorra::WriteTraceText(std::wstring(text.GetString()));
}

// "Enter: %s\r\n" when built, "Exit : %s\r\n" when destroyed, also on the
// way out of an exception.
class TraceScope {
 public:
  explicit TraceScope(const wchar_t* name) : name_(name) { WriteTrace(L"Enter: %s\r\n", name_); }
  ~TraceScope() { WriteTrace(L"Exit : %s\r\n", name_); }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  const wchar_t* name_;
};
