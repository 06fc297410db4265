/*
 * Runs the main scan dialog. It binds the scan engine, holds the preview and its two rulers, and
 * hosts the General and Options pages on a tab control. At open it reads the CommonConfig section
 * into the shared settings before the pages are created, because they read those settings as they
 * initialise. It writes the section back on Exit or Close unless the read failed. Scan and Preview
 * disable the command buttons around RunScanJob. The General page reports unit and source changes
 * by message, so the unit picture, rulers and preview layout follow them.
 */
#include "MainDialog.h"

#include "MirvoConfig.h"
#include "SaveFailure.h"
#include "ScanJobDialogs.h"
#include "Texts.h"
#include "res/resource.h"

#include <scan_common/scan_codes.h>
#include <win/files.h>
#include <win/kernel.h>
#include <win/profile.h>
#include <win/text.h>

#include <cmath>

namespace mirvo {

namespace {

constexpr wchar_t kCommon[] = L"CommonConfig";

const std::wstring& UiIni() { return MirvoConfig().uiSettingsFile; }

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
ON_MESSAGE(kMsgJobStarting, OnJobStarting)
ON_MESSAGE(kMsgWorkerDone, OnWorkerDone)
ON_MESSAGE(kMsgPageStarting, OnPageStarting)
ON_MESSAGE(kMsgWarmingUp, OnWarmingUp)
ON_MESSAGE(kMsgWakeUpStatus, OnWakeUpStatus)
ON_MESSAGE(kMsgJobDone, OnJobDone)
END_MESSAGE_MAP()

CMainDialog::CMainDialog(const CString& caption, const CString& port)
    : CGuarded(res::IDD_SCAN_DIALOG), m_caption(caption), m_port(port) {}

// Releases the engine that OnInitDialog bound.
CMainDialog::~CMainDialog() { UnbindScanEngine(m_engine); }

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  // The size at open. LayoutPreviewArea returns to it before measuring, so repeated layouts do not
  // grow from an already widened window.
  GetWindowRect(&m_baseRect);
  BindScanEngine(m_engine, MirvoConfig().engineFile, MirvoConfig().moduleFolder);
  // The caller's port is set only when the engine can scan.
  if (m_engine.CanScan()) m_engine.SetPortName(-1, m_port);
  for (auto [id, text] : {std::pair{res::IDC_SETTINGS_FRAME, res::IDS_SCANNER_SETTINGS},
                          {res::IDC_EXIT_BUTTON, res::IDS_EXIT},
                          {res::IDC_SCAN_BUTTON, res::IDS_SCAN},
                          {res::IDC_PREVIEW_BUTTON, res::IDS_PREVIEW},
                          {res::IDC_CLEAR_BUTTON, res::IDS_CLEAR}})
    SetDlgItemText(id, LoadText(text));
  // Must come before the pages are created, since their OnInitDialog reads these settings.
  ReadCommonConfig();
  // The scanner may take seconds to answer: its caller's windows go on meanwhile.
  RunOnWorker([this] { ProbeScannerCapabilities(); });
  tagScanSettings& s = CurrentSettings();
  // An ADF source read from the file falls back to glass when bHasADF is not set.
  if (s.nPaperSource == kAdf && !s.bHasADF) s.nPaperSource = kGlass;

  m_preview.Create(this, res::IDC_PREVIEW_WINDOW);
  m_preview.ModifyStyle(WS_TABSTOP, 0);
  LayoutPreviewArea();
  m_preview.ClearPreview();
  // One selection area, with no numbers drawn, that the user can drag.
  m_preview.m_nMaxAreas = 1;
  m_preview.m_bShowNumbers = 0;
  m_preview.m_bFinished = 0;
  m_preview.m_bInteractive = 1;
  // Set before the General page is created, because its OnInitDialog uses the preview.
  m_general.m_pPreview = &m_preview;

