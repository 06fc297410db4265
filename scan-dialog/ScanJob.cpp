// The scan job of the main dialog: the job on its worker (the checks before
// the device is asked, the page loop) and the dialogs it asks this thread to
// show, the output names, the disk space and the outcome's message.
#include "Boundary.h"
#include "MainDialog.h"
#include "MirvoConfig.h"
#include "ScanJobDialogs.h"
#include "Texts.h"
#include "res/resource.h"

#include <platform/ext.h>
#include <scan_common/scan_codes.h>
#include <win/files.h>
#include <win/kernel.h>
#include <win/text.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <memory>

namespace mirvo {

namespace {

constexpr int kBusyQueries = 10;
constexpr ULONGLONG kMiB = 1024 * 1024;

// Free space available to the user on the drive of a path (0 when unknown).
ULONGLONG FreeSpaceOf(const CString& path) {
  wchar_t drive[_MAX_DRIVE] = {};
  _wsplitpath(path, drive, nullptr, nullptr, nullptr);
  ULARGE_INTEGER free{};
  if (!GetDiskFreeSpaceExW((CString(drive) + L"\\").GetString(), &free, nullptr, nullptr)) return 0;
  return free.QuadPart;
}

// What the engine posted for a page is spent with the page: none of it may
// reach the next page's progress dialog.
void DiscardPageNotices(HWND dialog) {
  MSG msg{};
  while (PeekMessageW(&msg, dialog, scan::WM_SCAN_NOTIFY, scan::WM_SCAN_NOTIFY, PM_REMOVE)) {
  }
}

// A candidate name is proved free by creating it, new and not through a
// link: anything already there (a file, a folder, a link, dangling or not)
// takes the name. 1 created, 0 taken, -1 the folder refuses. The proof is
// removed through the layer's walk too: the folder may have been swapped for
// a link that leaves the drive since.
int CreateIfFree(const CString& candidate) {
  const auto host = platform::ext::hostPath(candidate.GetString());
  if (host.empty()) return -1;
  const int fd = platform::ext::openNoFollow(host, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  close(fd);
  DeleteFileW(candidate.GetString());
  return 1;
}

}  // namespace

// The engine's page messages: its progress. The page ends as its StartScan
// returns (OnWorkerDone), with or without the engine's page-end message.
LRESULT CMainDialog::OnScanNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam == scan::kNotifyProgress && m_pProgress && m_pProgress->m_hWnd)
    m_pProgress->SetProgress(static_cast<int>(lParam));
  return 0;
}

// The job's progress shows from its start, before the scanner is first
// asked anything, and the user may cancel it in each wait; it ends with
// the job (OnJobDone). A job whose progress went before it ended (another
// hand destroyed it, or the loop ended) is cancelled: nothing else could.
LRESULT CMainDialog::OnJobStarting(WPARAM, LPARAM) {
  if (!m_pJob || !m_bWorking) return 0;
  CProgressDlg progress(m_caption, 1, this, *m_pJob);
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
  if (m_bWorking && m_pJob) m_pJob->Cancel();
  return 0;
}

LRESULT CMainDialog::OnPageStarting(WPARAM page, LPARAM) {
  if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->ShowPage(static_cast<int>(page));
  return 0;
}

// The worker's StartScan has returned: what the engine posted for the page
// is spent with it (none of it may reach the next page), and the wait for
// the next page may be cancelled again.
LRESULT CMainDialog::OnWorkerDone(WPARAM, LPARAM) {
  if (!m_pJob) return 0;
  DiscardPageNotices(m_hWnd);
  if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->PageEnded();
  m_pJob->Answer(0);
  return 0;
}

