#include "MainDialog.h"

#include "MirvoConfig.h"
#include "ScanJobDialogs.h"
#include "res/resource.h"

#include <platform/ext.h>
#include <scan_common/scan_codes.h>
#include <win/files.h>
#include <win/kernel.h>
#include <win/profile.h>
#include <win/text.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <map>

namespace mirvo {

namespace {

constexpr wchar_t kCommon[] = L"CommonConfig";
constexpr int kBusyQueries = 10;
constexpr ULONGLONG kMiB = 1024 * 1024;

CString LoadText(int id) {
  CString text;
  text.LoadString(static_cast<UINT>(id));
  return text;
}

const std::wstring& UiIni() { return MirvoConfig().uiSettingsFile; }

DWORD WINAPI RunWorker(LPVOID parameter);

struct Worker {
  const tagScanEngine* engine;
  HWND notify;
  int result = 0;
};

DWORD WINAPI RunWorker(LPVOID parameter) {
  auto* worker = static_cast<Worker*>(parameter);
  worker->result = worker->engine->StartScan();
  // The engine does not post its page message on every early failure: the
  // worker's own message ends a progress dialog that is still open.
  PostMessageW(worker->notify, kMsgWorkerDone, 0, 0);
  return 0;
}

// Free space available to the user on the drive of a path (0 when unknown).
ULONGLONG FreeSpaceOf(const CString& path) {
  wchar_t drive[_MAX_DRIVE] = {};
  _wsplitpath(path, drive, nullptr, nullptr, nullptr);
  ULARGE_INTEGER free{};
  if (!GetDiskFreeSpaceExW((CString(drive) + L"\\").GetString(), &free, nullptr, nullptr)) return 0;
  return free.QuadPart;
}

// The prefix rule of the Options page's edit, for a prefix read from the file.
bool IsAcceptablePrefix(const CString& prefix) {
  return !prefix.IsEmpty() && prefix.GetLength() <= kMaxPrefixLength && prefix.FindOneOf(kPrefixExcluded) < 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
ON_NOTIFY(TCN_SELCHANGE, res::IDC_TABS, OnTabChange)
ON_WM_CLOSE()
ON_BN_CLICKED(res::IDC_EXIT_BUTTON, OnExit)
ON_BN_CLICKED(res::IDC_SCAN_BUTTON, OnScan)
ON_BN_CLICKED(res::IDC_PREVIEW_BUTTON, OnPreview)
ON_BN_CLICKED(res::IDC_CLEAR_BUTTON, OnClear)
ON_BN_CLICKED(res::IDC_UNIT_BUTTON, OnUnit)
ON_MESSAGE(res::WM_UNIT_CHANGED, OnUnitChanged)
ON_MESSAGE(res::WM_SOURCE_CHANGED, OnSourceChanged)
ON_MESSAGE(scan::WM_SCAN_NOTIFY, OnScanNotify)
ON_MESSAGE(kMsgWorkerDone, OnWorkerDone)
END_MESSAGE_MAP()

CMainDialog::CMainDialog(const CString& caption, const CString& port)
    : CDialog(res::IDD_SCAN_DIALOG), m_caption(caption), m_port(port) {}

CMainDialog::~CMainDialog() { UnbindScanEngine(m_engine); }

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  GetWindowRect(&m_baseRect);
  BindScanEngine(m_engine, MirvoConfig().engineFile, MirvoConfig().moduleFolder);
  if (m_engine.CanScan()) m_engine.SetPortName(-1, m_port);
  for (auto [id, text] : {std::pair{res::IDC_SETTINGS_FRAME, res::IDS_SCANNER_SETTINGS},
                          {res::IDC_EXIT_BUTTON, res::IDS_EXIT},
                          {res::IDC_SCAN_BUTTON, res::IDS_SCAN},
                          {res::IDC_PREVIEW_BUTTON, res::IDS_PREVIEW},
                          {res::IDC_CLEAR_BUTTON, res::IDS_CLEAR}})
    SetDlgItemText(id, LoadText(text));
  ReadCommonConfig();
  ProbeScannerCapabilities();
  tagScanSettings& s = CurrentSettings();
  if (s.nPaperSource == kAdf && !s.bHasADF) s.nPaperSource = kGlass;

  m_preview.Create(this, res::IDC_PREVIEW_WINDOW);
  m_preview.ModifyStyle(WS_TABSTOP, 0);
  LayoutPreviewArea();
  m_preview.ClearPreview();
  m_preview.m_nMaxAreas = 1;
  m_preview.m_bShowNumbers = 0;
  m_preview.m_bFinished = 0;
  m_preview.m_bInteractive = 1;
  m_general.m_pPreview = &m_preview;

  m_tab.SubclassDlgItem(res::IDC_TABS, this);
  m_tab.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_tab.InsertItem(0, LoadText(res::IDS_GENERAL));
  m_tab.InsertItem(1, LoadText(res::IDS_OPTIONS));
  m_general.Create(res::IDD_GENERAL_PAGE, &m_tab);
  m_options.Create(res::IDD_OPTIONS_PAGE, &m_tab);
  m_general.m_hMainWnd = m_hWnd;
  CRect client;
  m_tab.GetClientRect(&client);
  for (CWnd* page : {static_cast<CWnd*>(&m_general), static_cast<CWnd*>(&m_options)})
    page->MoveWindow(client.left + 1, client.top + 21, client.Width() - 4, client.Height() - 24);
  m_general.ShowWindow(SW_SHOW);
  m_tab.SetCurSel(0);
  m_unitButton.SubclassDlgItem(res::IDC_UNIT_BUTTON, this);
  ShowUnitPicture();
  UpdateRulers();
  // Without every entry point it calls, the dialog opens but cannot scan.
  EnableCommandButtons(TRUE);
  GotoDlgCtrl(GetDlgItem(res::IDC_TABS));
  return FALSE;
}

void CMainDialog::ReadCommonConfig() {
  tagScanSettings& s = CurrentSettings();
  const wchar_t* ini = UiIni().c_str();
  s.nPaperSource = GetPrivateProfileIntW(kCommon, L"PaperSource", kGlass, ini) == kAdf ? kAdf : kGlass;
  wchar_t text[1024] = {};
  GetPrivateProfileStringW(kCommon, L"ScanTo", L"", text, 1024, ini);
  CString folder = text;
  // A folder too long for the record is refused whole: a cut one names another folder.
  if (folder.IsEmpty() || folder.GetLength() >= static_cast<int>(std::size(s.szScanTo))) {
    wchar_t documents[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE);
    folder = documents;
  }
  lstrcpynW(s.szScanTo, folder, static_cast<int>(std::size(s.szScanTo)));
  GetPrivateProfileStringW(kCommon, L"FilePrefix", L"", text, 1024, ini);
  const CString prefix = IsAcceptablePrefix(text) ? CString(text) : CString(L"Scan");
  lstrcpynW(s.szFilePrefix, prefix, static_cast<int>(std::size(s.szFilePrefix)));
  const int type = static_cast<int>(GetPrivateProfileIntW(kCommon, L"ImageType", kJpeg, ini));
  s.nImageType = type == kJpeg || type == kTiff || type == kPdf ? type : kJpeg;
}

void CMainDialog::WriteCommonConfig() const {
  const tagScanSettings& s = CurrentSettings();
  const wchar_t* ini = UiIni().c_str();
  WritePrivateProfileStringW(kCommon, L"PaperSource", L"1", ini);
  WritePrivateProfileStringW(kCommon, L"ScanTo", s.szScanTo, ini);
  WritePrivateProfileStringW(kCommon, L"FilePrefix", s.szFilePrefix, ini);
  WritePrivateProfileStringW(kCommon, L"ImageType", std::to_wstring(s.nImageType).c_str(), ini);
}

int CMainDialog::ProbeScannerCapabilities() {
  tagScanSettings& s = CurrentSettings();
  s.bHasFlatbed = 1, s.bHasADF = 0, s.bHasDuplex = 0;
  if (!m_engine.CanScan()) return 0;
  m_engine.SetPortName(-1, m_port);
  uint8_t status[80] = {};
  if (!m_engine.GetStatusFromSpecialPort(status)) return 0;
  const uint8_t caps = status[scan::port_status::kCaps];
  if (!(caps & 0x80)) return 1;
  if (caps & 0x02) s.bHasADF = 1;
  if (caps & 0x0C) s.bHasDuplex = 1;
  return 1;
}

void CMainDialog::EnableCommandButtons(int enable) {
  const bool glass = CurrentSettings().nPaperSource == kGlass;
  const bool scanning = enable && m_engine.CanScan();
  GetDlgItem(res::IDC_EXIT_BUTTON)->EnableWindow(enable);
  GetDlgItem(res::IDC_SCAN_BUTTON)->EnableWindow(scanning);
  if (glass) {
    GetDlgItem(res::IDC_PREVIEW_BUTTON)->EnableWindow(scanning);
    GetDlgItem(res::IDC_CLEAR_BUTTON)->EnableWindow(enable);
  }
}

void CMainDialog::LayoutPreviewArea() {
  CWnd* frame = GetDlgItem(res::IDC_PREVIEW_FRAME);
  CWnd* settings = GetDlgItem(res::IDC_SETTINGS_FRAME);
  if (!frame || !settings) return;
  SetWindowPos(nullptr, 0, 0, m_baseRect.Width(), m_baseRect.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CRect client, frameRect, settingsRect, unitRect;
  GetClientRect(&client);
  frame->GetWindowRect(&frameRect);
  ScreenToClient(&frameRect);
  settings->GetWindowRect(&settingsRect);
  ScreenToClient(&settingsRect);
  GetDlgItem(res::IDC_UNIT_BUTTON)->GetWindowRect(&unitRect);
  ScreenToClient(&unitRect);
  frameRect.bottom = settingsRect.bottom;
  frameRect.right = frameRect.left + (client.right - settingsRect.left - frameRect.left);
  frame->MoveWindow(&frameRect);
  const CRect box(unitRect.right + 1, unitRect.bottom + 1, frameRect.right, frameRect.bottom);
  const double pageHeight = FullHeightInch(CurrentSettings().nPaperSource);
  m_nScale = ScaleFor(box.Width(), box.Height(), pageHeight);
  m_preview.m_dScale = m_nScale;
  m_preview.MoveWindow(box.left, box.top, static_cast<int>(m_nScale * kFullWidthInch),
                       static_cast<int>(m_nScale * pageHeight));
  frameRect.right = frameRect.left + unitRect.Width() + static_cast<int>(m_nScale * kFullWidthInch) + 9;
  frame->MoveWindow(&frameRect);
  // The rulers are made anew for the layout.
  const int previewWidth = static_cast<int>(m_nScale * kFullWidthInch);
  if (m_pHRuler) m_pHRuler->DestroyWindow();
  if (m_pVRuler) m_pVRuler->DestroyWindow();
  HWND horizontal = ::CreateWindowExW(0, L"HRuler", L"", WS_CHILD | WS_VISIBLE, box.left, unitRect.top,
                                      previewWidth + 1, unitRect.Height(), m_hWnd, nullptr, nullptr, nullptr);
  HWND vertical = ::CreateWindowExW(0, L"VRuler", L"", WS_CHILD | WS_VISIBLE, unitRect.left, box.top, unitRect.Width(),
                                    frameRect.Height() - unitRect.Height() - 12, m_hWnd, nullptr, nullptr, nullptr);
  m_pHRuler = CHRuler::Of(horizontal);
  m_pVRuler = CVRuler::Of(vertical);
  const tagScanSettings& s = CurrentSettings();
  if (m_pHRuler) {
    m_pHRuler->m_nScale = m_nScale;
    m_pHRuler->m_extent =
        CRect(0, 0, static_cast<int>(std::floor(m_nScale * kFullWidthInch + 0.5 + 0.00001)), unitRect.Height());
  }
  if (m_pVRuler) {
    m_pVRuler->m_dScale = m_nScale;
    m_pVRuler->m_extent =
        CRect(0, 0, unitRect.Width(), static_cast<int>(std::floor(m_nScale * pageHeight + 0.5 + 0.00001)));
    // A new vertical ruler starts from the horizontal one's steps, never from none.
    if (m_pHRuler) m_pVRuler->CopyTickState(*m_pHRuler);
  }
  for (CRulerBase* ruler : {static_cast<CRulerBase*>(m_pHRuler), static_cast<CRulerBase*>(m_pVRuler)}) {
    if (!ruler) continue;
    ruler->m_nUnit = s.nUnit;
    ruler->m_nResolution = s.nResolution;
  }

  CRect window;
  GetWindowRect(&window);
  const int width = settingsRect.left + frameRect.right + 6 + (window.Width() - client.Width());
  SetWindowPos(nullptr, 0, 0, width, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CWnd* clear = GetDlgItem(res::IDC_CLEAR_BUTTON);
  CRect clearRect;
  clear->GetWindowRect(&clearRect);
  ScreenToClient(&clearRect);
  clear->MoveWindow(frameRect.right - clearRect.Width(), clearRect.top, clearRect.Width(), clearRect.Height());
}

int CMainDialog::ScaleFor(int boxWidth, int boxHeight, double pageHeight) {
  return std::max(1, static_cast<int>(std::min(boxWidth / kFullWidthInch, (boxHeight - 4) / pageHeight)));
}

void CMainDialog::UpdateRulers() {
  const tagScanSettings& s = CurrentSettings();
  if (m_pHRuler) {
    m_pHRuler->m_nResolution = s.nResolution;
    m_pHRuler->m_nUnit = s.nUnit;
    m_pHRuler->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (m_pVRuler) {
    if (m_pHRuler) m_pVRuler->CopyTickState(*m_pHRuler);
    m_pVRuler->m_nResolution = s.nResolution;
    m_pVRuler->m_nUnit = s.nUnit;
    m_pVRuler->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

void CMainDialog::ShowUnitPicture() {
  static constexpr int kPictures[] = {res::IDB_UNIT_INCH, res::IDB_UNIT_CM, res::IDB_UNIT_PIXEL};
  const int unit = CurrentSettings().nUnit;
  m_unitBitmap.DeleteObject();
  m_unitBitmap.LoadBitmap(static_cast<UINT>(kPictures[unit >= 0 && unit <= 2 ? unit : 0]));
  m_unitButton.SetBitmap(m_unitBitmap);
  m_unitButton.Invalidate();
}

void CMainDialog::DeletePreviewFile() const { DeleteFileW(MirvoConfig().previewFile.c_str()); }

void CMainDialog::OnScan() {
  EnableCommandButtons(FALSE);
  DeleteFileW(MirvoConfig().tempPdf.c_str());
  RunScanJob(CurrentSettings(), 0);
  EnableCommandButtons(TRUE);
}

void CMainDialog::OnPreview() {
  if (CurrentSettings().nPaperSource != kGlass) return;
  tagScanSettings s{};
  s.nPaperSource = kGlass, s.nPixelType = kColour, s.nResolution = 38, s.bHasFlatbed = 1;
  s.nImageType = kPreviewBitmap;
  s.dWidthInch = 8.5, s.dHeightInch = 11.693, s.dWidthCm = 21.59, s.dHeightCm = 29.7;
  s.nWidthPixel = 323, s.nHeightPixel = 444;
  lstrcpynW(s.szFilePrefix, MirvoConfig().previewFile.c_str(), static_cast<int>(std::size(s.szFilePrefix)));
  EnableCommandButtons(FALSE);
  DeletePreviewFile();
  m_preview.ClearPreview();
  m_preview.RedrawWindow();
  if (RunScanJob(s, 1) == 0) {
    m_preview.LoadPreviewFile(MirvoConfig().previewFile.c_str(), CurrentSettings().nPixelType);
    m_preview.RedrawWindow();
  }
  EnableCommandButtons(TRUE);
}

void CMainDialog::OnClear() {
  DeletePreviewFile();
  m_preview.ClearPreview();
  m_preview.RedrawWindow();
}

void CMainDialog::OnExit() {
  WriteCommonConfig();
  DeletePreviewFile();
  CDialog::OnOK();
}

void CMainDialog::OnClose() {
  WriteCommonConfig();
  DeletePreviewFile();
  CDialog::OnCancel();
}

void CMainDialog::OnUnit() {
  int& unit = CurrentSettings().nUnit;
  unit = unit >= kInch && unit < kPixel ? unit + 1 : kInch;
  ShowUnitPicture();
  UpdateRulers();
  ::SendMessageW(m_general.m_hWnd, res::WM_UNIT_CHANGED, 0, 0);
}

void CMainDialog::OnTabChange(NMHDR*, LRESULT* result) {
  HWND focus = ::GetFocus();
  const bool onButton = focus && ::GetDlgCtrlID(focus) >= res::IDC_SCAN_BUTTON &&
                        ::GetDlgCtrlID(focus) <= res::IDC_CLEAR_BUTTON && ::GetParent(focus) == m_hWnd;
  const bool general = m_tab.GetCurSel() == 0;
  CDialog& shown = general ? static_cast<CDialog&>(m_general) : static_cast<CDialog&>(m_options);
  CDialog& hidden = general ? static_cast<CDialog&>(m_options) : static_cast<CDialog&>(m_general);
  hidden.ShowWindow(SW_HIDE);
  shown.ShowWindow(SW_SHOW);
  if (!onButton) {
    if (HWND first = ::GetNextDlgTabItem(shown.m_hWnd, nullptr, FALSE)) ::SetFocus(first);
  }
  *result = 0;
}

LRESULT CMainDialog::OnUnitChanged(WPARAM, LPARAM) {
  ShowUnitPicture();
  UpdateRulers();
  return 0;
}

LRESULT CMainDialog::OnSourceChanged(WPARAM, LPARAM) {
  const bool glass = CurrentSettings().nPaperSource == kGlass;
  GetDlgItem(res::IDC_CLEAR_BUTTON)->ShowWindow(glass ? SW_SHOW : SW_HIDE);
  GetDlgItem(res::IDC_PREVIEW_BUTTON)->EnableWindow(glass && m_engine.CanScan());
  LayoutPreviewArea();
  if (glass) {
    m_preview.LoadPreviewFile(MirvoConfig().previewFile.c_str(), -1);
    m_preview.m_bInteractive = 1;
  } else {
    m_preview.ClearPreview();
    m_preview.m_bInteractive = 0;
  }
  m_preview.RedrawWindow();
  return 0;
}

// --- The scan job ---------------------------------------------------------------

LRESULT CMainDialog::OnScanNotify(WPARAM wParam, LPARAM lParam) {
  if (!m_pProgress || !m_pProgress->m_hWnd) return 0;
  if (wParam == scan::kNotifyProgress) {
    m_pProgress->SetProgress(static_cast<int>(lParam));
  } else if (wParam == scan::kNotifyPageDone || wParam == scan::kNotifyPageFailed) {
    m_pProgress->EndPage();
  }
  return 0;
}

LRESULT CMainDialog::OnWorkerDone(WPARAM, LPARAM) {
  if (m_pProgress && m_pProgress->m_hWnd) m_pProgress->EndPage();
  return 0;
}

int CMainDialog::RunScanJob(tagScanSettings settings, int preview) {
  int result = m_engine.CanScan() ? RunPages(settings, preview) : scan::kScanNotFound;
  if (m_engine.CanScan()) {
    const int finish = m_engine.ScanFinish();
    m_engine.ClosePort();
    ShowScanResult(result != 0 ? result : finish);
  }
  return result;
}

int CMainDialog::RunPages(const tagScanSettings& s, int preview) {
  if (int code = m_engine.SetPortName(-1, m_port); code != 0) return code;
  if (!preview) {
    CString probe;
    if (int code = MakeOutputFileName(s.nImageType, s.szScanTo, s.szFilePrefix, probe); code != 0) return code;
    if (!CheckDiskSpace(probe, s.nImageType)) return scan::kScanDiskFull;
  }
  for (int query = 1;; ++query) {
    uint8_t port[80] = {};
    if (!m_engine.GetStatusFromSpecialPort(port)) return -21;
    if (port[scan::port_status::kFault] & scan::port_status::kFaultJammed) return scan::kScanDeviceError;
    if (port[scan::port_status::kBusy] == 0) break;
    Sleep(500);
    if (query == kBusyQueries) return scan::kScanJobRefused;
  }
  int page = 1;
  if (int code = m_engine.OpenPort(); code != 0) return code;
  bool noPage = true, firstPage = true;
  uint8_t status[12] = {};
  if (m_engine.GetDeviceStatus(status) != 0) return scan::kScanChannel;
  for (;;) {
    if (s.nPaperSource == kAdf && status[6] == 0) return noPage ? scan::kScanAdfEmpty : 0;
    if (status[7] == 1) return scan::kScanDeviceError;
    if (status[3] == 3) return scan::kScanJobRefused;
    if (status[3] == 2) {
      CWakeUpDlg wakeUp(m_caption, &m_engine);
      if (wakeUp.DoModal() != IDOK) return wakeUp.Result();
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
    bool cancelled = false;
    const int result = TransferPage(s, path, page, cancelled);
    if (s.nPaperSource == kAdf && result == 0) {
      if (m_engine.GetDeviceStatus(status) != 0) return scan::kScanChannel;
      if (status[7] == 1) return scan::kScanDeviceError;
    }
    if (cancelled || s.nPaperSource == kGlass || result != 0) return result;
    ++page;
    if (m_engine.GetDeviceStatus(status) != 0) return scan::kScanChannel;
  }
}

int CMainDialog::TransferPage(const tagScanSettings& s, const CString& path, int page, bool& cancelled) {
  int back = s.nDuplexOrientation;
  if (s.bDuplex && (s.nPaperSize == 5 || s.nPaperSize == 7)) back = (back + 2) % 4;
  m_engine.SetParameters(m_hWnd, s.nLeftPixel, s.nTopPixel, s.nWidthPixel, s.nHeightPixel, s.nResolution, s.nPixelType,
                         s.nPaperSource, s.bDuplex, back, 1, s.nImageType, path);
  Worker worker{&m_engine, m_hWnd};
  m_worker = CreateThread(nullptr, 0, RunWorker, &worker, CREATE_SUSPENDED, nullptr);
  if (!m_worker) return scan::kScanNoMemory;
  ResumeThread(m_worker);
  CProgressDlg progress(m_caption, page, this, &m_engine);
  m_pProgress = &progress;
  const INT_PTR ended = progress.DoModal();
  m_pProgress = nullptr;
  WaitForSingleObject(m_worker, INFINITE);
  CloseHandle(m_worker);
  m_worker = nullptr;
  cancelled = ended != IDOK;
  return worker.result;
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
  CString candidate;
  bool found = false;
  for (int n = 0; n <= 65535 && !found; ++n) {
    if (n == 0)
      candidate.Format(L"%s%s_%s%s", folder.GetString(), prefix.GetString(), stamp.GetString(), extension);
    else
      candidate.Format(L"%s%s_%s_%d%s", folder.GetString(), prefix.GetString(), stamp.GetString(), n, extension);
    found = GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES;
  }
  if (!found) return -55;
  if (candidate.GetLength() > static_cast<int>(MAX_PATH)) return -56;
  // The layer offers regular files to programs only through its path mapping
  // (as the engine writes its pages).
  const auto host = platform::ext::hostPath(candidate.GetString());
  if (host.empty() || !std::ofstream(host, std::ios::binary)) return scan::kScanMoveFailed;
  DeleteFileW(candidate);
  path = candidate;
  return 0;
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
