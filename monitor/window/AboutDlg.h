// The About box: the product, its version and its rights, and the logo of
// the driver family.
#pragma once

#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CAboutDlg : public CGuarded<CDialog> {
 public:
  CAboutDlg() : CGuarded(IDD_ABOUTBOX, nullptr) {}
  ~CAboutDlg() override = default;

 protected:
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
