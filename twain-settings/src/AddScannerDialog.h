// The dialogs of the scanner search: the notice shown while a search runs,
// and the dialog that adds a network scanner by its address once it answered.
#pragma once

#include "Boundary.h"
#include "ScannerDiscovery.h"
#include "ScannerList.h"

#include <win/afxwin.h>

class CSearchDialog : public CGuardedWnd<CDialog> {
 public:
  CSearchDialog() = default;
  // Shows the notice with `text` over `parent` until the object goes.
  bool Show(CWnd* parent, UINT text);
  ~CSearchDialog() override;
};

class CAddScannerIP : public CGuardedWnd<CDialog> {
 public:
  enum Error { kNoError = 0, kInvalidAddress = 2, kNoAnswer = 4 };

  explicit CAddScannerIP(CWnd* parent);
  BOOL OnInitDialog() override;

  int m_family = 0;  // 2 IPv4, 23 IPv6, as Windows numbers them
  int m_error = kNoError;
  tagDeviceInfo m_device{};  // the added scanner after IDOK

 protected:
  afx_msg void OnClickedOk();
  afx_msg void OnClickedCancel() { EndDialog(IDCANCEL); }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowResult(UINT text);
  ScannerSearch search_;
};
