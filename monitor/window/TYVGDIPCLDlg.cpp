/*
 * Runs the monitor's main dialog. Initialisation picks the saved printer, creates the tray icon,
 * arms the housekeeping and status timers and starts the USB and network reader threads. The
 * status timer only raises StatusChanged. The housekeeping tick turns that flag into a refresh of
 * the status text, tray icon, title, device picture and tab pages, each reading its own copy of
 * the shared status block. OnHousekeep also handles configuration arrival and data timeouts, and
 * opens or closes the configuration sheet through SheetWindowHandle. StopMonitoring clears the
 * shared page handles, stops both readers and removes the tray icon.
 */
#include "TYVGDIPCLDlg.h"
#include "resource.h"

#include "AboutDlg.h"
#include "AccessCode.h"
#include "AccessCodeDialogs.h"
#include "AppSettings.h"
#include "DevicePicture.h"
#include "HousekeepRules.h"
#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "PrinterBinding.h"
#include "PrinterQueues.h"
#include "PrinterResolution.h"
#include "PrinterSelect.h"
#include "ResourceText.h"
#include "SavedPrinter.h"
#include "StatusDisplay.h"
#include "TYVGDIPCL.h"

#include <Data/LinkState.h>
#include <Src/ReaderThreads.h>

#include <Src/LinkTrace.h>
#include <win/commctrl.h>
#include <win/kernel.h>
#include <win/menus.h>
#include <win/shell.h>

// Set by the application object around the modal run and cleared after it.
CTYVGDIPCLDlg* MainDialogObject = nullptr;

namespace {

// OnSysCommand masks off the low four bits before comparing with this id.
constexpr UINT kAboutCommand = 0x10;
constexpr UINT kTrayIconId = 292;
// With only the single-tab layout shown, index 0 holds the User Tools page, so CurrentTab 0 does
// not always mean the Status page.
constexpr int kStatusTab = 0, kJobLogTab = 1, kUserToolsTab = 2;
constexpr int kJobListRequest = 9;

// Explorer broadcasts this message when the taskbar is recreated; OnTaskbarCreated answers it by
// adding the tray icon again.
const UINT WM_TASKBARCREATED = RegisterWindowMessageW(L"TaskbarCreated");
// Stays null until SetConfigurationSheetRunner is called; OpenSheetWhenAsked skips the call while
// it is null.
ConfigurationSheetRunner sheetRunner = nullptr;

// Asks each of this program's "Information" message boxes (dialog class
// "#32770", the caption given) to close.
BOOL CALLBACK closeInformationBox(HWND window, LPARAM caption) {
  wchar_t className[16] = {};
  wchar_t text[64] = {};
  // Longer class names and captions are cut to the buffer sizes, so an overlong caption never
  // matches.
  GetClassNameW(window, className, 16);
  GetWindowTextW(window, text, 64);
  if (wcscmp(className, L"#32770") == 0 && wcscmp(text, reinterpret_cast<const wchar_t*>(caption)) == 0) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  }
  // TRUE keeps the enumeration going, so every matching box is asked to close, not only the first.
  return TRUE;
}

// Each call takes a fresh copy of the shared slot, so two calls in one handler can see different
// values.
std::array<BYTE, 64> statusBlock() {
  std::array<BYTE, 64> block{};
  CopyBlockSlot(kStatusBlock, block.data());
  return block;
}

}  // namespace

void SetConfigurationSheetRunner(ConfigurationSheetRunner runner) { sheetRunner = runner; }