  m_tab.SubclassDlgItem(res::IDC_TABS, this);
  // Lets dialog navigation with Tab move into the pages' controls.
  m_tab.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_tab.InsertItem(0, LoadText(res::IDS_GENERAL));
  m_tab.InsertItem(1, LoadText(res::IDS_OPTIONS));
  m_general.Create(res::IDD_GENERAL_PAGE, &m_tab);
  m_options.Create(res::IDD_OPTIONS_PAGE, &m_tab);
  // Set only after Create, so the page's init-time messages are not sent. The unit picture and
  // rulers are then set up below instead.
  m_general.m_hMainWnd = m_hWnd;
  CRect client;
  m_tab.GetClientRect(&client);
  // The offsets place each page inside the tab control, below the tab headers.
  for (CWnd* page : {static_cast<CWnd*>(&m_general), static_cast<CWnd*>(&m_options)})
    page->MoveWindow(client.left + 1, client.top + 21, client.Width() - 4, client.Height() - 24);
  m_general.ShowWindow(SW_SHOW);
  m_tab.SetCurSel(0);
  // Runs after both reads: this dialog's common read and the General page's item read.
  ReportUnread();
  m_unitButton.SubclassDlgItem(res::IDC_UNIT_BUTTON, this);
  ShowUnitPicture();
  UpdateRulers();
  // Without every entry point it calls, the dialog opens but cannot scan.
  EnableCommandButtons(TRUE);
  GotoDlgCtrl(GetDlgItem(res::IDC_TABS));
  // FALSE keeps the focus on the tab control instead of letting the dialog choose.
  return FALSE;
}

void CMainDialog::ReadCommonConfig() {
  tagScanSettings& s = CurrentSettings();
  const std::wstring& ini = UiIni();
  scan::ProfileReads reads;
  // A failed configuration load counts as a failed read here too, so the section is never written
  // back over the file.
  reads.Note(MirvoConfig().readError);
  // Any value other than kAdf means glass.
  s.nPaperSource = reads.Number(kCommon, L"PaperSource", kGlass, ini) == kAdf ? kAdf : kGlass;
  CString folder = reads.Text(kCommon, L"ScanTo", L"", ini, 1024).c_str();
  // A folder too long for the record is refused whole: a cut one names another folder.
  if (folder.IsEmpty() || folder.GetLength() >= static_cast<int>(std::size(s.szScanTo))) {
    // Without the documents folder none: the job then refuses to scan.
    wchar_t documents[MAX_PATH] = {};
    folder = SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE) ? documents : L"";
  }
  lstrcpynW(s.szScanTo, folder, static_cast<int>(std::size(s.szScanTo)));
  const CString text = reads.Text(kCommon, L"FilePrefix", L"", ini, 1024).c_str();
  // An empty prefix, one that is too long, or one with an excluded character becomes "Scan".
  const CString prefix = IsAcceptablePrefix(text) ? text : CString(L"Scan");
  lstrcpynW(s.szFilePrefix, prefix, static_cast<int>(std::size(s.szFilePrefix)));
  const int type = static_cast<int>(reads.Number(kCommon, L"ImageType", kJpeg, ini));
  // An unknown image type becomes JPEG.
  s.nImageType = type == kJpeg || type == kTiff || type == kPdf ? type : kJpeg;
  m_commonUnread = reads.Error();
}

void CMainDialog::ReportUnread() const {
  const DWORD items = m_general.m_itemsUnread;
  if (m_commonUnread == ERROR_SUCCESS && items == ERROR_SUCCESS) return;
  // Names whichever of the two reads failed. The error code shown is the common read's if it
  // failed, else the items' error.
  const CString what = m_commonUnread == ERROR_SUCCESS ? L"the saved scan configurations"
                       : items == ERROR_SUCCESS        ? L"the scan settings"
                                                       : L"the scan settings and the saved scan configurations";
  ReportFailedRead(m_hWnd, what, m_commonUnread != ERROR_SUCCESS ? m_commonUnread : items);
}

