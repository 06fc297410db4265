#include "Trace.h"

#include "FileAccess.h"

#include <platform/text.h>

namespace quorra {

namespace {

TraceMode traceMode = kTraceOff;
std::wstring tracePath;
constexpr size_t kTraceBufferUnits = 2048;  // with the terminator

}  // namespace

void SetTrace(TraceMode mode, const std::wstring& path) {
  traceMode = mode;
  tracePath = path;
}

TraceMode CurrentTraceMode() { return traceMode; }

void WriteTraceText(const std::wstring& text) {
  if (traceMode != kTraceAppend || tracePath.empty()) return;
  const std::wstring_view line = std::wstring_view(text).substr(0, kTraceBufferUnits - 1);
  AppendFileBytes(tracePath, std::string("\xFF\xFE", 2), platform::toUtf16leBytes(line));
}

}  // namespace quorra