BEGIN_MESSAGE_MAP(CTYVGDIPCLDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
ON_MESSAGE(WM_POWERBROADCAST, OnPowerBroadcast)
ON_MESSAGE(WM_HOUSEKEEP, OnHousekeep)
ON_MESSAGE(WM_TRAYNOTIFY, OnTrayNotify)
ON_REGISTERED_MESSAGE(WM_TASKBARCREATED, OnTaskbarCreated)
ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, OnTabChanged)
ON_CBN_SELCHANGE(IDC_REFRESH_LIST, OnRefreshChanged)
ON_BN_CLICKED(IDC_ABOUT, OnAbout)
ON_BN_CLICKED(IDC_PORTAL, OnPortal)
ON_BN_CLICKED(IDC_CLOSE, OnClose)
ON_BN_CLICKED(IDC_CONNECT_PRINTER, OnConnectPrinter)
ON_BN_CLICKED(IDC_MINIMIZE, OnMinimize)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTYVGDIPCLDlg::CTYVGDIPCLDlg(CWnd* parent) : CGuarded(IDD_MAIN_WINDOW, parent) {
  m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(301));
}

CTYVGDIPCLDlg::~CTYVGDIPCLDlg() = default;

// Binds the tab control and status text to their dialog items; CDialog::OnInitDialog runs this
// before either member is used.
void CTYVGDIPCLDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TABS, m_tabSheet);
  DDX_Control(dx, IDC_STATUS_TEXT, m_statusText);
}

// Shows the default printer picture and status icon with no highlighted area, then invalidates the
// picture so it redraws with them.
void CTYVGDIPCLDlg::ResetDisplayState() {
  m_nStatusIconId = 306;
  ModelPictureId = kPictureOfPrinter;
  m_statusArea = 0;
  m_statusPicture = 0;
  m_portMutex.Release();
  if (CWnd* picture = GetDlgItem(IDC_DEVICE_PICTURE)) picture->Invalidate();
}

// Leaves the picture and model index unchanged when no driver is found or its name is not
// recognised; the picture passed in is the current one, so ModelFromDriverName may keep it.
void CTYVGDIPCLDlg::TakeModelFromDriver() {
  const auto driver = ReadPrinterDriver(CurrentPrinterName);
  if (!driver) return;
  int picture = ModelPictureId, model = 0;
  if (!ModelFromDriverName(driver->driverName.GetString(), picture, model)) return;
  ModelPictureId = picture;
  UpdateTYVData([model](tagTYVData& data) { data.ModelIndex = static_cast<BYTE>(model); });
}

BOOL CTYVGDIPCLDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ScanSwitch = ReadScanSwitch(SettingsFileOf(ProgramPathStem));
  ResetDisplayState();
  m_statusText.UseWindowBkColor();
  m_statusText.SetTextColor(RGB(0, 0, 0));
  const CString aboutItem = LoadText(IDS_ABOUT_MENU);
  if (!aboutItem.IsEmpty()) {
    HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE);
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, kAboutCommand, aboutItem);
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  MainWindowHandle = m_hWnd;

  // A cancelled printer choice ends the dialog before any timer, thread or tray icon exists.
  CurrentPrinterName = GetSavedPrinter();
  if (CurrentPrinterName == SelectionCancelledMarker) {
    OnClose();
    return TRUE;
  }
  // The network marker or an empty name means no named queue, so the device address titles the
  // window.
  const bool byAddress = CurrentPrinterName == NetworkPrinterMarker || CurrentPrinterName.IsEmpty();
  PrinterDisplayName = byAddress ? CString(GetDeviceAddress()) : CurrentPrinterName;
  SetWindowText(CString(L" - ") + PrinterDisplayName);
  TakeModelFromDriver();

  m_trayIcon.Create(this, kTrayIconId, ::LoadIconW(nullptr, MAKEINTRESOURCEW(kTrayIconId)), L"", WM_TRAYNOTIFY);
  EnsureSettingsFile(SettingsFileOf(ProgramPathStem));
  // No reply has come yet, so the state starts as not answering.
  UpdateTYVData([](tagTYVData& data) { data.NormalUse[kStatusStateByte] = kStateNotAnswering; });

  for (const wchar_t* interval : {L"5s", L"4s", L"3s", L"2s", L"1s"}) {
    SendDlgItemMessage(IDC_REFRESH_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(interval));
  }
  // Index 2 is selected, yet the timers start at kFirstRefreshMs; only a later selection change
  // re-arms them from the list.
  SendDlgItemMessage(IDC_REFRESH_LIST, CB_SETCURSEL, 2);
  ArmTimers(kFirstRefreshMs);

  // The stop flags are cleared before the threads start; StopMonitoring sets them to 1 and waits
  // for each thread to end.
  UsbReaderStop = 0;
  NetworkReaderStop = 0;
  m_usbReader = CreateThread(nullptr, 0, UsbReaderThread, nullptr, 0, nullptr);
  m_networkReader = CreateThread(nullptr, 0, NetworkReaderThread, nullptr, 0, nullptr);

  m_tabSheet.AddPage(L"Status", &m_statusTab, IDD_STATUS_PAGE);
  m_tabSheet.AddPage(L"Job Log", &m_jobLog, IDD_JOB_LOG_PAGE);
  m_tabSheet.AddPage(L"User Tools", &m_userTools, IDD_USER_TOOLS_PAGE);
  m_tabSheet.Show();
  m_tabSheet.ShowWindow(SW_SHOW);
  // All three pages exist, but only one tab, User Tools at index 0, is shown: the same layout
  // UpdatePanels builds while the device is not answering.
  m_tabSheet.SendMessage(TCM_DELETEALLITEMS);
  InsertTab(m_tabSheet.m_hWnd, 0, LoadText(IDS_USER_TOOLS_TAB));
  ShowPage(kUserToolsTab);
  EnableUserTools(false, true);
  CurrentTab = 0;
  return TRUE;
}

