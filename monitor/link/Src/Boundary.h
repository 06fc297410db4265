// Where Tavrin meets the code that runs it: the start of each thread it
// starts (the two readers, the IP address setting worker) and the procedure
// of each of its windows. No C++ exception crosses them: a failure inside is
// traced ("[Tavrin] ...") and the boundary answers its own failure result.
#pragma once

#include <guard/window.h>

// Traces the failure being handled at `boundary`; never fails itself.
void TraceBoundaryFailure(const wchar_t* boundary) noexcept;

// What `work` returns, or `failed` when it throws.
template <class Result, class Work>
Result Guarded(const wchar_t* boundary, Result failed, Work&& work) {
  return guard::Guarded([&]() -> Result { return work(); },
                        [&] {
                          TraceBoundaryFailure(boundary);
                          return failed;
                        });
}

// A window of Tavrin's: a message whose handling fails is answered with 0,
// and so is its pre-translation (the message then goes on as usual). A class
// that filters messages before they are dispatched overrides PreTranslate.
template <class Base>
class CGuarded : public guard::CGuardedPreTranslate<Base> {
 public:
  using guard::CGuardedPreTranslate<Base>::CGuardedPreTranslate;

 protected:
  void AfterFailure() noexcept override { TraceBoundaryFailure(L"window's message"); }
  BOOL AfterPreTranslateFailure() noexcept override {
    TraceBoundaryFailure(L"message's pre-translation");
    return FALSE;
  }
};
