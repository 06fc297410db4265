// Where Mirvo meets its callers (the exports, its windows' message handlers,
// the page worker's start and the scan job), a C++ exception from inside
// becomes that boundary's own result instead of ending the host's process.
#pragma once

#include <win/afxwin.h>

#include <type_traits>

namespace mirvo {

// Traces the failure at a boundary.
void NoteFailure(const wchar_t* boundary) noexcept;

// What `work` returns, or `failed` when it throws.
template <class Work, class Result = std::invoke_result_t<Work>>
Result Guarded(const wchar_t* boundary, Work&& work, Result failed) noexcept {
  try {
    return work();
  } catch (...) {
    NoteFailure(boundary);
    return failed;
  }
}

// A window of Mirvo's: a message whose handler throws is answered with 0.
template <class Base>
class CGuarded : public Base {
 public:
  using Base::Base;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return Guarded(
        L"message handler", [&] { return Base::WindowProc(message, wParam, lParam); }, LRESULT{0});
  }
};

}  // namespace mirvo