// SetTimer with an id already in use replaces that timer, so re-arming needs no KillTimer.
void CTYVGDIPCLDlg::ArmTimers(UINT intervalMs) {
  SetTimer(IDT_HOUSEKEEP, intervalMs, nullptr);
  SetTimer(IDT_STATUS, intervalMs, nullptr);
}

// Exactly one page is shown for 0 to 2; any other value hides all three.
void CTYVGDIPCLDlg::ShowPage(int tab) {
  m_statusTab.ShowWindow(tab == kStatusTab ? SW_SHOW : SW_HIDE);
  m_jobLog.ShowWindow(tab == kJobLogTab ? SW_SHOW : SW_HIDE);
  m_userTools.ShowWindow(tab == kUserToolsTab ? SW_SHOW : SW_HIDE);
}

// Scan follows only when withScan is set, so UpdatePanels leaves the scan button to
// UpdateScanButton.
void CTYVGDIPCLDlg::EnableUserTools(bool enable, bool withScan) {
  for (int id : {IDC_REPORT_LIST, IDC_REPORT_GROUP, IDC_REPORT_LABEL, IDC_PRINT_REPORT, IDC_PRINTER_CONFIGURATION})
    ::EnableWindow(::GetDlgItem(m_userTools.m_hWnd, id), enable);
  if (withScan) ::EnableWindow(::GetDlgItem(m_userTools.m_hWnd, IDC_SCAN), enable);
}

// ---- Timers -----------------------------------------------------------------------

void CTYVGDIPCLDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case IDT_STATUS:
      // The display is not refreshed here; the next housekeeping tick sees StatusChanged and does
      // it.
      if (OnStatusTimer(m_statusWatch)) StatusChanged = 1;
      break;
    case IDT_TIMEOUT:
      OnDataTimeout(m_hWnd);
      break;
    case IDT_HOUSEKEEP:
      HousekeepingTick();
      break;
    case IDT_COMMAND_TIMEOUT:
      OnCommandTimeout(m_hWnd);
      break;
    case IDT_REMOTE_TIMEOUT:
      OnRemoteTimeout(m_hWnd);
      break;
    default:
      break;
  }
}

