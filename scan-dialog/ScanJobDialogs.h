// The scan job's own classes: the page worker, the progress of a page and the
// wait while the scanner warms up.
#pragma once

#include "Boundary.h"
#include "ScanEngineBinding.h"

#include <win/afxcmn.h>

namespace mirvo {

// Posted by the page worker when the engine's StartScan has returned.
constexpr UINT kMsgWorkerDone = WM_APP + 0x31;

// Runs the engine's StartScan for one page on a thread of its own; the job
// deletes it once the thread has ended.
class CWorkThread : public CWinThread {
 public:
  CWorkThread(const tagScanEngine* engine, HWND notify);
  // Stores StartScan's result, tells the job's window (the engine does not
  // post its page message on every early failure) and ends the thread's loop.
  BOOL InitInstance() override;
  int Result() const { return m_nResult; }

 private:
  const tagScanEngine* m_pEngine;
  HWND m_hNotify;
  int m_nResult = 0;
};

class CProgressDlg : public CGuarded<CDialog> {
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

class CWakeUpDlg : public CGuarded<CDialog> {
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
