/*
 * Shows the printer selection and decides, at start-up, which printer is monitored. OnInitDialog
 * fills the list with the supported USB queues and adds the connect item last. Picking that item
 * enables the address field; OK or the registered network search then goes through ChooseAddress,
 * which sets the address, network mode and the stored choice before it ends the dialog. A queue
 * picked from the list is recorded only after DoModal returns, by storeQueueChoice reading
 * m_szEntry. GetSavedPrinter prefers the stored choice and runs the dialog only without one.
 */
#include "PrinterSelect.h"

#include "MonitorGlobals.h"
#include "PrinterQueues.h"
#include "PrinterResolution.h"
#include "ResourceText.h"
#include "SaveFailure.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "resource.h"

#include <Data/LinkState.h>

#include <Src/LinkTrace.h>
#include <platform/ext.h>
#include <win/commctrl.h>

#include <cwchar>
#include <iterator>

namespace {

constexpr int kAddressMode = 11;
// Enforced twice: by the DDV check and by the Left in OnOK.
constexpr int kAddressChars = 39;

// Stays null until registered; the search button then does nothing.
NetworkPrinterSearch networkSearch = nullptr;

// A queue choice the dialog left in its entry: port "@" printer.
void storeQueueChoice(const CPrinterSelect& dialog) {
  PrinterChoice choice;
  // Skipped after an address choice, which ChooseAddress has already recorded, and for an entry
  // without '@'.
  if (dialog.m_bByAddress || !SplitPrinterEntry(dialog.m_szEntry, choice)) return;
  CurrentPrinterName = choice.printerName;
  SetCurrentPortName(choice.portName.GetString());
  if (dialog.m_bStoreChoice) StoreUserPrinterChoice(nullptr, choice);  // the dialog has ended: a box of its own
}

}  // namespace

void SetNetworkPrinterSearch(NetworkPrinterSearch search) { networkSearch = search; }

BEGIN_MESSAGE_MAP(CPrinterSelect, CDialog)
ON_BN_CLICKED(IDC_SEARCH_NETWORK_PRINTER, OnSearchNetworkPrinter)
ON_CBN_SELCHANGE(IDC_DRIVER_LIST, OnSelChangePrinter)
END_MESSAGE_MAP()

CPrinterSelect::~CPrinterSelect() { PrinterSelectWindow = nullptr; }

void CPrinterSelect::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ADDRESS, m_edAddress);
  DDX_Text(dx, IDC_ADDRESS, m_strIPAddress);
  DDV_MaxChars(dx, m_strIPAddress, kAddressChars);
}

void CPrinterSelect::EnableAddressField(bool enable) {
  GetDlgItem(IDC_ADDRESS_LABEL)->EnableWindow(enable);
  GetDlgItem(IDC_ADDRESS)->EnableWindow(enable);
}

BOOL CPrinterSelect::OnInitDialog() {
  m_bByAddress = 0;
  CDialog::OnInitDialog();
  // Lets other code find the open dialog; the destructor clears it.
  PrinterSelectWindow = m_hWnd;
  SetWindowText(LoadText(IDS_DRIVER_SELECTION_TITLE));
  SetDlgItemText(IDC_DRIVER_PROMPT, LoadText(IDS_SELECT_DRIVER));
  SetDlgItemText(IDC_SEARCH_NETWORK_PRINTER, LoadText(IDS_SEARCH_NETWORK_PRINTER));
  SetDlgItemText(IDOK, LoadText(IDS_OK));
  SetDlgItemText(IDCANCEL, LoadText(IDS_CANCEL));
  EnableAddressField(false);
  m_edAddress.m_nMode = kAddressMode;
  const auto entries = SupportedUsbQueueEntries();
  // This leaves the list without even the connect item. OnOK treats a count of 0 as an address
  // choice.
  if (!entries) {
    TraceLine(L"Listing the printers failed.\r\n");
    return FALSE;
  }
  for (const CString& entry : *entries) {
    SendDlgItemMessage(IDC_DRIVER_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.GetString()));
  }
  // The connect item is always at index count-1, which OnSelChangePrinter and OnOK rely on.
  SendDlgItemMessage(IDC_DRIVER_LIST, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(LoadText(IDS_CONNECT_PRINTER).GetString()));
  SendDlgItemMessage(IDC_DRIVER_LIST, CB_SETCURSEL, 0);
  // A count of 1 means no supported queue, so the address is the only way and its field is enabled
  // at once.
  if (SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETCOUNT) == 1) EnableAddressField(true);
  return TRUE;
}

