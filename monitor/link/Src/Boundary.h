// Where Tavrin meets the code that runs it: the start of each thread it
// starts (the two readers, the IP address setting worker) and the procedure
// of each of its windows. No C++ exception crosses them: a failure inside is
// traced ("[Tavrin] ...") and the boundary answers its own failure result.
#pragma once

#include <win/afxwin.h>

#include <cxxabi.h>

// Traces the failure being handled at `boundary`; never fails itself.
void TraceBoundaryFailure(const wchar_t* boundary) noexcept;

// What `work` returns, or `failed` when it throws.
template <class Result, class Work>
Result Guarded(const wchar_t* boundary, Result failed, Work&& work) {
  try {
    return work();
  } catch (const abi::__forced_unwind&) {
    throw;  // the thread is ending (ExitThread): an unwinding to let pass, no failure
  } catch (...) {
    TraceBoundaryFailure(boundary);
    return failed;
  }
}

// A window of Tavrin's: a message whose handling fails is answered with 0,
// and so is its pre-translation (the message then goes on as usual). A class
// that filters messages before they are dispatched overrides PreTranslate.
template <class Base>
class CGuarded : public Base {
 public:
  using Base::Base;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return Guarded(L"window's message", LRESULT{0}, [&] { return Base::WindowProc(message, wParam, lParam); });
  }
  BOOL PreTranslateMessage(MSG* msg) final {
    return Guarded(L"message's pre-translation", FALSE, [&] { return PreTranslate(msg); });
  }

 protected:
  virtual BOOL PreTranslate(MSG* msg) { return Base::PreTranslateMessage(msg); }
};
