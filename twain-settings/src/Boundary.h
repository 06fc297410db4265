// The library's boundaries: the export, the window procedures of its pages
// and dialogs, and its thread's start. No C++ exception crosses them: a
// failure inside is traced ("[Quorra] ...") and the boundary answers its
// fallback, the result the caller gets when nothing was done.
#pragma once

#include <guard/window.h>

namespace quorra {

// Traces the failure that reached `boundary`, inside its handler; never fails itself.
void TraceFailure(const wchar_t* boundary) noexcept;

template <class Result, class Work>
Result Guarded(const wchar_t* boundary, Result fallback, Work&& work) {
  return guard::Guarded([&]() -> Result { return work(); },
                        [&] {
                          TraceFailure(boundary);
                          return fallback;
                        });
}

}  // namespace quorra

// A window class of the library whose procedure is such a boundary: a
// message whose handling fails answers 0.
template <class Base>
class CGuardedWnd : public guard::CGuarded<Base> {
 public:
  using guard::CGuarded<Base>::CGuarded;

 protected:
  void AfterFailure() noexcept override { quorra::TraceFailure(L"window procedure"); }
};