LRESULT CMainDialog::OnWarmingUp(WPARAM, LPARAM) {
  if (!m_pJob) return 0;
  CWakeUpDlg wakeUp(m_caption, [job = m_pJob] { job->AskForStatus(); });
  m_pWakeUp = &wakeUp;
  // Ready only as the dialog itself found the scanner: one that could not be
  // made, or that another hand ended, leaves the job its failure.
  const bool ready = wakeUp.DoModal() == IDOK && wakeUp.Result() == 0;
  m_pWakeUp = nullptr;
  // Its Cancel cancels the job: a status it asked for may be waiting still.
  if (wakeUp.Result() == scan::kScanCancelled) CancelByUser();
  m_pJob->Answer(ready ? kWokenUp : wakeUp.Result());
  return 0;
}

void CMainDialog::CancelByUser() {
  if (m_pWakeUp && m_pWakeUp->m_hWnd) m_pWakeUp->OnCancel();
  if (m_pProgress && m_pProgress->m_hWnd)
    m_pProgress->OnCancel();  // as its Cancel: not once the page is complete
  else if (m_pJob)
    m_pJob->Cancel();
}

LRESULT CMainDialog::OnWakeUpStatus(WPARAM result, LPARAM bytes) {
  if (m_pWakeUp && m_pWakeUp->m_hWnd)
    m_pWakeUp->OnStatus(static_cast<int>(result), LOBYTE(LOWORD(bytes)), HIBYTE(LOWORD(bytes)));
  return 0;
}

LRESULT CMainDialog::OnJobDone(WPARAM, LPARAM) {
  m_bWorking = false;
  if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->EndDialog(IDOK);
  return 0;
}

BOOL CMainDialog::ContinueModal() { return m_bWorking; }

bool CMainDialog::RunOnWorker(std::function<void()> work, const std::function<void()>& leave) {
  CWorkThread worker(std::move(work), m_hWnd);
  // As under a modal dialog; the owner too, while the dialog is opening.
  const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  const bool ownerEnabled = owner && ::IsWindowEnabled(owner);
  if (ownerEnabled) ::EnableWindow(owner, FALSE);
  EnableWindow(FALSE);
  bool left = false;
  if (worker.CreateThread()) {
    m_bWorking = true;
    RunModalLoop();
    left = m_bWorking;
    if (left && leave) leave();
    WaitForSingleObject(worker.m_hThread, INFINITE);
    m_bWorking = false;
  }
  EnableWindow(TRUE);
  if (ownerEnabled) ::EnableWindow(owner, TRUE);
  return !left;
}

int CMainDialog::RunScanJob(tagScanSettings settings, int preview) {
  if (!m_engine.CanScan()) return scan::kScanNotFound;
  int result = scan::kScanNoMemory, finish = 0;
  CJobLink job(m_hWnd, m_engine);
  m_pJob = &job;
  // The whole job, its closing step too, runs on the worker, and this
  // thread shows its progress and the dialogs the worker asks for. A
  // failure inside the job is the job's result; its closing step still
  // runs. A job left before it ended (the dialog ended, or the program
  // quits) is cancelled, and nothing more is shown.
  PostMessage(kMsgJobStarting);
  const bool left = !RunOnWorker(
      [&] {
        result = Guarded(
            L"scan job", [&] { return RunPages(settings, preview, job); }, int{scan::kScanOther});
        job.AwaitCancel();
        finish = Guarded(
            L"scan job", [&] { return m_engine.ScanFinish(); }, int{scan::kScanOther});
        Guarded(
            L"scan job", [&] { return (m_engine.ClosePort(), 0); }, 0);
      },
      [&] { job.Leave(); });
  m_pJob = nullptr;
  if (left) return scan::kScanCancelled;
  ShowScanResult(result != 0 ? result : finish);
  return result;
}

// On the job's worker: asks the scanner for the status the wake-up dialog
// asked for, and hands it to the dialog.
void CMainDialog::PollForWakeUp(CJobLink& job) {
  uint8_t status[12] = {};
  const int result = Guarded(
      L"wake-up poll",
      [&] { return job.Wait([&] { return m_engine.GetDeviceStatus(status); }).value_or(CWakeUpDlg::kNoStatus); },
      int{CWakeUpDlg::kNoStatus});
  PostMessage(kMsgWakeUpStatus, static_cast<WPARAM>(result), MAKELPARAM(MAKEWORD(status[3], status[7]), 0));
}