void CTYVGDIPCLDlg::HousekeepingTick() {
  // SendMessage runs OnHousekeep at once; the running flag stops a second run when a modal box
  // inside it lets timer messages through.
  if (!m_housekeepRunning) SendMessage(WM_HOUSEKEEP, kHousekeepTick);
  LastForegroundWindow = ::GetForegroundWindow();
  OpenSheetWhenAsked();
  // The flag is cleared before refreshing, so a change raised during the refresh is handled on the
  // next tick.
  if (StatusChanged == 1) {
    StatusChanged = 0;
    RefreshStatus();
    UpdatePanels();
  }
  FollowWaitCursor();
  ResolveMonitoredPrinter();
  // The first tick stores the window as left, top, width, height: a rectangle 100,50,500,450
  // becomes {100,50,400,400}.
  if (m_firstTick) {
    m_firstTick = false;
    RECT place{};
    GetWindowRect(&place);
    SavedWindowRect = {place.left, place.top, place.right - place.left, place.bottom - place.top};
  }
  CheckMonitoredPort(m_hWnd, m_portMutex);
}

void CTYVGDIPCLDlg::OpenSheetWhenAsked() {
  // The button stays disabled while the runner runs, so a second request cannot start another
  // sheet; the sheet handle is cleared once the runner returns.
  if (m_sheetOpenRequest == kSheetOpen) {
    m_sheetOpenRequest = kSheetNoRequest;
    CWnd* button = m_userTools.GetDlgItem(IDC_PRINTER_CONFIGURATION);
    button->EnableWindow(FALSE);
    if (sheetRunner) sheetRunner(this);
    button->EnableWindow(TRUE);
    SheetWindowHandle = nullptr;
  } else if (m_sheetOpenRequest == kSheetCancelled) {
    m_userTools.GetDlgItem(IDC_PRINTER_CONFIGURATION)->EnableWindow(TRUE);
    m_sheetOpenRequest = kSheetNoRequest;
  }
}

void CTYVGDIPCLDlg::FollowWaitCursor() {
  const int pending = DataPending;
  // Acts only when DataPending changes, so the cursor and capture are not reset on every tick.
  if (pending == m_waitCursorShown) return;
  m_waitCursorShown = pending;
  // Capturing the mouse while data is pending sends clicks to this window; any other value
  // restores the arrow and releases capture.
  if (pending == 1) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    SetCapture();
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ::ReleaseCapture();
  }
}

// ---- Housekeeping -------------------------------------------------------------------

