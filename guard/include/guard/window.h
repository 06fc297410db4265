// Windows whose procedure is a boundary: a message whose handling fails is
// answered 0, after the program's own step (AfterFailure: a trace, ending
// the dialog).
#pragma once

#include <guard/guard.h>
#include <win/afxwin.h>

namespace guard {

template <class Base>
class CGuarded : public Base {
 public:
  using Base::Base;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return Guarded([&] { return Base::WindowProc(message, wParam, lParam); },
                   [this] {
                     AfterFailure();
                     return LRESULT{0};
                   });
  }

 protected:
  // Runs inside the failure's handler; must not throw.
  virtual void AfterFailure() noexcept {}
};

// A window whose keystroke pre-translation is guarded too: classes override
// PreTranslate where the framework's classes override PreTranslateMessage.
template <class Base>
class CGuardedPreTranslate : public CGuarded<Base> {
 public:
  using CGuarded<Base>::CGuarded;

  BOOL PreTranslateMessage(MSG* msg) final {
    return Guarded([&] { return PreTranslate(msg); }, [this] { return AfterPreTranslateFailure(); });
  }

 protected:
  virtual BOOL PreTranslate(MSG* msg) { return Base::PreTranslateMessage(msg); }
  // Runs inside the failure's handler and answers for the message: unless a
  // window says otherwise, its AfterFailure, and the message is taken (TRUE).
  virtual BOOL AfterPreTranslateFailure() noexcept {
    this->AfterFailure();
    return TRUE;
  }
};

}  // namespace guard
