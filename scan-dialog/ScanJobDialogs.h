// The scan job's own dialogs: the progress of a page and the wait while the
// scanner warms up.
#pragma once

#include "ScanEngineBinding.h"

#include <win/afxcmn.h>

namespace mirvo {

class CProgressDlg : public CDialog {
 public:
  CProgressDlg(const CString& caption, int page, CWnd* parent, const tagScanEngine* engine);
  BOOL OnInitDialog() override;
  void OnOK() override { OnCancelButton(); }
  void OnCancel() override { OnCancelButton(); }
  BOOL PreTranslateMessage(MSG* msg) override;

  // The engine's progress; at 100 % the dialog no longer takes Cancel.
  void SetProgress(int percent);
  // Ends the dialog as the page ended: IDOK, or IDCANCEL after a cancel.
  void EndPage();
  bool Cancelled() const { return m_bCancelled; }

 protected:
  afx_msg void OnCancelButton();
  DECLARE_MESSAGE_MAP()

 private:
  void Lock();
  CProgressCtrl m_bar;
  CString m_caption;
  int m_nPage;
  bool m_bKeysAllowed = true;
  bool m_bCancelled = false;
  const tagScanEngine* m_pEngine;
};

class CWakeUpDlg : public CDialog {
 public:
  CWakeUpDlg(const CString& caption, const tagScanEngine* engine);
  BOOL OnInitDialog() override;
  void OnOK() override { OnCancelButton(); }
  void OnCancel() override { OnCancelButton(); }
  int Result() const { return m_nResult; }

 protected:
  afx_msg void OnCancelButton();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  CProgressCtrl m_bar;
  CString m_caption;
  DWORD m_startTick = 0;
  int m_nResult = 0;
  const tagScanEngine* m_pEngine;
};

}  // namespace mirvo
