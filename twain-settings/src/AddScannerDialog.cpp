/*
 * CSearchDialog creates a modeless notice that lasts until the object is destroyed. CAddScannerIP
 * reads an address, tries IPv4 before IPv6 and probes the scanner. It then either closes with IDOK
 * and m_device filled, or stays open showing a red message chosen by m_error.
 */
#include "AddScannerDialog.h"

#include "Texts.h"

#include "../res/resource.h"

namespace {

using quorra::LoadText;

// Character cap for the address field, set in OnInitDialog; the 256-character read buffer in
// OnClickedOk stays above it.
constexpr int kMaxAddressLength = 43;
// These are the Windows values of AF_INET and AF_INET6, stored in m_family.
constexpr int kFamilyIPv4 = 2;
constexpr int kFamilyIPv6 = 23;

}  // namespace

// UpdateWindow paints the notice at once, so it appears even if the caller does long work before
// the message loop runs again.
bool CSearchDialog::Show(CWnd* parent, UINT text) {
  if (!Create(IDD_SEARCH_NOTICE, parent)) return false;
  SetDlgItemText(IDC_SEARCH_TEXT, LoadText(text));
  CenterWindow(parent);
  ShowWindow(SW_SHOW);
  UpdateWindow();
  return true;
}

CSearchDialog::~CSearchDialog() {
  if (m_hWnd) DestroyWindow();
}

CAddScannerIP::CAddScannerIP(CWnd* parent) : CGuardedWnd(IDD_ADD_SCANNER_IP, parent) {}

BEGIN_MESSAGE_MAP(CAddScannerIP, CDialog)
ON_BN_CLICKED(IDC_ADDRESS_OK, OnClickedOk)
ON_BN_CLICKED(IDC_ADDRESS_CANCEL, OnClickedCancel)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CAddScannerIP::OnInitDialog() {
  // Returns FALSE because focus is already on the address field; TRUE would let the dialog manager
  // pick the first control.
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_ADD_CAPTION));
  SetDlgItemText(IDC_ADDRESS_LABEL, LoadText(IDS_ADD_LABEL));
  SetDlgItemText(IDC_ADDRESS_OK, LoadText(IDS_ADD_OK));
  SetDlgItemText(IDC_ADDRESS_CANCEL, LoadText(IDS_ADD_CANCEL));
  SetDlgItemText(IDC_ADDRESS_RESULT, L"");
  GetDlgItem(IDC_ADDRESS_EDIT)->SendMessage(EM_LIMITTEXT, kMaxAddressLength);
  GotoDlgCtrl(GetDlgItem(IDC_ADDRESS_EDIT));
  return FALSE;
}

// Callers set m_error first, because Invalidate repaints the label and OnCtlColor picks its colour
// from m_error.
void CAddScannerIP::ShowResult(UINT text) {
  SetDlgItemText(IDC_ADDRESS_RESULT, text ? LoadText(text) : CString());
  GetDlgItem(IDC_ADDRESS_RESULT)->Invalidate();
}

void CAddScannerIP::OnClickedOk() {
  wchar_t typed[256] = {};
  GetDlgItemText(IDC_ADDRESS_EDIT, typed, 256);
  std::wstring address = typed;
  const bool v4 = ParseIPv4Address(address);
  if (!v4 && !IsIPv6Address(address)) {
    m_error = kInvalidAddress;
    return ShowResult(IDS_ADD_INVALID);
  }
  m_family = v4 ? kFamilyIPv4 : kFamilyIPv6;
  // The buttons are disabled across the check and re-enabled whether or not the scanner answered.
  for (int id : {IDC_ADDRESS_OK, IDC_ADDRESS_CANCEL}) GetDlgItem(id)->EnableWindow(FALSE);
  uint8_t reply[kStatusReplySize] = {};
  const int answered = v4 ? CheckScannerIP(search_, address, reply) : CheckScannerIP_v6(address, search_, reply);
  for (int id : {IDC_ADDRESS_OK, IDC_ADDRESS_CANCEL}) GetDlgItem(id)->EnableWindow(TRUE);
  // Zero means no reply; the dialog stays open so another address can be tried.
  if (!answered) {
    m_error = kNoAnswer;
    return ShowResult(IDS_ADD_NO_ANSWER);
  }
  m_error = kNoError;
  m_device = DeviceFromReply(kDeviceChecked, address, reply);
  EndDialog(IDOK);
}

HBRUSH CAddScannerIP::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
  // Red for kInvalidAddress through kNoAnswer (2 to 4), black for kNoError.
  if (control && control->GetDlgCtrlID() == IDC_ADDRESS_RESULT)
    dc->SetTextColor(m_error >= kInvalidAddress && m_error <= kNoAnswer ? RGB(255, 0, 0) : RGB(0, 0, 0));
  return brush;
}
