#include "Trace.h"

#include "FileAccess.h"

#include <platform/ext.h>

namespace quorra {

namespace {

constexpr size_t kTraceBufferUnits = 2048;  // with the terminator

// Built on first use: the application object sets it while the library's
// static objects are still being made.
struct TraceState {
  TraceMode mode = kTraceOff;
  std::wstring path;
};
TraceState& State() {
  static TraceState state;
  return state;
}

}  // namespace

void SetTrace(TraceMode mode, const std::wstring& path) { State() = {mode, path}; }

TraceMode CurrentTraceMode() { return State().mode; }

void WriteTraceText(const std::wstring& text) {
  const TraceState& state = State();
  if (state.mode != kTraceAppend || state.path.empty()) return;
  const std::wstring_view line = std::wstring_view(text).substr(0, kTraceBufferUnits - 1);
  AppendFileBytes(state.path, std::string("\xFF\xFE", 2), platform::ext::toUtf16leBytes(line));
}

}  // namespace quorra