LRESULT CTYVGDIPCLDlg::OnHousekeep(WPARAM wParam, LPARAM) {
  // Cleared on every return path below, so HousekeepingTick can send the next message.
  m_housekeepRunning = 1;
  // The reason is latched into a member, so it survives the early return below and is handled on a
  // later call.
  if (wParam == kHousekeepConfigArrived) {
    m_configArrived = 1;
    TraceLine(L"housekeep....111\n");
  } else if (wParam == kHousekeepDataTimedOut) {
    m_dataTimedOut = 1;
    TraceLine(L"housekeep....222\n");
  }
  TraceLine(L"housekeep...000.\n");
  // A disabled main window with no sheet open means another modal window is running; with a sheet
  // open the work goes on.
  if (!IsWindowEnabled()) {
    if (!SheetWindowHandle) {
      // Another modal window owns the main window: later.
      TraceLine(L"housekeep....BBBBB\n");
      m_housekeepRunning = 0;
      return 0;
    }
    if (!::IsWindowEnabled(SheetWindowHandle)) TraceLine(L"housekeep....AAAAAAAAA\n");
  }
  // Read once here for the sheet decision; the not-answering check below takes a fresh copy,
  // seeing any change made during the modal boxes.
  const auto status = statusBlock();
  if (m_configArrived) {
    TraceLine(L"housekeep....CCCCCCC\n");
    m_configArrived = 0;
    DataArrived(m_hWnd, 40);
    BYTE block1[kDeviceBlockSize] = {};
    CopyBlockSlot(1, block1);
    // The access-code test looks at the first 64 bytes of block slot 1.
    if (AccessCodeRequired(BlockBytes(block1, 64))) {
      CInputAccessCode(nullptr).DoModal();
      // The decision uses the access mode left by the dialog, how long the device has been busy
      // and the current state byte.
      const SheetDecision decision = DecideSheetOpening(AccessMode, m_statusWatch.busyTicks, status[kStateByte]);
      m_sheetOpenRequest = decision.sheetOpenRequest;
      if (decision.showBusyMessage) {
        ::MessageBoxW(SheetWindowHandle, LoadText(IDS_PRINTER_IN_USE), LoadText(IDS_INFORMATION),
                      MB_OK | MB_ICONEXCLAMATION);
        CString trace;
        trace.Format(L"-------------port busy %d----------------\r\n", m_statusWatch.busyTicks);
        TraceLine(trace);
      }
    } else {
      // No code is needed; OpenSheetWhenAsked opens the sheet on a housekeeping tick.
      AccessMode = kAccessUnprotected;
      m_sheetOpenRequest = kSheetOpen;
    }
  }
  TraceLine(L"housekeep....DDDDDDDDDD\n");
  // The box is owned by the open sheet when there is one, then the sheet is closed and a status
  // refresh is requested.
  if (m_dataTimedOut) {
    m_dataTimedOut = 0;
    ::MessageBoxW(SheetWindowHandle ? SheetWindowHandle : m_hWnd, LoadText(IDS_WRONG_COMMUNICATION),
                  LoadText(IDS_INFORMATION), MB_OK | MB_ICONEXCLAMATION);
    StatusChanged = 1;
    if (SheetWindowHandle) {
      ::PostMessageW(SheetWindowHandle, WM_CLOSE, 0, 0);
      SheetWindowHandle = nullptr;
    }
  }
  if (SheetWindowHandle) {
    TraceLine(L"housekeep....EEEEEEE\n");
    // An open sheet is closed once the device stops answering, after this program's own
    // information boxes, so none is left over a closed sheet.
    if (statusBlock()[kStateByte] == kNotAnswering) {
      TraceLine(L"housekeep....FFFFFFFF\n");
      // Only this program's own "Information" boxes are closed.
      const CString caption = LoadText(IDS_INFORMATION);
      EnumWindows(closeInformationBox, reinterpret_cast<LPARAM>(caption.GetString()));
      const bool posted = ::PostMessageW(SheetWindowHandle, WM_CLOSE, 0, 0);
      TraceLine(posted ? L"housekeep....exit configuration success\n" : L"housekeep....exit configuration FAILURE\n");
      SheetWindowHandle = nullptr;
      StatusChanged = 1;
    }
  }
  m_housekeepRunning = 0;
  return 0;
}

// ---- Status display -------------------------------------------------------------------

BOOL CTYVGDIPCLDlg::RefreshStatus() {
  const auto status = statusBlock();
  const BYTE state = status[kStateByte];
  // The monitor window is found through the instance record for the current port and brought
  // forward only when it is a monitor main window.
  if (BringsMonitorForward(state)) {
    const HWND monitor = ReadInstanceWindow(GetTmpIniPath(DriverFilePrefix), CString(GetCurrentPortName()));
    if (IsMonitorMainWindow(monitor)) BringWindowForward(monitor);
  }
  // Model name and picture are recomputed on every refresh, replacing what TakeModelFromDriver
  // set.
  const ModelDisplay model = ModelDisplayFor(TYVDataSnapshot().ModelIndex, ModelVariant, BrandCode);
  ModelDisplayName = model.name;
  ModelPictureId = model.pictureId;
  // With no matching row the previous text, icon and picture area stay.
  if (const StatusRow* row = MatchStatusRow(state, status[kSubStateByte], status[kThirdStateByte])) {
    m_nStatusTextId = row->textId;
    m_nStatusIconId = row->iconId;
    m_statusArea = row->area;
    m_statusPicture = row->picture;
  }
  CWnd* portal = GetDlgItem(IDC_PORTAL);
  // The portal button is shown and enabled only for brand code 0.
  portal->ShowWindow(BrandCode == 0 ? SW_SHOW : SW_HIDE);
  portal->EnableWindow(BrandCode == 0);
  UpdateStatusText();
  UpdateTrayIcon();
  GetDlgItem(IDC_DEVICE_PICTURE)->Invalidate();
  UpdateTitle();
  Invalidate();
  return 1;
}

