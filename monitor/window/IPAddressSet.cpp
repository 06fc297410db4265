/*
 * A dialog that gives a device a new IP address by its MAC address. OK stays disabled until the
 * MAC and IP fields pass SetIpEntriesComplete. OnOK then refuses reserved addresses, gateways
 * outside the subnet and MAC text that names no address. Otherwise it starts m_worker with the
 * four values as text, under a time limit. The worker's answer arrives as WM_SETIP_RESULT. While
 * DataPending is nonzero, the dialog holds the mouse with the wait cursor and drops key presses;
 * each ending path clears it.
 */
#include "IPAddressSet.h"

#include "IPAddressRules.h"
#include "ResourceText.h"
#include "resource.h"

#include <Data/LinkState.h>

#include <win/text.h>

namespace {

CString textOf(HWND dialog, int field) {
  // 64 characters cover a 17-character MAC text and any dotted address; longer text is cut.
  wchar_t text[64] = {};
  ::GetDlgItemTextW(dialog, field, text, 64);
  return text;
}

void showCursor(LPCWSTR cursor) { ::SetCursor(::LoadCursorW(nullptr, cursor)); }

}  // namespace

BEGIN_MESSAGE_MAP(CIPAddressSet, CDialog)
ON_WM_SHOWWINDOW()
ON_EN_CHANGE(IDC_MAC_ADDRESS, OnEntriesChanged)
ON_EN_CHANGE(IDC_IP_ADDRESS, OnEntriesChanged)
ON_WM_TIMER()
ON_MESSAGE(WM_SETIP_RESULT, OnSetIpResult)
ON_WM_ACTIVATE()
ON_WM_MOUSEMOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CIPAddressSet::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MAC_ADDRESS, m_editMac);
  DDX_Control(dx, IDC_IP_ADDRESS, m_ipAddress);
  DDX_Control(dx, IDC_SUBNET_MASK, m_ipMask);
  DDX_Control(dx, IDC_GATEWAY, m_ipGateway);
  DDX_Text(dx, IDC_MAC_ADDRESS, m_strMac);
}

BOOL CIPAddressSet::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_IP_ADDRESS_SETTING));
  const struct {
    int item;
    UINT text;
  } labels[] = {{IDC_MAC_ADDRESS_LABEL, IDS_MAC_ADDRESS_LABEL},
                {IDC_IP_ADDRESS_LABEL, IDS_IP_ADDRESS_LABEL},
                {IDC_SUBNET_MASK_LABEL, IDS_SUBNET_MASK_LABEL},
                {IDC_GATEWAY_LABEL, IDS_GATEWAY_LABEL},
                {IDC_REQUIRED_NOTE, IDS_REQUIRED_NOTE}};
  for (const auto& label : labels) SetDlgItemText(label.item, LoadText(label.text));
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  m_editMac.LimitText(kMacTextChars);
  return TRUE;
}

void CIPAddressSet::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_MAC_ADDRESS));
}

void CIPAddressSet::OnEntriesChanged() {
  GetDlgItem(IDOK)->EnableWindow(SetIpEntriesComplete(textOf(m_hWnd, IDC_MAC_ADDRESS), textOf(m_hWnd, IDC_IP_ADDRESS)));
}

void CIPAddressSet::ShowBusy() {
  showCursor(IDC_WAIT);
  // Capturing the mouse sends its moves to the dialog, where OnMouseMove keeps the wait cursor.
  SetCapture();
}

void CIPAddressSet::Refuse() {
  showCursor(IDC_ARROW);
  ReleaseCapture();
  // Clearing DataPending lets OnActivate and OnMouseMove go back to the arrow.
  DataPending = 0;
  ::MessageBoxW(m_hWnd, LoadText(IDS_SET_IP_FAILED), LoadText(IDS_INFORMATION), MB_OK | MB_ICONERROR);
}

