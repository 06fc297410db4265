#include "Src/Boundary.h"

#include <cwchar>
#include <iterator>

void TraceBoundaryFailure(const wchar_t* boundary) noexcept {
  // Called inside the boundary's handler, where the exception still lives.
  const char* what = guard::What();
  if (!what) what = "an exception of no standard type";
  // A fixed buffer: the failure may be that memory ran out.
  wchar_t line[512];
  std::swprintf(line, std::size(line), L"[Tavrin] a failure in a %ls: %s\n", boundary, what);
  try {
    OutputDebugStringW(line);
  } catch (...) {  // the trace could not take the line: the failure stays untraced
  }
}