void CTYVGDIPCLDlg::UpdateStatusText() {
  const auto status = statusBlock();
  const int warning = WarningKind(status);
  // Returns early when the text id is 0 or unchanged and the warning kind is the same: id 5 with
  // warning 0 twice rebuilds nothing the second time.
  if ((m_nStatusTextId == 0 || m_nStatusTextId == m_shownStatusTextId) && warning == m_nWarningShown) return;
  m_shownStatusTextId = m_nStatusTextId;
  CString text = StatusBoxText(LoadText(m_nStatusTextId));
  // When the state shows no warnings, 0 is stored, so a non-zero warning kind keeps the check
  // above from returning early on later calls.
  m_nWarningShown = static_cast<WORD>(ShowsWarnings(status[kStateByte]) ? warning : 0);
  if (m_nWarningShown != 0) {
    // The line break is added only when there is text before the warning.
    if (!text.IsEmpty()) text += L"\r\n";
    text += LoadText(WarningTextId(m_nWarningShown));
  }
  m_statusText.SetWindowText(text);
}

void CTYVGDIPCLDlg::UpdateTrayIcon() {
  // An icon id of 0 leaves the window icon, tray icon and tooltip as they are.
  if (m_nStatusIconId == 0) return;
  if (HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(m_nStatusIconId))) SetIcon(icon, FALSE);
  m_trayIcon.SetTooltipText(TrayTooltipText(LoadText(m_nStatusTextId)));
  m_trayIcon.SetIcon(static_cast<UINT>(m_nStatusIconId));
}

void CTYVGDIPCLDlg::UpdateTitle() {
  SetWindowText(MainWindowTitle(statusBlock()[kStateByte], ModelDisplayName, PrinterDisplayName));
}

void CTYVGDIPCLDlg::BuildTabs() {
  // All three tabs are rebuilt on every panel update, undoing the single-tab layout.
  m_tabSheet.SendMessage(TCM_DELETEALLITEMS);
  InsertTab(m_tabSheet.m_hWnd, 0, LoadText(IDS_STATUS_TAB));
  InsertTab(m_tabSheet.m_hWnd, 1, LoadText(IDS_JOB_LOG_TAB));
  InsertTab(m_tabSheet.m_hWnd, 2, LoadText(IDS_USER_TOOLS_TAB));
}

void CTYVGDIPCLDlg::UpdatePanels() {
  const auto status = statusBlock();
  // While the device is not answering only User Tools is offered, with reports, configuration and
  // scan disabled.
  if (status[kStateByte] == kNotAnswering) {
    m_tabSheet.SendMessage(TCM_DELETEALLITEMS);
    InsertTab(m_tabSheet.m_hWnd, 0, LoadText(IDS_USER_TOOLS_TAB));
    ShowPage(kUserToolsTab);
    EnableUserTools(false, true);
    CurrentTab = 0;
    return;
  }
  // The status page is told about supplies and trays only when those bytes differ from the last
  // values sent.
  const std::array<int, 3> supplies{status[52], status[53], status[54]};
  if (supplies != m_lastSupplies) {
    ::PostMessageW(StatusPanelWindow, WM_STATUS_SUPPLIES, 0, 0);
    m_lastSupplies = supplies;
  }
  const auto digest = TrayDigest(status);
  if (digest != m_lastTrayDigest) {
    ::PostMessageW(StatusPanelWindow, WM_STATUS_TRAYS, 0, 0);
    m_lastTrayDigest = digest;
  }
  BuildTabs();
  // CurrentTab 0 from the single-tab layout maps to the Status page once all tabs are back.
  const int tab = CurrentTab == kJobLogTab || CurrentTab == kUserToolsTab ? CurrentTab : kStatusTab;
  ShowPage(tab);
  m_tabSheet.SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(tab));
  // The status page is asked to refresh only when it is the page shown.
  if (tab == kStatusTab) ::PostMessageW(StatusPanelWindow, WM_STATUS_REFRESH, 0, 0);
  // Reports and configuration are disabled while the state byte is 13; scan is left to
  // UpdateScanButton.
  EnableUserTools(status[kStateByte] != 13, false);
  m_userTools.UpdateScanButton();
}