void CMainDialog::WriteCommonConfig() const {
  if (m_commonUnread != ERROR_SUCCESS) return;  // left as they are in the file
  const tagScanSettings& s = CurrentSettings();
  const wchar_t* ini = UiIni().c_str();
  const std::wstring imageType = std::to_wstring(s.nImageType);
  // The writes stop at the first failure, so GetLastError reports that write.
  const bool written = WritePrivateProfileStringW(kCommon, L"PaperSource", L"1", ini) &&
                       WritePrivateProfileStringW(kCommon, L"ScanTo", s.szScanTo, ini) &&
                       WritePrivateProfileStringW(kCommon, L"FilePrefix", s.szFilePrefix, ini) &&
                       WritePrivateProfileStringW(kCommon, L"ImageType", imageType.c_str(), ini);
  if (!written) ReportFailedSave(m_hWnd, L"the scan settings", GetLastError());
}

int CMainDialog::ProbeScannerCapabilities() {
  tagScanSettings& s = CurrentSettings();
  // Reset first, so any failed probe leaves a flatbed-only scanner.
  s.bHasFlatbed = 1, s.bHasADF = 0, s.bHasDuplex = 0;
  if (!m_engine.CanScan()) return 0;
  m_engine.SetPortName(-1, m_port);
  uint8_t status[80] = {};
  if (!m_engine.GetStatusFromSpecialPort(status)) return 0;
  const uint8_t caps = status[scan::port_status::kCaps];
  // A status without bit 0x80 in the caps byte still counts as a successful probe, with only the
  // flatbed.
  if (!(caps & 0x80)) return 1;
  if (caps & 0x02) s.bHasADF = 1;
  if (caps & 0x0C) s.bHasDuplex = 1;
  return 1;
}

