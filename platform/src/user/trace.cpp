// The debugger trace behind OutputDebugStringW/A: captures for tests, and
// stderr when PLATFORM_TRACE is set.
#include <platform/utf8.h>
#include <platform/windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::trace {
namespace {

struct Sinks {
  std::mutex mutex;
  std::map<unsigned, std::vector<std::wstring>> captures;
  unsigned nextId = 1;
};

Sinks& sinks() {
  static Sinks& s = *new Sinks;
  return s;
}

// The ANSI code page (Windows-1252): 0x80..0x9F are the only bytes that are
// not their own code point.
constexpr wchar_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::wstring fromAnsi(const char* text) {
  std::wstring wide;
  for (; *text; ++text) {
    auto byte = static_cast<unsigned char>(*text);
    wide.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<wchar_t>(byte));
  }
  return wide;
}

void emit(std::wstring text) {
  if (std::getenv("PLATFORM_TRACE")) {
    std::string line = toUtf8(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    std::fputs(line.c_str(), stderr);
  }
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  for (auto& [id, lines] : s.captures) lines.push_back(text);
}

}  // namespace

Capture::Capture() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  id_ = s.nextId++;
  s.captures[id_];
}

Capture::~Capture() {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.captures.erase(id_);
}

std::vector<std::wstring> Capture::lines() const {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  return s.captures.at(id_);
}

bool Capture::contains(std::wstring_view fragment) const {
  for (const auto& line : lines()) {
    if (line.find(fragment) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace platform::trace

void OutputDebugStringW(LPCWSTR text) {
  if (text) platform::trace::emit(text);
}

void OutputDebugStringA(LPCSTR text) {
  if (text) platform::trace::emit(platform::trace::fromAnsi(text));
}
