/*
 * Writes a debug-output line naming the failed boundary and the reason from guard::What, or
 * "unknown".
 */
#include "Boundary.h"

#include <win/cstring.h>
#include <win/user.h>

namespace quorra {

void TraceFailure(const wchar_t* boundary) noexcept {
  try {
    const char* what = guard::What();
    CString line;
    line.Format(L"[Quorra] %s failed: %s\n", boundary, what ? CString(what).GetString() : L"unknown");
    OutputDebugStringW(line);
  } catch (...) {
    OutputDebugStringW(L"[Quorra] a boundary failed\n");
  }
}

}  // namespace quorra
