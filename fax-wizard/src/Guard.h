// No C++ exception leaves Fennix: mydll and every window of the wizard run
// their work through these guards. A failure inside a window's message (or
// its keystroke pre-translation) answers 0 and ends the modal dialog the
// window belongs to as cancelled, so nothing half done is kept or sent; a
// failure in mydll outside the windows makes it return FALSE with the job
// not confirmed.
#pragma once

#include <win/afxwin.h>
#include <win/dialogs.h>

// `work()`, or `failure()` when work throws.
template <typename Work, typename Failure>
auto Guarded(Work&& work, Failure&& failure) noexcept -> decltype(work()) {
  try {
    return work();
  } catch (...) {
    return failure();
  }
}

// A window class of the wizard: its messages and its pre-translation are
// guarded. Classes override PreTranslate where the framework's classes
// override PreTranslateMessage.
template <typename Base>
class CGuarded : public Base {
 public:
  using Base::Base;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return Guarded([&] { return Base::WindowProc(message, wParam, lParam); },
                   [this] {
                     EndAfterFailure();
                     return LRESULT{0};
                   });
  }
  BOOL PreTranslateMessage(MSG* msg) final {
    return Guarded([&] { return PreTranslate(msg); },
                   [this] {
                     EndAfterFailure();
                     return TRUE;
                   });
  }

 protected:
  virtual BOOL PreTranslate(MSG* msg) { return Base::PreTranslateMessage(msg); }

 private:
  void EndAfterFailure() {
    if (this->m_hWnd) ::EndDialog(GetAncestor(this->m_hWnd, GA_ROOT), IDCANCEL);
  }
};