// The job on its worker. Each call that waits for the scanner is one the
// user's cancel ends (CJobLink::Wait), and a cancelled job asks the scanner
// nothing more: it ends as cancelled, without a message.
int CMainDialog::RunPages(const tagScanSettings& s, int preview, CJobLink& job) {
  // Naming the port waits for the scanner still busy with a job cancelled before.
  const auto named = job.Wait([&] { return m_engine.SetPortName(-1, m_port); });
  if (!named) return scan::kScanCancelled;
  if (*named != 0) return *named;
  if (!preview) {
    CString probe;
    if (int code = MakeOutputFileName(s.nImageType, s.szScanTo, s.szFilePrefix, probe); code != 0) return code;
    if (!CheckDiskSpace(probe, s.nImageType)) return scan::kScanDiskFull;
  }
  for (int query = 1;; ++query) {
    uint8_t port[80] = {};
    const auto answered = job.Wait([&] { return m_engine.GetStatusFromSpecialPort(port); });
    if (!answered) return scan::kScanCancelled;
    if (!*answered) return -21;
    if (port[scan::port_status::kFault] & scan::port_status::kFaultJammed) return scan::kScanDeviceError;
    if (port[scan::port_status::kBusy] == 0) break;
    if (!job.Pause(500)) return scan::kScanCancelled;
    if (query == kBusyQueries) return scan::kScanJobRefused;
  }
  int page = 1;
  const auto opened = job.Wait([&] { return m_engine.OpenPort(); });
  if (!opened) return scan::kScanCancelled;
  if (*opened != 0) return *opened;
  bool noPage = true, firstPage = true;
  uint8_t status[12] = {};
  auto askStatus = [&] { return job.Wait([&] { return m_engine.GetDeviceStatus(status); }); };
  auto asked = askStatus();
  if (!asked) return scan::kScanCancelled;
  if (*asked != 0) return scan::kScanChannel;
  for (;;) {
    if (s.nPaperSource == kAdf && status[6] == 0) return noPage ? scan::kScanAdfEmpty : 0;
    if (status[7] == 1) return scan::kScanDeviceError;
    if (status[3] == 3) return scan::kScanJobRefused;
    if (status[3] == 2) {
      const LRESULT woken = job.Ask(kMsgWarmingUp, [&] { PollForWakeUp(job); });
      if (woken == CJobLink::kLeft || job.Cancelled()) return scan::kScanCancelled;
      if (woken != kWokenUp) return static_cast<int>(woken);
    }
    noPage = false;
    CString path;
    if (preview) {
      path = s.szFilePrefix;
    } else if (int code = MakeOutputFileName(s.nImageType, s.szScanTo, s.szFilePrefix, path); code != 0) {
      return code;
    }
    if (path.IsEmpty()) return scan::kScanMoveFailed;
    if (!CheckDiskSpace(path, s.nImageType)) {
      if (!firstPage) m_engine.CancelJob();
      return scan::kScanDiskFull;
    }
    firstPage = false;
    const int result = TransferPage(s, path, page, job);
    // A cancelled page ends the job as cancelled, unless the engine gave an
    // error for it.
    if (job.Cancelled()) return result != 0 ? result : scan::kScanCancelled;
    if (s.nPaperSource == kAdf && result == 0) {
      asked = askStatus();
      if (!asked) return scan::kScanCancelled;
      if (*asked != 0) return scan::kScanChannel;
      if (status[7] == 1) return scan::kScanDeviceError;
    }
    if (s.nPaperSource == kGlass || result != 0) return result;
    ++page;
    asked = askStatus();
    if (!asked) return scan::kScanCancelled;
    if (*asked != 0) return scan::kScanChannel;
  }
}

