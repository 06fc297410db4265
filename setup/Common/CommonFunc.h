// What every part of the setup library and the driver installer shares: the
// trace log (%TEMP%\OrvanInstaller.txt, UTF-16LE with its byte-order mark),
// its scopes, and the way text results reach a caller's buffer.
#pragma once

#include <win/cstring.h>
#include <win/kernel.h>

#include <atomic>

// 0 writes nothing, 1 hands every text to the debugger, 2 appends it to the
// trace file. The setup library sets 2 when it is loaded; the driver
// installer leaves it at 0.
extern std::atomic<int> TraceMode;

// Builds the trace file's path: the temporary folder, a backslash when it has
// none at its end, then "OrvanInstaller.txt". A folder that leaves no room
// for the name within 260 characters leaves the path empty (no file is
// written then).
void GetLogFilePath();
// The path GetLogFilePath built.
CString TraceFilePath();

// Hands one finished text to the trace as TraceMode says. A text that cannot
// be written (the file cannot be opened) is dropped.
void WriteTraceText(const CString& text);

// Formats and writes one text as it is: the format carries its own line breaks.
template <class... A>
void WriteTrace(const wchar_t* format, const A&... args) {
  CString text;
  text.Format(format, args...);
  WriteTraceText(text);
}
// Formats one text and ends it with CR LF, as almost every trace text ends.
template <class... A>
void TraceLine(const wchar_t* format, const A&... args) {
  CString text;
  text.Format(format, args...);
  WriteTraceText(text + L"\r\n");
}

// "Enter: <name>" now and "Exit : <name>" when the scope ends, however it ends.
class TraceScope {
 public:
  explicit TraceScope(const wchar_t* name);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  const wchar_t* m_name;
};

// The five banner lines of a program start.
void WriteTraceBanner();
// "\r\nDate: Sunday, March 5, 2023\r\n\r\n" for the given local time.
CString DateLineText(const SYSTEMTIME& localTime);
// The date line of the local time now.
void WriteTraceDateLine();

// Copies a text result with its terminator into a caller's buffer of `cch`
// characters, and answers the text's whole length. A text that does not fit
// is not written cut (a cut address names another device): the buffer then
// receives an empty text when it has room for one. A null buffer receives
// nothing.
int CopyTextResult(const CString& text, wchar_t* buffer, int cch);
// An empty text result (a failed call's): an empty text when the buffer has
// room for one, and the length 0.
template <class Char>
int EmptyTextResult(Char* buffer, int size) noexcept {
  if (buffer != nullptr && size > 0) buffer[0] = Char{};
  return 0;
}
// The same text in the ANSI code page into `cb` bytes (nothing when `cb` is 0
// or the buffer null); the result is still the text's length in characters.
int CopyAnsiTextResult(const CString& text, char* buffer, int cb);

// A value from outside (an SSID, a device's model or maker) made fit for a
// list text whose records end at ';' and whose fields end at ',': those two
// and control characters become blanks, so that no value can make a record
// or a field of its own.
CString ListValue(const CString& outsideText);

// ANSI bytes of a text, for the device's wire formats.
std::string ToAnsi(const CString& text);
CString FromAnsi(std::string_view bytes);
