// Where Mirvo meets its callers (the exports, its windows' message handlers,
// the page worker's start and the scan job), a C++ exception from inside
// becomes that boundary's own result instead of ending the host's process.
#pragma once

#include <guard/window.h>

#include <type_traits>

namespace mirvo {

// Traces the failure at a boundary.
void NoteFailure(const wchar_t* boundary) noexcept;

// What `work` returns, or `failed` when it throws.
template <class Work, class Result = std::invoke_result_t<Work>>
Result Guarded(const wchar_t* boundary, Work&& work, Result failed) {
  return guard::Guarded(std::forward<Work>(work), [&] {
    NoteFailure(boundary);
    return failed;
  });
}

// A window of Mirvo's: a message whose handler throws is answered with 0.
template <class Base>
class CGuarded : public guard::CGuarded<Base> {
 public:
  using guard::CGuarded<Base>::CGuarded;

 protected:
  void AfterFailure() noexcept override { NoteFailure(L"message handler"); }
};

}  // namespace mirvo