LRESULT CTYVGDIPCLDlg::OnDrawItem(WPARAM wParam, LPARAM lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Only the device picture is drawn here; other owner-drawn items get the default handling.
  if (wParam != IDC_DEVICE_PICTURE || !item) return Default();
  // A batch limit of 1 sends each GDI call at once instead of queuing them.
  GdiSetBatchLimit(1);
  const DevicePicture picture{ModelPictureId, IsMultifunctionModel(TYVDataSnapshot().ModelIndex), m_statusArea,
                              m_statusPicture};
  const auto status = statusBlock();
  m_devicePicture.Draw(item->hDC, item->rcItem, DevicePictureLayers(picture, status, m_tray2Seen));
  return TRUE;
}

// ---- Other messages -------------------------------------------------------------------

LRESULT CTYVGDIPCLDlg::OnPowerBroadcast(WPARAM, LPARAM) { return TRUE; }

LRESULT CTYVGDIPCLDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  return m_trayIcon.OnTrayNotification(wParam, lParam);
}

// Tray icons vanish when the taskbar is recreated, so the icon is added again and given the
// current status icon and tooltip.
LRESULT CTYVGDIPCLDlg::OnTaskbarCreated(WPARAM, LPARAM) {
  m_trayIcon.Create(this, kTrayIconId, ::LoadIconW(nullptr, MAKEINTRESOURCEW(kTrayIconId)), L"", WM_TRAYNOTIFY);
  UpdateTrayIcon();
  return 1;
}

void CTYVGDIPCLDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The low four bits of a system command are masked off before comparing.
  if ((id & 0xFFF0) == kAboutCommand) {
    CAboutDlg().DoModal();
  } else {
    CDialog::OnSysCommand(id, lParam);
  }
}

void CTYVGDIPCLDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT client{};
  GetClientRect(&client);
  constexpr int kIconSize = 32;
  ::DrawIcon(dc, (client.right - kIconSize + 1) / 2, (client.bottom - kIconSize + 1) / 2, m_hIcon);
  ::EndPaint(m_hWnd, &paint);
}

HCURSOR CTYVGDIPCLDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CTYVGDIPCLDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // Minimising hides the window, leaving only the tray icon; restoring rebuilds the title.
  if (type == SIZE_RESTORED) {
    UpdateTitle();
  } else if (type == SIZE_MINIMIZED) {
    ShowWindow(SW_HIDE);
  }
}

void CTYVGDIPCLDlg::OnTabChanged(NMHDR*, LRESULT* result) {
  const int tab = static_cast<int>(m_tabSheet.SendMessage(TCM_GETCURSEL));
  // With one tab, its index 0 is User Tools, so CurrentTab becomes 0 and that page is shown.
  const bool allTabs = m_tabSheet.SendMessage(TCM_GETITEMCOUNT) == 3;
  CurrentTab = allTabs ? tab : 0;
  ShowPage(allTabs ? tab : kUserToolsTab);
  // Choosing Job Log asks the device for the job list.
  if (allTabs && tab == kJobLogTab) {
    JobLogRequested = 1;
    AskForData(m_hWnd, kJobListRequest);
  }
  *result = 0;
}

void CTYVGDIPCLDlg::OnRefreshChanged() {
  const int index = static_cast<int>(SendDlgItemMessage(IDC_REFRESH_LIST, CB_GETCURSEL));
  KillTimer(IDT_HOUSEKEEP);
  KillTimer(IDT_STATUS);
  // List index i gives (i + 1) seconds for both timers: index 2 gives 3000 ms.
  ArmTimers(static_cast<UINT>(index + 1) * 1000);
}

