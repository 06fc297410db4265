// No C++ exception leaves Fennix: mydll and every window of the wizard run
// their work through these guards. A failure inside a window's message (or
// its keystroke pre-translation) answers 0 and ends the modal dialog the
// window belongs to as cancelled, so nothing half done is kept or sent; a
// failure in mydll outside the windows makes it return FALSE with the job
// not confirmed.
#pragma once

#include <guard/window.h>
#include <win/dialogs.h>

// A window class of the wizard: its messages and its pre-translation are
// guarded.
template <typename Base>
class CGuarded : public guard::CGuardedPreTranslate<Base> {
 public:
  using guard::CGuardedPreTranslate<Base>::CGuardedPreTranslate;

 protected:
  void AfterFailure() noexcept override {
    if (this->m_hWnd) ::EndDialog(GetAncestor(this->m_hWnd, GA_ROOT), IDCANCEL);
  }
};
