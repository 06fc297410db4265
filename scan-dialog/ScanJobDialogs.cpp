/*
 * Carries a scan job between its worker thread and the dialog's thread, and shows the job's two
 * dialogs. CJobLink is shared by both threads: the worker posts messages and, in Ask, blocks on an
 * auto-reset answer event that Answer or Leave sets, running its poll callback whenever
 * AskForStatus sets the status event. Cancel sets a manual-reset event that Pause watches and runs
 * the engine's CancelJob on a separate thread, which AwaitCancel joins. CWorkThread runs the job
 * and then posts kMsgJobDone. CProgressDlg shows page progress, and CWakeUpDlg's timer asks the
 * worker for the scanner's status and reads the reply in OnStatus.
 */
#include "ScanJobDialogs.h"

#include "Texts.h"
#include "res/resource.h"

#include <scan_common/scan_codes.h>
#include <win/kernel.h>

namespace mirvo {

namespace {
constexpr UINT_PTR kPollTimer = 1;
constexpr DWORD kCancelPause = 50;
constexpr DWORD kWarmUpLimitSeconds = 60;
}  // namespace

// The answer and status events are auto-reset, so each SetEvent releases a single wait. The cancel
// event is manual-reset, so it stays set for every later Pause. A failed CreateEventW leaves a
// null handle, which Ask and Pause check.
CJobLink::CJobLink(HWND dialog, const tagScanEngine& engine)
    : m_hDialog(dialog),
      m_engine(engine),
      m_hAnswered(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hStatusAsked(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hCancelled(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CJobLink::~CJobLink() {
  // The cancel thread's lambda captures this, so it is joined before the events close and the
  // object goes.
  AwaitCancel();
  for (HANDLE event : {m_hAnswered, m_hStatusAsked, m_hCancelled})
    if (event) CloseHandle(event);
}

void CJobLink::Post(UINT message, WPARAM wParam) const { PostMessageW(m_hDialog, message, wParam, 0); }

LRESULT CJobLink::Ask(UINT message, const std::function<void()>& poll) {
  // Without both events no wait is possible, so the worker is answered as if the dialog had left.
  if (m_bLeft || !m_hAnswered || !m_hStatusAsked) return kLeft;
  // A wake-up dialog that ended before the status it asked for last was
  // taken asks nothing of this ask.
  ResetEvent(m_hStatusAsked);
  Post(message);
  const HANDLE events[] = {m_hAnswered, m_hStatusAsked};
  for (;;) {
    // With no poll only the answer event is waited on, so a status ask stays set until the next
    // Ask resets it. Index 0 is the answer and 1 a status ask; a failed wait gives kLeft.
    const DWORD woken = WaitForMultipleObjects(poll ? 2 : 1, events, FALSE, INFINITE);
    // Leave sets the same event, so m_bLeft tells it apart from a real Answer.
    if (woken == WAIT_OBJECT_0) return m_bLeft ? kLeft : m_answer.load();
    if (woken != WAIT_OBJECT_0 + 1) return kLeft;
    poll();
  }
}

int CJobLink::Waiting(const std::function<int()>& call) {
  // Marked as waiting before the cancel is looked at: a cancel given after
  // the look finds the call marked, and the engine is told again until the
  // call has returned.
  struct Mark {
    std::atomic<bool>& waiting;
    explicit Mark(std::atomic<bool>& w) : waiting(w) { waiting = true; }
    ~Mark() { waiting = false; }
  } mark(m_bWaiting);
  // kScanCancelled stands for the call not made; Wait turns it into nullopt.
  if (m_bCancelled) return scan::kScanCancelled;
  return call();
}

std::optional<int> CJobLink::Wait(const std::function<int()>& call) {
  const int result = Waiting(call);
  // Checked after the call, so a cancel given during it discards even a successful result.
  if (m_bCancelled) return std::nullopt;
  return result;
}

bool CJobLink::Pause(DWORD ms) const {
  // True only once the full wait timed out uncancelled; for example, Pause(50) with a cancel at 20
  // ms returns false after about 20 ms. Without the event it returns at once.
  return !m_bCancelled && (!m_hCancelled || WaitForSingleObject(m_hCancelled, ms) == WAIT_TIMEOUT);
}

void CJobLink::Answer(LRESULT answer) {
  // The answer is stored before the event is set, so the woken worker reads this value.
  m_answer = answer;
  SetEvent(m_hAnswered);
}

void CJobLink::AskForStatus() { SetEvent(m_hStatusAsked); }

void CJobLink::Cancel() {
  std::lock_guard lock(m_cancelMutex);
  // The exchange lets only the first Cancel, from the user or Leave, start the thread. The mutex
  // keeps m_canceller from being assigned while AwaitCancel moves it.
  if (m_bCancelled.exchange(true)) return;
  if (m_hCancelled) SetEvent(m_hCancelled);
  m_canceller = std::thread([this] {
    Guarded(
        L"job cancel",
        [this] {
          CancelEngineJob();
          return 0;
        },
        0);
  });
}

// An engine without a job to cancel yet (the job not yet opened, or no
// page started) keeps the cancel only for a wait it is in: it is told again
// every 50 ms while the worker's call lasts.
void CJobLink::CancelEngineJob() {
  while (m_engine.CancelJob() == scan::kScanNoJob && m_bWaiting) Sleep(kCancelPause);
}

void CJobLink::AwaitCancel() {
  std::thread canceller;
  {
    std::lock_guard lock(m_cancelMutex);
    // Moved out under the lock, so the join runs without holding the mutex that Cancel takes.
    canceller = std::move(m_canceller);
  }
  if (canceller.joinable()) canceller.join();
}

void CJobLink::Leave() {
  // Set before the event, so a worker woken in Ask sees it and returns kLeft; Cancel then ends any
  // engine wait.
  m_bLeft = true;
  SetEvent(m_hAnswered);
  Cancel();
}

CWorkThread::CWorkThread(std::function<void()> job, HWND notify) : m_job(std::move(job)), m_hNotify(notify) {
  // Not auto-deleted, so the object outlives the thread and its owner can wait on it.
  m_bAutoDelete = FALSE;
}

BOOL CWorkThread::InitInstance() {
  Guarded(
      L"scan job",
      [this] {
        m_job();
        return 0;
      },
      0);
  // Posted once the job returns. PostQuitMessage ends the message loop that starts after
  // InitInstance returns TRUE.
  PostMessageW(m_hNotify, kMsgJobDone, 0, 0);
  PostQuitMessage(0);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_BN_CLICKED(res::IDC_PROGRESS_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(const CString& caption, int page, CWnd* parent, CJobLink& job)
    : CGuarded(res::IDD_PROGRESS, parent), m_caption(caption), m_nPage(page), m_job(job) {}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.SubclassDlgItem(res::IDC_PROGRESS_BAR, this);
  m_bar.SetRange(0, 100);
  m_bar.SetStep(1);
  SetWindowText(m_caption);
  ShowPageText();
  SetDlgItemText(res::IDC_PROGRESS_CANCEL, LoadText(res::IDS_CANCEL));
  return TRUE;
}

void CProgressDlg::ShowPageText() {
  CString text;
  text.Format(LoadText(res::IDS_TRANSFERRING), std::to_wstring(m_nPage).c_str());
  SetDlgItemText(res::IDC_PROGRESS_TEXT, text);
}

BOOL CProgressDlg::PreTranslateMessage(MSG* msg) {
  // While locked, Esc, Enter and Alt+F4 are swallowed, so they cannot reach OnOK or OnCancel.
  if (!m_bKeysAllowed) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return TRUE;
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CProgressDlg::Lock(bool locked) {
  m_bKeysAllowed = !locked;
  if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (locked ? MF_GRAYED : 0));
  GetDlgItem(res::IDC_PROGRESS_CANCEL)->EnableWindow(!locked);
}

void CProgressDlg::ShowPage(int page) {
  m_nPage = page;
  ShowPageText();
  m_bar.SetPos(0);
}

void CProgressDlg::SetProgress(int percent) {
  m_bar.SetPos(percent);
  if (percent >= 100) Lock(true);
}

// The wait for the next page is the user's to cancel again.
void CProgressDlg::PageEnded() {
  if (!m_bCancelled) Lock(false);
}

void CProgressDlg::OnCancelButton() {
  // Cancels that arrive through OnOK or OnCancel while locked are ignored.
  if (!m_bKeysAllowed) return;
  m_job.Cancel();
  Lock(true);
  m_bCancelled = true;
}

BEGIN_MESSAGE_MAP(CWakeUpDlg, CDialog)
ON_BN_CLICKED(res::IDC_WAKE_UP_CANCEL, OnCancelButton)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWakeUpDlg::CWakeUpDlg(const CString& caption, std::function<void()> askStatus)
    : CGuarded(res::IDD_WAKE_UP), m_caption(caption), m_nResult(scan::kScanOther), m_askStatus(std::move(askStatus)) {}

BOOL CWakeUpDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  SetDlgItemText(res::IDC_WAKE_UP_TEXT, LoadText(res::IDS_WARMING_UP));
  SetDlgItemText(res::IDC_WAKE_UP_CANCEL, LoadText(res::IDS_WAKE_UP_CANCEL));
  // Elapsed warm-up time is measured from here, and the status is polled every 1000 ms.
  m_startTick = GetTickCount();
  SetTimer(kPollTimer, 1000, nullptr);
  m_bar.SubclassDlgItem(res::IDC_WAKE_UP_BAR, this);
  m_bar.SetRange(0, 100);
  m_bar.SetStep(1);
  return TRUE;
}

// Each tick asks for the status, unless the last one asked has not come yet
// (a scanner slow to answer holds the worker, not this dialog).
void CWakeUpDlg::OnTimer(UINT_PTR id) {
  if (id != kPollTimer || m_bAsking) return;
  m_bAsking = true;
  m_askStatus();
}

void CWakeUpDlg::OnStatus(int result, uint8_t state, uint8_t errors) {
  m_bAsking = false;
  // kNoStatus only frees the next tick to ask again.
  if (result == kNoStatus) return;
  auto end = [this](int code, int how) {
    m_nResult = code;
    KillTimer(kPollTimer);
    EndDialog(how);
  };
  // Checked in order: a non-zero result, then error bit 0x01, then bit 0x02, then the state. Only
  // state 1 gives 0 and IDOK.
  if (result != 0) return end(scan::kScanChannel, IDCANCEL);
  if (errors & 0x01) return end(scan::kScanDeviceError, IDCANCEL);
  if (errors & 0x02) return end(-4, IDCANCEL);
  switch (state) {
    case 1:
      return end(0, IDOK);
    case 2:
      // State 2 and unknown states keep polling; the code set here is what Result gives if the
      // dialog ends another way.
      m_nResult = -110;
      break;
    case 3:
      return end(scan::kScanJobRefused, IDCANCEL);
    default:
      m_nResult = scan::kScanOther;
      break;
  }
  // Whole seconds; the unsigned subtraction survives a GetTickCount wrap. At 30 s the bar shows
  // 30*100/60 = 50 %, and past 60 s the dialog ends with -111.
  const DWORD elapsed = (GetTickCount() - m_startTick) / 1000;
  m_bar.SetPos(static_cast<int>(std::min<DWORD>(elapsed * 100 / kWarmUpLimitSeconds, 100)));
  if (elapsed > kWarmUpLimitSeconds) end(-111, IDCANCEL);
}

void CWakeUpDlg::OnCancelButton() {
  // The timer is killed first, so no tick asks again after the dialog has ended.
  KillTimer(kPollTimer);
  m_nResult = scan::kScanCancelled;
  EndDialog(IDCANCEL);
}

}  // namespace mirvo
