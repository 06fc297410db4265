// The naming dialog of Save As: a configuration name that the current
// source's list can take.
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"
#include "ScanConfigStore.h"

#include <win/afxwin.h>

class CScanConfig : public CGuardedWnd<CDialog> {
 public:
  CScanConfig(const CScanConfigStore& store, int source, CWnd* parent);
  BOOL OnInitDialog() override;

  CString m_name;  // the proposed name; the accepted one after IDOK

 protected:
  afx_msg void OnClickedSave();
  afx_msg void OnClickedCancel() { EndDialog(IDCANCEL); }
  DECLARE_MESSAGE_MAP()

 private:
  const CScanConfigStore& store_;
  int source_;
  CFilterEdit nameEdit_;
};
