/*
 * The User Tools page reads the PDLMenu byte of the status block to decide which reports its list
 * offers. It rebuilds the list whenever that byte changes, checking on every translated message
 * and on list focus, each against its own remembered value. The buttons send a report command,
 * flag and request configuration data from the main window, run the IP address dialog, or find the
 * scanner's device string and call an entry point in a library loaded from the program's folder.
 */
#include "UserTools.h"
#include "resource.h"

#include "IPAddressSet.h"
#include "Joblog.h"
#include "MainTimers.h"
#include "MonitorGlobals.h"
#include "ResourceText.h"
#include "StatusDisplay.h"
#include "UserToolsCommands.h"

#include <Data/LinkState.h>

#include <win/commctrl.h>
#include <win/files.h>
#include <win/loader.h>

namespace {

constexpr int kConfigurationRequest = 40;
using ShowScanDialog = int (*)(const wchar_t* caption, const wchar_t* port);

void showInformation(HWND owner, const wchar_t* text) { ::MessageBoxW(owner, text, LoadText(IDS_INFORMATION), MB_OK); }

// Mirvo beside the program.
CString scanDialogLibraryPath() {
  wchar_t module[MAX_PATH] = {}, drive[MAX_PATH] = {}, folder[MAX_PATH] = {};
  // Without the program's own name (cut short, or a folder without a Windows
  // name) the bare name, which the loader looks for in the program's folder.
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // A result of 0 is a failure, and a result of MAX_PATH means the name was cut short, since
  // GetModuleFileNameW then fills the whole buffer.
  if (length == 0 || length >= MAX_PATH) return L"Mirvo.dll";
  _wsplitpath(module, drive, folder, nullptr, nullptr);
  return CString(drive) + folder + L"Mirvo.dll";
}

}  // namespace

BEGIN_MESSAGE_MAP(CUserTools, CDialog)
ON_BN_CLICKED(IDC_PRINTER_CONFIGURATION, OnPrinterConfiguration)
ON_BN_CLICKED(IDC_PRINT_REPORT, OnPrint)
ON_BN_CLICKED(IDC_IP_ADDRESS_SETTING, OnIPAddress)
ON_BN_CLICKED(IDC_SCAN, OnScan)
ON_CONTROL(CBN_SETFOCUS, IDC_REPORT_LIST, OnReportListFocus)
END_MESSAGE_MAP()

int CurrentPdlMenu() {
  BYTE status[kDeviceBlockSize] = {};
  CopyBlockSlot(kStatusBlock, status);
  return status[kStatusPdlMenuByte];
}

BOOL CUserTools::OnInitDialog() {
  CDialog::OnInitDialog();
  // Both remembered menus start at 0xFF, so this first call fills the list unless the device byte
  // is also 255.
  FollowPrinterLanguages(m_nMenuForMessages);
  GetDlgItem(IDC_IP_ADDRESS_SETTING)->ShowWindow(SW_SHOW);
  UpdateScanButton();
  return TRUE;
}

void CUserTools::UpdateScanButton() {
  // The button is shown only when ScanSwitch is 1 and the snapshot's model is not printer-only. It
  // is hidden and disabled together.
  const bool shown = ScanSwitch == 1 && !IsPrinterOnlyModel(TYVDataSnapshot().ModelIndex);
  CWnd* scan = GetDlgItem(IDC_SCAN);
  scan->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  scan->EnableWindow(shown);
}

void CUserTools::FollowPrinterLanguages(BYTE& shown) {
  const int menu = CurrentPdlMenu();
  // An unchanged menu returns before the combo box is touched, so the user's selection survives
  // the check that runs on every message.
  if (menu == shown) return;
  shown = static_cast<BYTE>(menu);
  HWND list = ::GetDlgItem(m_hWnd, IDC_REPORT_LIST);
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // Menu 0 gives two entries, menu 2 gives four, and any other value gives three.
  for (UINT id : ReportEntryIds(menu)) {
    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).GetString()));
  }
  ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

BOOL CUserTools::PreTranslate(MSG* msg) {
  // This runs for each message the page translates, so a change of printer languages shows up
  // without waiting for the list to take focus.
  FollowPrinterLanguages(m_nMenuForMessages);
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
    HWND ipButton = ::GetDlgItem(m_hWnd, IDC_IP_ADDRESS_SETTING);
    // Tab from the IP button, or any Tab while that button is hidden, moves focus to the About
    // button and returns FALSE without the base handling.
    if (!::IsWindowVisible(ipButton) || ::GetFocus() == ipButton) {
      FocusAboutButton();
      return FALSE;
    }
  }
  // Escape also skips the base handling.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return FALSE;
  return CGuarded::PreTranslate(msg);
}

void CUserTools::OnReportListFocus() { FollowPrinterLanguages(m_nMenuForFocus); }

void CUserTools::OnPrint() {
  CString entry;
  const int selected = static_cast<int>(SendDlgItemMessage(IDC_REPORT_LIST, CB_GETCURSEL));
  // CB_ERR (-1), meaning nothing is selected, ends printing here.
  if (selected < 0) return;
  wchar_t text[256] = {};
  SendDlgItemMessage(IDC_REPORT_LIST, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  SetCommandText command;
  // The menu is read again at click time; an entry that is not in that menu's list builds nothing,
  // and nothing is sent.
  if (BuildReportCommand(text, CurrentPdlMenu(), command)) SendSetCommand(command);
}

void CUserTools::OnPrinterConfiguration() {
  // ConfigRequested is raised and the button disabled before the request goes to the main window.
  ConfigRequested = 1;
  GetDlgItem(IDC_PRINTER_CONFIGURATION)->EnableWindow(FALSE);
  AskForData(MainWindowHandle, kConfigurationRequest);
}

void CUserTools::OnIPAddress() {
  CIPAddressSet dialog(nullptr);
  dialog.DoModal();
  // DataPending is cleared after the modal dialog returns, however it was closed.
  DataPending = 0;
}

void CUserTools::OnScan() {
  CString device;
  // In network mode the device address is the device string. Over USB, a failed enumeration and an
  // empty match each get their own message.
  if (NetworkMode) {
    device = CString(GetDeviceAddress());
  } else if (!FindScannerInterface(CString(GetCurrentPortName()), device)) {
    showInformation(m_hWnd, L"Scan can not work,please check usb port.");
    return;
  } else if (device.IsEmpty()) {
    showInformation(m_hWnd, L"The scanner is not working. Please check the USB TWAIN driver is installed.");
    return;
  }
  // The library stays loaded for the rest of the run.
  HMODULE library = LoadLibraryExW(scanDialogLibraryPath(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // A missing library or a missing entry point ends the scan without a message.
  if (!library) return;
  const auto show = reinterpret_cast<ShowScanDialog>(GetProcAddress(library, "ShowScanDialogW"));
  if (show) show(ModelDisplayName, device);
}
