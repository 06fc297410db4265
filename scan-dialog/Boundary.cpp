#include "Boundary.h"

#include <cwchar>

namespace mirvo {

void NoteFailure(const wchar_t* boundary) noexcept {
  // Called inside the boundary's handler: the exception lives on until it ends.
  const char* what = guard::What();
  wchar_t text[512];
  std::swprintf(text, std::size(text), L"Mirvo: a failure in a %ls: %s\n", boundary, what ? what : "unknown");
  OutputDebugStringW(text);
}

}  // namespace mirvo
