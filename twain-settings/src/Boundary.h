// The library's boundaries: the export, the window procedures of its pages
// and dialogs, and its thread's start. No C++ exception crosses them: a
// failure inside is traced ("[Quorra] ...") and the boundary answers its
// fallback, the result the caller gets when nothing was done.
#pragma once

#include <win/base.h>

#include <cxxabi.h>

#include <exception>

namespace quorra {

// Traces a failure that reached `boundary`; never fails itself.
void TraceFailure(const wchar_t* boundary, const std::exception* failure) noexcept;

template <class Result, class Work>
Result Guarded(const wchar_t* boundary, Result fallback, Work&& work) {
  try {
    return work();
  } catch (const abi::__forced_unwind&) {
    throw;  // the thread ends (ExitThread): an unwinding to let pass, no failure
  } catch (const std::exception& failure) {
    TraceFailure(boundary, &failure);
  } catch (...) {
    TraceFailure(boundary, nullptr);
  }
  return fallback;
}

}  // namespace quorra

// A window class of the library whose procedure is such a boundary: a
// message whose handling fails answers 0.
template <class Base>
class CGuardedWnd : public Base {
 public:
  using Base::Base;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return quorra::Guarded(L"window procedure", LRESULT{0}, [&] { return Base::WindowProc(message, wParam, lParam); });
  }
};
