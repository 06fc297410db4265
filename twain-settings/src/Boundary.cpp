#include "Boundary.h"

#include <win/cstring.h>
#include <win/user.h>

namespace quorra {

void TraceFailure(const wchar_t* boundary, const std::exception* failure) noexcept {
  try {
    CString line;
    line.Format(L"[Quorra] %s failed: %s\n", boundary, failure ? CString(failure->what()).GetString() : L"unknown");
    OutputDebugStringW(line);
  } catch (...) {
    OutputDebugStringW(L"[Quorra] a boundary failed\n");
  }
}

}  // namespace quorra