BOOL CTYVGDIPCLDlg::PreTranslate(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetFocus() == m_tabSheet.m_hWnd) {
    HWND target = nullptr;
    // The status tree is chosen only with all three tabs; in the single-tab layout CurrentTab is 0
    // and the User Tools branch below is taken.
    if (CurrentTab == kStatusTab && m_tabSheet.SendMessage(TCM_GETITEMCOUNT) == 3) {
      target = ::GetDlgItem(m_statusTab.m_hWnd, IDC_STATUS_TREE);
    } else if (CurrentTab == kJobLogTab) {
      target = ::GetDlgItem(m_jobLog.m_hWnd, IDC_JOB_LIST);
    } else {
      // The report list is preferred, then the configuration button, whichever is enabled first.
      for (int id : {IDC_REPORT_LIST, IDC_PRINTER_CONFIGURATION}) {
        HWND candidate = ::GetDlgItem(m_userTools.m_hWnd, id);
        if (::IsWindowEnabled(candidate)) {
          target = candidate;
          break;
        }
      }
    }
    if (target) {
      ::SetFocus(target);
      return FALSE;
    }
  }
  return CGuarded::PreTranslate(msg);
}

// ---- Buttons -----------------------------------------------------------------------------

void CTYVGDIPCLDlg::OnAbout() {
  // The flag stops a second About box, and the main window is disabled while it is open.
  if (m_aboutBoxOpen) return;
  m_aboutBoxOpen = 1;
  EnableWindow(FALSE);
  CAboutDlg().DoModal();
  EnableWindow(TRUE);
  m_aboutBoxOpen = 0;
}

void CTYVGDIPCLDlg::OnPortal() {
  const CString address = ReadPortalAddress(SettingsFileOf(ProgramPathStem));
  // The settings file is the user's: only a web address is opened.
  if (IsWebAddress(address)) ::ShellExecuteW(m_hWnd, nullptr, address, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void CTYVGDIPCLDlg::OnMinimize() {
  // Acts on the monitor window recorded for the current port, not on this window, and does nothing
  // unless it is a monitor main window.
  const HWND monitor = ReadInstanceWindow(GetTmpIniPath(DriverFilePrefix), CString(GetCurrentPortName()));
  if (!IsMonitorMainWindow(monitor)) return;
  ::ShowWindow(monitor, SW_MINIMIZE);
  ::SetForegroundWindow(monitor);
  ::SetFocus(monitor);
}

void CTYVGDIPCLDlg::OnClose() {
  // Monitoring stops before the dialog ends, so the readers and tray icon are gone before the
  // modal run returns.
  StopMonitoring();
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CTYVGDIPCLDlg::OnConnectPrinter() { SavePrinterChoice(); }

// ---- Shutdown ------------------------------------------------------------------------------

void CTYVGDIPCLDlg::StopMonitoring() {
  // The shared page handles are cleared so later posts and closes no longer target these windows.
  SheetWindowHandle = nullptr;
  StatusPanelWindow = nullptr;
  JobLogWindow = nullptr;
  for (auto* page : {&PaperInputWindow, &MaintenanceWindow, &SystemPageWindow, &Network1Window, &Network2Window,
                     &Network3Window, &PrinterPageWindow, &SPMode1Window, &SPMode2Window, &SPMode3Window, &IPv6Window,
                     &WirelessWindow, &SPMode4Window, &RemotePageWindow}) {
    *page = nullptr;
  }
  m_portMutex.Release();
  // Each reader is told to stop and waited for without a time limit before its handle is closed;
  // the null check makes repeat calls do nothing for the threads.
  if (m_usbReader) {
    UsbReaderStop = 1;
    WaitForSingleObject(m_usbReader, INFINITE);
    CloseHandle(m_usbReader);
    m_usbReader = nullptr;
  }
  if (m_networkReader) {
    NetworkReaderStop = 1;
    WaitForSingleObject(m_networkReader, INFINITE);
    CloseHandle(m_networkReader);
    m_networkReader = nullptr;
  }
  m_trayIcon.Remove();
}

void CTYVGDIPCLDlg::OnDestroy() {
  // OnClose, OnDestroy and DestroyWindow all call StopMonitoring; the nulled thread handles keep
  // the later calls from waiting again.
  StopMonitoring();
  CDialog::OnDestroy();
}

BOOL CTYVGDIPCLDlg::DestroyWindow() {
  StopMonitoring();
  return CDialog::DestroyWindow();
}
