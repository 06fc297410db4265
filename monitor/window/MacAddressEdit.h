// The MAC address field: hexadecimal digits and dashes only, shown as six
// dash-separated pairs once the focus leaves it.
#pragma once

#include <Src/Boundary.h>
#include <win/afxcmn.h>

class CMacAddressEdit : public CGuarded<CEdit> {
 public:
  CMacAddressEdit() = default;
  ~CMacAddressEdit() override = default;

  // The text as the user gave it: the pairs shown once the focus left are a
  // display aid, so while they stand, the text they were made from.
  CString TypedText() const;
  // Shows the text as leaving the field shows it; false when it held
  // characters no MAC address has.
  bool ShowAsPairs();

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* newWindow);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_typed;  // what the shown pairs were made from
  CString m_shown;  // the pairs last shown
};