void CMainDialog::EnableCommandButtons(int enable) {
  if (!::IsWindow(m_hWnd)) return;  // destroyed while a job ran
  const bool glass = CurrentSettings().nPaperSource == kGlass;
  const bool scanning = enable && m_engine.CanScan();
  GetDlgItem(res::IDC_EXIT_BUTTON)->EnableWindow(enable);
  GetDlgItem(res::IDC_SCAN_BUTTON)->EnableWindow(scanning);
  // Preview and Clear are touched only on the glass. With the ADF they keep the state
  // OnSourceChanged gave them.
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
  // The frame is first stretched to the settings frame's bottom and the client's right edge, and
  // measured before it is shrunk to fit the preview.
  frameRect.bottom = settingsRect.bottom;
  frameRect.right = frameRect.left + (client.right - settingsRect.left - frameRect.left);
  frame->MoveWindow(&frameRect);
  // The preview sits just right of and below the unit button, which marks the rulers' corner.
  const CRect box(unitRect.right + 1, unitRect.bottom + 1, frameRect.right, frameRect.bottom);
  const double pageHeight = FullHeightInch(CurrentSettings().nPaperSource);
  m_nScale = ScaleFor(box.Width(), box.Height(), pageHeight);
  m_preview.m_dScale = m_nScale;
  // The preview is scale times the full width by scale times the source's page height, in pixels.
  m_preview.MoveWindow(box.left, box.top, static_cast<int>(m_nScale * kFullWidthInch),
                       static_cast<int>(m_nScale * pageHeight));
  frameRect.right = frameRect.left + unitRect.Width() + static_cast<int>(m_nScale * kFullWidthInch) + 9;
  frame->MoveWindow(&frameRect);
  // The rulers are made anew for the layout.
  const int previewWidth = static_cast<int>(m_nScale * kFullWidthInch);
  if (m_pHRuler) m_pHRuler->DestroyWindow();
  if (m_pVRuler) m_pVRuler->DestroyWindow();
  // Both rulers are destroyed and recreated at the new layout's sizes.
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
  // The window is widened to hold the frame, plus the border that separates the window from its
  // client area.
  const int width = settingsRect.left + frameRect.right + 6 + (window.Width() - client.Width());
  SetWindowPos(nullptr, 0, 0, width, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CWnd* clear = GetDlgItem(res::IDC_CLEAR_BUTTON);
  CRect clearRect;
  clear->GetWindowRect(&clearRect);
  ScreenToClient(&clearRect);
  // Clear is aligned with the frame's right edge.
  clear->MoveWindow(frameRect.right - clearRect.Width(), clearRect.top, clearRect.Width(), clearRect.Height());
}

int CMainDialog::ScaleFor(int boxWidth, int boxHeight, double pageHeight) {
  // Pixels per inch, truncated and at least 1, with 4 pixels kept free below. For example, if the
  // width gives 40.3 and the height gives 35.9, the scale is 35.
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
  // A unit outside 0 to 2 shows the inch picture. DeleteObject frees the previous bitmap before
  // the new one is loaded.
  m_unitBitmap.LoadBitmap(static_cast<UINT>(kPictures[unit >= 0 && unit <= 2 ? unit : 0]));
  m_unitButton.SetBitmap(m_unitBitmap);
  m_unitButton.Invalidate();
}

void CMainDialog::DeletePreviewFile() const { DeleteFileW(MirvoConfig().previewFile.c_str()); }

void CMainDialog::OnScan() {
  EnableCommandButtons(FALSE);
  // Removes the temporary PDF before the job runs.
  DeleteFileW(MirvoConfig().tempPdf.c_str());
  RunScanJob(CurrentSettings(), 0);
  EnableCommandButtons(TRUE);
}

void CMainDialog::OnPreview() {
  if (CurrentSettings().nPaperSource != kGlass) return;
  tagScanSettings s{};
  // A fixed colour scan of the whole glass at low resolution. The pixel sizes match it: 38 × 8.5 =
  // 323, and 38 × 11.693 = 444.3, which gives 444.
  s.nPaperSource = kGlass, s.nPixelType = kColour, s.nResolution = 38, s.bHasFlatbed = 1;
  s.nImageType = kPreviewBitmap;
  s.dWidthInch = 8.5, s.dHeightInch = 11.693, s.dWidthCm = 21.59, s.dHeightCm = 29.7;
  s.nWidthPixel = 323, s.nHeightPixel = 444;
  // The preview's output path travels in the file prefix field.
  lstrcpynW(s.szFilePrefix, MirvoConfig().previewFile.c_str(), static_cast<int>(std::size(s.szFilePrefix)));
  EnableCommandButtons(FALSE);
  DeletePreviewFile();
  m_preview.ClearPreview();
  m_preview.RedrawWindow();
  if (RunScanJob(s, 1) == 0) {
    // Loaded only when the job returned 0, and drawn in the user's chosen colour mode.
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

// During a job, Close (the close box, Alt+F4) cancels the job, and the
// dialog stays.
void CMainDialog::OnClose() {
  if (m_pJob) return CancelByUser();
  WriteCommonConfig();
  DeletePreviewFile();
  CDialog::OnCancel();
}

void CMainDialog::OnUnit() {
  int& unit = CurrentSettings().nUnit;
  // Cycles inches, cm, pixels and back to inches. Any value outside that range restarts at inches.
  unit = unit >= kInch && unit < kPixel ? unit + 1 : kInch;
  ShowUnitPicture();
  UpdateRulers();
  ::SendMessageW(m_general.m_hWnd, res::WM_UNIT_CHANGED, 0, 0);
}

void CMainDialog::OnTabChange(NMHDR*, LRESULT* result) {
  HWND focus = ::GetFocus();
  // Focus on one of this dialog's own command buttons stays where it is. Otherwise it moves to the
  // shown page's first tab stop.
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
  // The page height depends on the source, so the preview and rulers are laid out again.
  LayoutPreviewArea();
  if (glass) {
    // Going back to the glass reloads the saved preview file, with -1 as its pixel type.
    m_preview.LoadPreviewFile(MirvoConfig().previewFile.c_str(), -1);
    m_preview.m_bInteractive = 1;
  } else {
    m_preview.ClearPreview();
    m_preview.m_bInteractive = 0;
  }
  m_preview.RedrawWindow();
  return 0;
}

}  // namespace mirvo
