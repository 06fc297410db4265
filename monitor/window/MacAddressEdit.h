// The MAC address field: hexadecimal digits and dashes only, shown as six
// dash-separated pairs once the focus leaves it.
#pragma once

#include <win/afxcmn.h>

class CMacAddressEdit : public CEdit {
 public:
  CMacAddressEdit() = default;
  ~CMacAddressEdit() override = default;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* newWindow);
  DECLARE_MESSAGE_MAP()
};
