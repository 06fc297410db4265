/*
 * Holds the state and plumbing behind the trace log and the text-result helpers that the header
 * declares. GetLogFilePath must run first, since it fills the path buffer that every later file
 * write reads. Each trace text flows from TraceLine or WriteTrace through WriteTraceText, which
 * checks TraceMode and then either hands the text to the debugger or appends it to the file as
 * UTF-16LE. The remaining functions are small converters: ANSI conversion, copying results into
 * caller buffers, and cleaning list values.
 */
#include "Common/CommonFunc.h"
#include "Common/Guard.h"

#include <win/fileio.h>
#include <win/files.h>
#include <win/text.h>
#include <win/user.h>

#include <cwchar>
#include <exception>
#include <string>
#include <vector>

std::atomic<int> TraceMode{0};

namespace {

// Any text longer than this is cut to 2047 characters before it is handed on, so one trace never
// exceeds the buffer size.
constexpr int kTraceBufferChars = 2048;  // terminator included
constexpr const wchar_t* kTraceFileName = L"OrvanInstaller.txt";

// Written once while the library loads, read by every trace after.
wchar_t TraceFilePathBuffer[MAX_PATH] = {};

// UTF-16LE bytes of a text (wchar_t holds code points here).
std::vector<BYTE> Utf16Bytes(const CString& text) {
  // A code point above U+FFFF becomes a surrogate pair. For example, U+1F600 gives 0xF600 after
  // subtracting 0x10000, which yields the units D83D and DE00. A value beyond U+10FFFF becomes
  // U+FFFD, and every other unit is written as it stands, low byte first.
  std::vector<BYTE> bytes;
  bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
  auto put = [&bytes](unsigned unit) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  };
  for (int i = 0; i < text.GetLength(); ++i) {
    const auto c = static_cast<unsigned>(text[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return bytes;
}

// An empty path buffer means GetLogFilePath found no usable path, so the text is dropped.
void AppendToTraceFile(const CString& text) {
  if (TraceFilePathBuffer[0] == L'\0') return;
  // The file is opened and closed again for every text, so nothing stays open between traces.
  // Other readers may still read it meanwhile.
  HANDLE file = CreateFileW(TraceFilePathBuffer, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // The byte-order mark is written only into a file that is still empty, so appending never
  // repeats it.
  if (GetFileSize(file, nullptr) == 0) {
    const BYTE bom[2] = {0xFF, 0xFE};
    WriteFile(file, bom, sizeof bom, &written, nullptr);
  }
  // The pointer moves to the end after the mark is written, so an existing file is appended to and
  // never overwritten.
  SetFilePointer(file, 0, nullptr, FILE_END);
  const std::vector<BYTE> bytes = Utf16Bytes(text);
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void GetLogFilePath() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  CString path;
  if (length > 0 && length < MAX_PATH) {
    path = folder;
    if (path.Right(1) != L"\\") path += L"\\";
    path += kTraceFileName;
  }
  // A path that does not fit leaves no trace file rather than a wrong one.
  if (path.GetLength() >= static_cast<int>(MAX_PATH)) path.Empty();
  // The terminator is copied too. An emptied path copies only the terminator, which turns file
  // tracing off.
  wmemcpy(TraceFilePathBuffer, path, static_cast<std::size_t>(path.GetLength()) + 1);
}

CString TraceFilePath() { return TraceFilePathBuffer; }

void WriteTraceText(const CString& formatted) {
  const int mode = TraceMode.load();
  // Any mode other than 1 or 2 writes nothing, including 0.
  if (mode != 1 && mode != 2) return;
  const CString text = formatted.Left(kTraceBufferChars - 1);
  if (mode == 1)
    OutputDebugStringW(text);
  else
    AppendToTraceFile(text);
}

TraceScope::TraceScope(const wchar_t* name) : m_name(name) { TraceLine(L"Enter: %s", m_name); }
TraceScope::~TraceScope() {
  // Also on the way out of a failure: the exit line is dropped rather than
  // thrown over the exception that is under way.
  try {
    TraceLine(L"Exit : %s", m_name);
  } catch (...) {
  }
}

void TraceException(const wchar_t* boundary) noexcept {
  try {
    if (const char* what = guard::What())
      TraceLine(L"%s ended by an exception: %s", boundary, FromAnsi(what));
    else
      TraceLine(L"%s ended by an exception", boundary);
  } catch (...) {
  }
}

// Every line is 60 characters wide. The blank line is 2 + 56 + 2, and the 28-character title gets
// 30 spaces of padding before its closing "//".
void WriteTraceBanner() {
  const CString slashes(L'/', 60);
  const CString blank = L"//" + CString(L' ', 56) + L"//";
  CString title = L"// Printer Installer Program";
  title += CString(L' ', 58 - title.GetLength()) + L"//";
  for (const CString& line : {slashes, blank, title, blank, slashes}) WriteTraceText(line + L"\r\n");
}

CString DateLineText(const SYSTEMTIME& time) {
  static constexpr const wchar_t* kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                 L"Thursday", L"Friday", L"Saturday"};
  static constexpr const wchar_t* kMonths[] = {L"January",   L"February", L"March",    L"April",
                                               L"May",       L"June",     L"July",     L"August",
                                               L"September", L"October",  L"November", L"December"};
  // A weekday or month outside its table gives empty names and zero numbers instead of indexing
  // past the tables.
  const bool valid = time.wDayOfWeek < 7 && time.wMonth >= 1 && time.wMonth <= 12;
  CString text;
  text.Format(L"\r\nDate: %s, %s %d, %d\r\n\r\n", valid ? kWeekdays[time.wDayOfWeek] : L"",
              valid ? kMonths[time.wMonth - 1] : L"", valid ? time.wDay : 0, valid ? time.wYear : 0);
  return text;
}

void WriteTraceDateLine() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WriteTraceText(DateLineText(now));
}

int CopyTextResult(const CString& text, wchar_t* buffer, int cch) {
  const int length = text.GetLength();
  if (buffer != nullptr && cch > 0) {
    // The text needs length + 1 characters. For example, "abc" with cch 3 leaves an empty text but
    // still answers 3, so the caller can size a new buffer.
    if (length < cch)
      wmemcpy(buffer, text, static_cast<std::size_t>(length) + 1);
    else
      buffer[0] = L'\0';
  }
  return length;
}

int CopyAnsiTextResult(const CString& text, char* buffer, int cb) {
  if (buffer != nullptr && cb > 0) {
    const std::string bytes = ToAnsi(text);
    // The fit is checked in ANSI bytes, which can outnumber the characters, while the answer stays
    // the character count.
    if (bytes.size() < static_cast<std::size_t>(cb))
      std::copy(bytes.c_str(), bytes.c_str() + bytes.size() + 1, buffer);
    else
      buffer[0] = '\0';
  }
  return text.GetLength();
}

CString ListValue(const CString& outsideText) {
  CString value = outsideText;
  for (int at = 0; at < value.GetLength(); ++at) {
    const wchar_t c = value[at];
    // This catches C0 controls below 0x20 and the range from DEL through the C1 controls. For
    // example, "A,B;C" becomes "A B C".
    if (c == L',' || c == L';' || c < 0x20 || (c >= 0x7F && c < 0xA0)) value.SetAt(at, L' ');
  }
  return value;
}

std::string ToAnsi(const CString& text) {
  // The first call only measures the result; a length of zero or less gives an empty string.
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

CString FromAnsi(std::string_view bytes) { return CString(bytes.data(), static_cast<int>(bytes.size())); }
