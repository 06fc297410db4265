// The debugger trace behind OutputDebugStringW/A: captures for tests, and
// stderr when PLATFORM_TRACE is set.
#include <platform/text.h>
#include <platform/utf8.h>
#include <platform/window_manager.h>
#include <win/text.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::trace {
namespace {

// Each live Capture owns one entry in captures, keyed by its id, and emit appends every traced
// text to all entries at once under the mutex.
struct Sinks {
  std::mutex mutex;
  std::map<unsigned, std::vector<std::wstring>> captures;
  unsigned nextId = 1;
};

Sinks& sinks() {
  // The sinks are built on first use and never deleted, so traces and captures made while statics
  // are being destroyed still find them.
  static Sinks& s = *new Sinks;
  return s;
}

void emit(std::wstring text) {
  if (std::getenv("PLATFORM_TRACE")) {
    std::string line = toUtf8(text);
    // Only the stderr copy is given a trailing newline: "abc" prints as "abc\n", while "abc\n"
    // prints unchanged; the captured text keeps its original form.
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
  // operator[] inserts an empty list, so lines() finds the id through at() even before anything is
  // traced.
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
  // Returns a copy taken under the lock; later traces do not change it.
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