void CPrinterSelect::OnSelChangePrinter() {
  const LRESULT count = SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETCOUNT);
  EnableAddressField(SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETCURSEL) == count - 1);
}

void CPrinterSelect::ChooseAddress(const CString& address) {
  SetDeviceAddress(address.GetString());
  PrinterDisplayName = address;
  // The marker tells GetSavedPrinter and storeQueueChoice that the device is given by address.
  CurrentPrinterName = NetworkPrinterMarker;
  SetCurrentPortName(address.GetString());
  m_bByAddress = 1;
  // The dialog is still up here, so its window owns any failure box.
  if (m_bStoreChoice) StoreUserPrinterChoice(m_hWnd, {address, NetworkPrinterMarker});
  NetworkMode = 1;
  EndDialog(IDOK);
}

void CPrinterSelect::OnOK() {
  const LRESULT count = SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETCOUNT);
  const LRESULT selected = SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETCURSEL);
  // A count of 0 occurs only after listing failed.
  if (selected == count - 1 || count == 0) {
    CString typed;
    GetDlgItemText(IDC_ADDRESS, typed);
    // An empty field falls back on DefaultDeviceAddress; otherwise the first 39 characters are
    // used.
    ChooseAddress(typed.IsEmpty() ? CString(DefaultDeviceAddress) : typed.Left(kAddressChars));
    return;
  }
  wchar_t entry[256] = {};
  // Text of 256 characters or more is not fetched, so the entry stays empty and the split below
  // fails.
  if (SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected)) < 256) {
    SendDlgItemMessage(IDC_DRIVER_LIST, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(entry));
  }
  // The last character of m_szEntry is never written, so it keeps the terminator set at
  // construction.
  std::wcsncpy(m_szEntry, entry, std::size(m_szEntry) - 1);
  PrinterChoice choice;
  if (SplitPrinterEntry(m_szEntry, choice) && !choice.portName.IsEmpty()) CurrentPrinterName = choice.printerName;
  CString address(GetDeviceAddress());
  // The address starts as the current one, so a monitor port whose values cannot be read keeps it.
  // A result of 0 (not a network port) clears the address below.
  const int network = ResolvePortAddress(choice.portName, address);
  SetDeviceAddress(network == 1 ? address.GetString() : L"");
  NetworkMode = network;
  EndDialog(IDOK);
}

void CPrinterSelect::OnSearchNetworkPrinter() {
  CString address;
  if (networkSearch && networkSearch(address)) ChooseAddress(address);
}

CString GetSavedPrinter() {
  const auto stored = ReadSavedPrinter();
  if (!stored) {
    // At start-up there is no parent window.
    CPrinterSelect selection(nullptr);
    // A choice there but not readable now is not chosen over.
    if (const DWORD error = GetLastError(); platform::ext::isReadFailure(error)) {
      ReportFailedRead(nullptr, L"the printer choice", error);
      // The choice then serves this run only, and the stored one is not written over.
      selection.m_bStoreChoice = false;
    }
    const INT_PTR result = selection.DoModal();
    if (result == IDOK) storeQueueChoice(selection);
    // Execution mode 1 ends here even after OK, once the queue choice is stored.
    if (result == IDCANCEL || m_bExecMode == 1) return SelectionCancelledMarker;
  } else {
    SetCurrentPortName(stored->portName.GetString());
    CurrentPrinterName = stored->printerName;
  }
  // An empty name, such as from an unreadable stored PrinterName, counts as a device given by
  // address: the port name becomes the device address.
  if (CurrentPrinterName == NetworkPrinterMarker || CurrentPrinterName.IsEmpty()) {
    SetDeviceAddress(GetCurrentPortName());
    NetworkMode = 1;
    CurrentPrinterName = NetworkPrinterMarker;
  }
  return CurrentPrinterName;
}

void SavePrinterChoice() {
  CPrinterSelect selection(nullptr);
  // The choice is stored, because m_bStoreChoice keeps its default of true.
  if (selection.DoModal() == IDOK) storeQueueChoice(selection);
}
