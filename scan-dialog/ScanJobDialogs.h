// The scan job's own classes: the worker that runs the job, what it and the
// dialog's thread hand each other, the progress of a page and the wait while
// the scanner warms up.
#pragma once

#include "Boundary.h"
#include "ScanEngineBinding.h"

#include <win/afxcmn.h>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace mirvo {

// Posted to the main dialog by the job and its worker. For those that ask,
// the worker waits for the dialog's answer (CJobLink::Answer).
constexpr UINT kMsgWorkerDone = WM_APP + 0x31;    // asks: the page's StartScan has returned
constexpr UINT kMsgPageStarting = WM_APP + 0x32;  // wParam the page's number: its transfer starts
constexpr UINT kMsgWarmingUp = WM_APP + 0x33;     // asks: kWokenUp once the scanner is ready, else the job's code
constexpr UINT kMsgWakeUpStatus = WM_APP + 0x34;  // the status the wake-up dialog asked for (CWakeUpDlg::OnStatus)
constexpr UINT kMsgJobDone = WM_APP + 0x35;       // the job has ended
constexpr UINT kMsgJobStarting = WM_APP + 0x36;   // the job starts: its progress shows until it ends

constexpr LRESULT kWokenUp = 1;

// What the job's worker and the dialog's thread hand each other. The worker
// posts to the dialog and, where it needs an answer, waits for it; while the
// wake-up dialog is up it also takes that dialog's asks for a status. The
// user's cancel goes to the engine on a thread of its own, so that the
// dialog's thread makes no call that waits for the scanner, and ends
// whichever wait for the scanner the worker is in (Wait). Once the dialog's
// thread has left the job (it stopped before the job did), the job is
// cancelled and no answer is waited for.
class CJobLink {
 public:
  CJobLink(HWND dialog, const tagScanEngine& engine);
  ~CJobLink();
  CJobLink(const CJobLink&) = delete;
  CJobLink& operator=(const CJobLink&) = delete;

  // The worker's side. Ask answers kLeft once the dialog's thread has left;
  // while it waits, each status asked for runs `poll` (when given).
  static constexpr LRESULT kLeft = std::numeric_limits<LRESULT>::min();
  void Post(UINT message, WPARAM wParam = 0) const;
  LRESULT Ask(UINT message, const std::function<void()>& poll = {});
  // Whether the user cancelled the job, or the dialog's thread left it.
  bool Cancelled() const { return m_bCancelled; }
  // An engine call that may wait for the scanner: the cancel ends it (the
  // engine's CancelJob is given again while the call lasts and the engine
  // has no job to cancel), and once cancelled, none is made: its result, or
  // kScanCancelled for the call not made.
  int Waiting(const std::function<int()>& call);
  // As Waiting, and nothing once the job is cancelled, whatever the call gave.
  std::optional<int> Wait(const std::function<int()>& call);
  // Waits `ms` unless the job is cancelled first: false then.
  bool Pause(DWORD ms) const;
  // Waits until the cancel, if one was given, has returned: the engine is
  // called on after it.
  void AwaitCancel();
  // The dialog's side.
  void Answer(LRESULT answer);
  void AskForStatus();
  // Cancels the job, once: the engine's CancelJob, on a thread of its own.
  void Cancel();
  void Leave();

 private:
  void CancelEngineJob();

  HWND m_hDialog;
  const tagScanEngine& m_engine;
  HANDLE m_hAnswered;
  HANDLE m_hStatusAsked;
  HANDLE m_hCancelled;  // manual reset: set once cancelled
  std::atomic<LRESULT> m_answer{0};
  std::atomic<bool> m_bLeft{false};
  std::atomic<bool> m_bCancelled{false};
  std::atomic<bool> m_bWaiting{false};  // the worker is in an engine call that may wait for the scanner
  std::mutex m_cancelMutex;
  std::thread m_canceller;  // the job's cancel, until AwaitCancel
};

// Runs the scan job on a thread of its own and tells the dialog once the job
// has ended (kMsgJobDone); its owner waits for the thread before it goes.
class CWorkThread : public CWinThread {
 public:
  CWorkThread(std::function<void()> job, HWND notify);
  BOOL InitInstance() override;

 private:
  std::function<void()> m_job;
  HWND m_hNotify;
};

// The job's progress, shown from the job's start to its end: the page being
// transferred and its bar; Cancel cancels the job, in any of its waits,
// until a page is complete.
class CProgressDlg : public CGuarded<CDialog> {
 public:
  CProgressDlg(const CString& caption, int page, CWnd* parent, CJobLink& job);
  BOOL OnInitDialog() override;
  void OnOK() override { OnCancelButton(); }
  void OnCancel() override { OnCancelButton(); }
  BOOL PreTranslateMessage(MSG* msg) override;

  // A page's transfer starts: its number shows and its bar runs from 0.
  void ShowPage(int page);
  // The engine's progress; at 100 % the page is complete and the dialog no
  // longer takes Cancel, until the page has ended (PageEnded).
  void SetProgress(int percent);
  void PageEnded();

 protected:
  afx_msg void OnCancelButton();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPageText();
  void Lock(bool locked);
  CProgressCtrl m_bar;
  CString m_caption;
  int m_nPage;
  bool m_bKeysAllowed = true;
  bool m_bCancelled = false;
  CJobLink& m_job;
};

// Asks for the scanner's status every second until it is ready: the status
// is asked of the job's worker (`askStatus`) and comes back through OnStatus.
class CWakeUpDlg : public CGuarded<CDialog> {
 public:
  CWakeUpDlg(const CString& caption, std::function<void()> askStatus);
  BOOL OnInitDialog() override;
  void OnOK() override { OnCancelButton(); }
  void OnCancel() override { OnCancelButton(); }
  // The job's code once the dialog has ended: 0 only when the dialog itself
  // found the scanner ready; a failure otherwise, also when the dialog could
  // not be made or another hand ended it.
  int Result() const { return m_nResult; }
  // The status asked for: GetDeviceStatus' result with the scanner's state
  // and error bytes, or kNoStatus when the call failed inside (the next
  // tick asks again).
  static constexpr int kNoStatus = 1;
  void OnStatus(int result, uint8_t state, uint8_t errors);

 protected:
  afx_msg void OnCancelButton();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  CProgressCtrl m_bar;
  CString m_caption;
  DWORD m_startTick = 0;
  int m_nResult;  // a failure until a status says more
  bool m_bAsking = false;
  std::function<void()> m_askStatus;
};

}  // namespace mirvo