int CMainDialog::TransferPage(const tagScanSettings& s, const CString& path, int page, CJobLink& job) {
  int back = s.nDuplexOrientation;
  if (s.bDuplex && (s.nPaperSize == 5 || s.nPaperSize == 7)) back = (back + 2) % 4;
  const int result = job.Waiting([&] {
    m_engine.SetParameters(m_hWnd, s.nLeftPixel, s.nTopPixel, s.nWidthPixel, s.nHeightPixel, s.nResolution,
                           s.nPixelType, s.nPaperSource, s.bDuplex, back, 1, s.nImageType, path);
    // SetParameters clears the engine's cancel: one given before it ends
    // the page here.
    if (job.Cancelled()) return int{scan::kScanCancelled};
    job.Post(kMsgPageStarting, static_cast<WPARAM>(page));
    return Guarded(
        L"page worker", [this] { return m_engine.StartScan(); }, int{scan::kScanOther});
  });
  // The page has ended once the dialog's thread has heard that StartScan
  // returned.
  job.Ask(kMsgWorkerDone);
  return result;
}

int CMainDialog::MakeOutputFileName(int format, const CString& folderText, const CString& prefix, CString& path) {
  static time_t lastTime = 0;
  path.Empty();
  if (folderText.IsEmpty()) return scan::kScanMoveFailed;
  CString folder = folderText;
  if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  const wchar_t* extension = format == kTiff ? L".tif" : format == kPdf ? L".pdf" : L".jpg";
  if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return scan::kScanMoveFailed;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm local{};
  local.tm_year = now.wYear - 1900, local.tm_mon = now.wMonth - 1, local.tm_mday = now.wDay;
  local.tm_hour = now.wHour, local.tm_min = now.wMinute, local.tm_sec = now.wSecond;
  time_t t = timegm(&local);
  if (t == lastTime) ++t;
  lastTime = t;
  gmtime_r(&t, &local);
  CString stamp;
  stamp.Format(L"%.4d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
               local.tm_min, local.tm_sec);
  // Each candidate is longer than the one before: one too long ends the search.
  CString candidate;
  for (int n = 0; n <= 65535; ++n) {
    if (n == 0)
      candidate.Format(L"%s%s_%s%s", folder.GetString(), prefix.GetString(), stamp.GetString(), extension);
    else
      candidate.Format(L"%s%s_%s_%d%s", folder.GetString(), prefix.GetString(), stamp.GetString(), n, extension);
    if (candidate.GetLength() > static_cast<int>(MAX_PATH)) return -56;
    switch (CreateIfFree(candidate)) {
      case 1:
        path = candidate;
        return 0;
      case 0:
        continue;
      default:
        return scan::kScanMoveFailed;
    }
  }
  return -55;
}

int CMainDialog::CheckDiskSpace(const CString& path, int format) {
  if (FreeSpaceOf(MirvoConfig().tempFolder.c_str()) < 50 * kMiB) return 0;
  const ULONGLONG free = FreeSpaceOf(path);
  if (format == kPdf) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(MirvoConfig().tempPdf.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      if (free < size || free - size < 10 * kMiB) return 0;
    }
  }
  return free < 50 * kMiB ? 0 : 1;
}

void CMainDialog::ShowScanResult(int code) {
  static const std::map<int, int> kTexts = {{-2, 21005},  {-5, 21006},  {-20, 21012}, {-21, 21004}, {-22, 21003},
                                            {-31, 21004}, {-32, 21007}, {-40, 21013}, {-41, 21009}, {-43, 21011},
                                            {-52, 21001}, {-55, 21018}, {-56, 21019}, {-111, 21016}};
  if (code == 0 || code == scan::kScanCancelled) return;
  const auto it = kTexts.find(code);
  MessageBoxW(m_hWnd, LoadText(it == kTexts.end() ? res::IDS_ERROR_OTHER : it->second), LoadText(res::IDS_INFORMATION),
              MB_OK | MB_ICONERROR);
}

}  // namespace mirvo
