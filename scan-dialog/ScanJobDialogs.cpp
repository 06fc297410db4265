#include "ScanJobDialogs.h"

#include "Texts.h"
#include "res/resource.h"

#include <scan_common/scan_codes.h>
#include <win/kernel.h>

namespace mirvo {

namespace {
constexpr UINT_PTR kPollTimer = 1;
constexpr int kCancelTries = 10;
constexpr DWORD kWarmUpLimitSeconds = 60;
}  // namespace

CWorkThread::CWorkThread(const tagScanEngine* engine, HWND notify) : m_pEngine(engine), m_hNotify(notify) {
  m_bAutoDelete = FALSE;
}

BOOL CWorkThread::InitInstance() {
  m_nResult = Guarded(
      L"page worker", [this] { return m_pEngine->StartScan(); }, int{scan::kScanOther});
  PostMessageW(m_hNotify, kMsgWorkerDone, 0, 0);
  PostQuitMessage(0);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_BN_CLICKED(res::IDC_PROGRESS_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(const CString& caption, int page, CWnd* parent, const tagScanEngine* engine)
    : CGuarded(res::IDD_PROGRESS, parent), m_caption(caption), m_nPage(page), m_pEngine(engine) {}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.SubclassDlgItem(res::IDC_PROGRESS_BAR, this);
  m_bar.SetRange(0, 100);
  m_bar.SetStep(1);
  SetWindowText(m_caption);
  CString text;
  text.Format(LoadText(res::IDS_TRANSFERRING), std::to_wstring(m_nPage).c_str());
  SetDlgItemText(res::IDC_PROGRESS_TEXT, text);
  SetDlgItemText(res::IDC_PROGRESS_CANCEL, LoadText(res::IDS_CANCEL));
  return TRUE;
}

BOOL CProgressDlg::PreTranslateMessage(MSG* msg) {
  if (!m_bKeysAllowed) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return TRUE;
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CProgressDlg::Lock() {
  m_bKeysAllowed = false;
  if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  GetDlgItem(res::IDC_PROGRESS_CANCEL)->EnableWindow(FALSE);
}

void CProgressDlg::SetProgress(int percent) {
  m_bar.SetPos(percent);
  if (percent >= 100) Lock();
}

void CProgressDlg::EndPage() { EndDialog(m_bCancelled ? IDCANCEL : IDOK); }

void CProgressDlg::OnCancelButton() {
  if (!m_bKeysAllowed) return;
  // Before the engine has opened its job, the cancel is asked again for about half a second.
  for (int tries = 1; m_pEngine->CancelJob() == scan::kScanNoJob && tries < kCancelTries; ++tries) Sleep(50);
  Lock();
  m_bCancelled = true;
}

BEGIN_MESSAGE_MAP(CWakeUpDlg, CDialog)
ON_BN_CLICKED(res::IDC_WAKE_UP_CANCEL, OnCancelButton)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWakeUpDlg::CWakeUpDlg(const CString& caption, const tagScanEngine* engine)
    : CGuarded(res::IDD_WAKE_UP), m_caption(caption), m_pEngine(engine) {}

BOOL CWakeUpDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  SetDlgItemText(res::IDC_WAKE_UP_TEXT, LoadText(res::IDS_WARMING_UP));
  SetDlgItemText(res::IDC_WAKE_UP_CANCEL, LoadText(res::IDS_WAKE_UP_CANCEL));
  m_startTick = GetTickCount();
  SetTimer(kPollTimer, 1000, nullptr);
  m_bar.SubclassDlgItem(res::IDC_WAKE_UP_BAR, this);
  m_bar.SetRange(0, 100);
  m_bar.SetStep(1);
  return TRUE;
}

void CWakeUpDlg::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  uint8_t status[12] = {};
  auto end = [this](int result, int how) {
    m_nResult = result;
    KillTimer(kPollTimer);
    EndDialog(how);
  };
  if (m_pEngine->GetDeviceStatus(status) != 0) return end(scan::kScanChannel, IDCANCEL);
  if (status[7] & 0x01) return end(scan::kScanDeviceError, IDCANCEL);
  if (status[7] & 0x02) return end(-4, IDCANCEL);
  switch (status[3]) {
    case 1:
      return end(0, IDOK);
    case 2:
      m_nResult = -110;
      break;
    case 3:
      return end(scan::kScanJobRefused, IDCANCEL);
    default:
      m_nResult = scan::kScanOther;
      break;
  }
  const DWORD elapsed = (GetTickCount() - m_startTick) / 1000;
  m_bar.SetPos(static_cast<int>(std::min<DWORD>(elapsed * 100 / kWarmUpLimitSeconds, 100)));
  if (elapsed > kWarmUpLimitSeconds) end(-111, IDCANCEL);
}

void CWakeUpDlg::OnCancelButton() {
  KillTimer(kPollTimer);
  m_nResult = scan::kScanCancelled;
  EndDialog(IDCANCEL);
}

}  // namespace mirvo