void CIPAddressSet::RefuseMacText() {
  showCursor(IDC_ARROW);
  ReleaseCapture();
  DataPending = 0;
  // The field shows what leaving it would show, so that its own check, as
  // the message takes the focus, has nothing more to say.
  m_editMac.ShowAsPairs();
  ::MessageBoxW(m_hWnd, LoadText(IDS_INVALID_FORMAT), LoadText(IDS_INFORMATION), MB_OK);
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_MAC_ADDRESS));
}

void CIPAddressSet::OnOK() {
  // Every early return below goes through Refuse or RefuseMacText, and both undo this.
  ShowBusy();
  const CString address = textOf(m_hWnd, IDC_IP_ADDRESS);
  if (IsReservedDeviceAddress(address)) return Refuse();
  SetIpEntries entries{};
  m_ipAddress.GetAddress(entries.address);
  m_ipMask.GetAddress(entries.mask);
  m_ipGateway.GetAddress(entries.gateway);
  const bool inSubnet = CompleteSetIpEntries(entries);
  // The filled-in defaults are shown even when the gateway is then refused.
  m_ipMask.SetAddress(entries.mask);
  m_ipGateway.SetAddress(entries.gateway);
  if (!inSubnet) return Refuse();
  // Only a whole MAC address as the user gave it goes out: a short text
  // (padded on screen when the focus left), a pasted text that is none, or
  // all zeros is refused before anything is sent.
  const CString mac = MacAddressOf(m_editMac.TypedText());
  if (mac.IsEmpty()) return RefuseMacText();
  // The time limit starts before the worker, so OnTimer can call TimeUp on a worker that does not
  // answer.
  SetTimer(IDT_SETIP_TIMEOUT, kSetIpTimeLimitMs, nullptr);
  // Address, MAC, mask and gateway go out as ANSI strings; the MAC is the dashed form that
  // MacAddressOf returned.
  m_worker.Start(m_hWnd,
                 {std::string(CW2A(DottedAddress(entries.address))), std::string(CW2A(mac)),
                  std::string(CW2A(DottedAddress(entries.mask))), std::string(CW2A(DottedAddress(entries.gateway)))});
}

void CIPAddressSet::OnTimer(UINT_PTR id) {
  // The timer is killed at once, so it fires at most once per OK.
  KillTimer(id);
  m_worker.TimeUp();
  CDialog::OnTimer(id);
}

LRESULT CIPAddressSet::OnSetIpResult(WPARAM result, LPARAM) {
  showCursor(IDC_ARROW);
  ReleaseCapture();
  DataPending = 0;
  // 1 means success and any other value a failure; a result of 0 also keeps the dialog open for
  // another try.
  if (result == 1) {
    ::MessageBoxW(m_hWnd, LoadText(IDS_SET_IP_DONE), LoadText(IDS_INFORMATION), MB_OK | MB_ICONINFORMATION);
  } else {
    ::MessageBoxW(m_hWnd, LoadText(IDS_SET_IP_FAILED), LoadText(IDS_INFORMATION), MB_OK | MB_ICONERROR);
  }
  if (result != 0) PostMessage(WM_CLOSE);
  return 0;
}

BOOL CIPAddressSet::PreTranslate(MSG* msg) {
  // Alt+F4 comes as WM_SYSKEYDOWN and may close the dialog: the worker ends
  // with it (OnDestroy).
  if (msg->message == WM_KEYDOWN && DataPending) return TRUE;
  return CGuarded::PreTranslate(msg);
}

void CIPAddressSet::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  // The cursor is set again on each activation, as another window may have changed it meanwhile.
  if (DataPending) {
    ShowBusy();
  } else {
    showCursor(IDC_ARROW);
    ReleaseCapture();
  }
}

void CIPAddressSet::OnMouseMove(UINT flags, CPoint point) {
  if (DataPending) {
    ShowBusy();
  } else {
    showCursor(IDC_ARROW);
    ReleaseCapture();
  }
  CDialog::OnMouseMove(flags, point);
}

void CIPAddressSet::OnDestroy() {
  // The worker is stopped while the dialog's window still exists.
  m_worker.Stop();
  CDialog::OnDestroy();
}
