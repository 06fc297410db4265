// The main scan dialog: the settings tabs, the preview with its rulers, and
// the Scan, Preview, Clear and Exit commands; the scan job (ScanJob.cpp) runs
// inside it.
#pragma once

#include "Boundary.h"
#include "GeneralPage.h"
#include "ManagementPage.h"
#include "Preview.h"
#include "Rulers.h"
#include "ScanEngineBinding.h"
#include "ScanSettings.h"

#include <win/afxcmn.h>

#include <functional>

namespace mirvo {

class CJobLink;
class CProgressDlg;
class CWakeUpDlg;

class CMainDialog : public CGuarded<CDialog> {
 public:
  CMainDialog(const CString& caption, const CString& port);
  ~CMainDialog() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void ReadCommonConfig();
  // Tells the user when the file would not take it; writes nothing when it
  // could not be read as the dialog opened.
  void WriteCommonConfig() const;
  // Tells the user once what the dialog and its pages could not read.
  void ReportUnread() const;
  int ProbeScannerCapabilities();
  void EnableCommandButtons(int enable);
  void LayoutPreviewArea();
  // Whole window pixels per inch that fit a page into the preview box.
  static int ScaleFor(int boxWidth, int boxHeight, double pageHeight);
  void UpdateRulers();

  // The scan job (on a copy of the settings), its engine calls on a worker
  // while this thread goes on with the windows.
  int RunScanJob(tagScanSettings settings, int preview);
  // Runs `work` (calls that wait for the scanner) on a worker while this
  // thread goes on with its windows, the dialog and its owner taking no
  // input. False when the loop ended first (the dialog was ended or
  // destroyed, or the program quits): `leave` has then run, and the work
  // has ended all the same.
  bool RunOnWorker(std::function<void()> work, const std::function<void()>& leave = {});
  // While a worker runs: RunOnWorker's loop goes on.
  BOOL ContinueModal() override;
  static int MakeOutputFileName(int format, const CString& folder, const CString& prefix, CString& path);
  static int CheckDiskSpace(const CString& path, int format);
  void ShowScanResult(int code);

  const tagScanEngine& Engine() const { return m_engine; }
  int PreviewScale() const { return m_nScale; }
  const CPreview& Preview() const { return m_preview; }

 protected:
  afx_msg void OnScan();
  afx_msg void OnPreview();
  afx_msg void OnClear();
  afx_msg void OnExit();
  afx_msg void OnClose();
  afx_msg void OnUnit();
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg LRESULT OnUnitChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnSourceChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnScanNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnJobStarting(WPARAM, LPARAM);
  afx_msg LRESULT OnWorkerDone(WPARAM, LPARAM);
  afx_msg LRESULT OnPageStarting(WPARAM page, LPARAM);
  afx_msg LRESULT OnWarmingUp(WPARAM, LPARAM);
  afx_msg LRESULT OnWakeUpStatus(WPARAM result, LPARAM bytes);
  afx_msg LRESULT OnJobDone(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // On the job's worker.
  int RunPages(const tagScanSettings& s, int preview, CJobLink& job);
  int TransferPage(const tagScanSettings& s, const CString& path, int page, CJobLink& job);
  void PollForWakeUp(CJobLink& job);
  // The user cancels the job in progress, however: the Cancel of the dialog
  // it shows, or the main dialog's Close.
  void CancelByUser();
  void ShowUnitPicture();
  void DeletePreviewFile() const;

  CTabCtrl m_tab;
  CGeneralPage m_general;
  CManagementPage m_options;
  CButton m_unitButton;
  CBitmap m_unitBitmap;
  CHRuler* m_pHRuler = nullptr;
  CVRuler* m_pVRuler = nullptr;
  CPreview m_preview;
  int m_nScale = 0;
  bool m_bWorking = false;  // RunOnWorker's worker has not told it is done
  // The job in progress, with the dialog it shows.
  CJobLink* m_pJob = nullptr;
  CProgressDlg* m_pProgress = nullptr;
  CWakeUpDlg* m_pWakeUp = nullptr;
  CRect m_baseRect;
  CString m_caption;
  CString m_port;
  tagScanEngine m_engine;
  // The last error of the read that could not read the common settings as
  // the dialog opened (the machine folder refused for a moment), else
  // ERROR_SUCCESS: they are then left as they are in the file.
  DWORD m_commonUnread = ERROR_SUCCESS;
};

}  // namespace mirvo
