/*
 * A property page that shows the device's remote-service proxy settings and its request and
 * location texts, sends edits back, and gates the three remote actions. Fill copies block 104 and
 * five text fields of a record into the controls, and enables the test call, confirm and register
 * buttons from bytes in blocks 103, 104 and 93. HasChanged compares the controls with a fresh
 * snapshot, and SetOptions writes them into the PJL set options and into block 104 of the record.
 * After a successful Apply on the active page, or after an action, ReadAgain waits a second and
 * then requests the page's data again. The kSettings table drives the five text edits in data
 * exchange, change watching, filling and saving.
 */
#include "Remote.h"

#include <resource.h>

#include <win/commctrl.h>
#include <win/kernel.h>

#include <algorithm>
#include <cwchar>

namespace {

constexpr int kProxyBlock = 104;
// Byte offsets within block 104; the port is a two-byte word starting at kPortByte.
constexpr int kProxyUseByte = 34, kPortByte = 32, kTestCallOfferedByte = 35, kTestCallReadyByte = 36;
constexpr int kDefaultPort = 8080, kHighestPort = 65535;
// Option items for proxy use and port; the five text items, 0x10112 to 0x10116, are in kSettings.
constexpr std::int32_t kProxyUseItem = 0x10110, kPortItem = 0x10111;
constexpr DWORD kBeforeReadingAgainMs = 1000;
constexpr int kRequest = 50;

struct TextSetting {
  int edit;
  RemoteTextField field;
  std::int32_t item;
  int limit;
};
// Index i here is the same index used in m_edits and m_texts, so each row ties an edit, its record
// field, its option item and its character limit together.
constexpr TextSetting kSettings[CRemote::kTexts] = {
    {IDC_REMOTE_PROXY_HOST, kProxyHostField, 0x10112, 127},
    {IDC_REMOTE_PROXY_USER, kProxyUserField, 0x10113, 31},
    {IDC_REMOTE_PROXY_PASSWORD, kProxyPasswordField, 0x10114, 31},
    {IDC_REMOTE_REQUEST_NO, kInstallationIdField, 0x10115, 31},
    {IDC_REMOTE_LOCATION, kReferenceSectionField, 0x10116, 127},
};

constexpr RemoteActionTexts kActionTexts{IDS_REMOTE_TEST_CALL_SUCCEEDED, IDS_REMOTE_TEST_CALL_FAILED,
                                         IDS_REMOTE_CONFIRM_SUCCEEDED,   IDS_REMOTE_CONFIRM_FAILED,
                                         IDS_REMOTE_REGISTER_SUCCEEDED,  IDS_REMOTE_REGISTER_FAILED,
                                         IDS_REMOTE_FAILED_TO_EXECUTE};

// The list entry of the device's proxy use; none for a value it has no entry for.
int DeviceProxyUse(const BYTE* b104) { return b104[kProxyUseByte] <= 1 ? b104[kProxyUseByte] : -1; }

int DevicePort(const BYTE* b104) {
  // A stored 0 is shown as 8080, so a device that never set a port still shows a usable value.
  const int port = static_cast<int>(BlockWord(BlockBytes(b104, kDeviceBlockSize), kPortByte));
  return port == 0 ? kDefaultPort : port;
}

// A number held to the port range as an unsigned one: 0 and 1 give 1, a
// negative number or one above the range gives the top.
int HeldPort(long long typed) {
  const auto port = static_cast<unsigned>(typed);
  return port <= 1 ? 1 : port >= kHighestPort ? kHighestPort : static_cast<int>(port);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRemote, CRemoteServicePage)
ON_BN_CLICKED(IDC_REMOTE_CONFIRM, OnConfirm)
ON_BN_CLICKED(IDC_REMOTE_REGISTER, OnRegister)
ON_BN_CLICKED(IDC_REMOTE_TEST_CALL, OnServiceTestCall)
ON_NOTIFY(UDN_DELTAPOS, IDC_REMOTE_PORT_SPIN, OnPortSpin)
END_MESSAGE_MAP()

// After Apply the sheet stays open, and so does the main window's hold on it.
CRemote::CRemote()
    : CRemoteServicePage(IDD_REMOTE, {16, kRequest, WM_DATA_REMOTE, RemoteGroup, &RemotePageWindow}, RemoteActionCode,
                         RemoteExecuteDialog, kActionTexts) {}

BOOL CRemote::OnInitDialog() {
  CRemoteServicePage::OnInitDialog();
  // Five characters is enough for 65535, the highest port.
  m_port.SetLimitText(5);
  return TRUE;
}

void CRemote::DoDataExchange(CDataExchange* dx) {
  CRemoteServicePage::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_REMOTE_PROXY_USE, m_proxyUse);
  DDX_Control(dx, IDC_REMOTE_PORT, m_port);
  DDX_Text(dx, IDC_REMOTE_PORT, m_portNumber);
  // The port must be 1 to 65535, and each text is held to its table limit of 127 or 31 characters.
  DDV_MinMaxUInt(dx, m_portNumber, 1, kHighestPort);
  for (int i = 0; i < kTexts; ++i) {
    DDX_Control(dx, kSettings[i].edit, m_edits[i]);
    DDX_Text(dx, kSettings[i].edit, m_texts[i]);
    DDV_MaxChars(dx, m_texts[i], kSettings[i].limit);
  }
}

void CRemote::PrepareActivation() {
  CRemoteServicePage::PrepareActivation();
  for (CLimitEdit& edit : m_edits) edit.m_nMode = 4;
  m_port.m_nMode = 2;
}

// Leaving the page forgets an action it started.
BOOL CRemote::OnKillActive() {
  PendingAction() = kNoAction;
  return CRemoteServicePage::OnKillActive();
}

void CRemote::Fill(const tagTYVData& record) {
  const BYTE* b104 = BlockSlot(record, kProxyBlock);
  // m_proxyUse is -1 when byte 34 is above 1.
  m_proxyUse = DeviceProxyUse(b104);
  m_portNumber = static_cast<UINT>(DevicePort(b104));
  FillList(IDC_REMOTE_PROXY_USE, {L"Disable", L"Enable"}, m_proxyUse);
  SetDlgItemInt(IDC_REMOTE_PORT, m_portNumber, FALSE);
  for (int i = 0; i < kTexts; ++i) {
    m_texts[i] = RemoteText(record, kSettings[i].field);
    SetDlgItemText(kSettings[i].edit, m_texts[i]);
  }
  // The actions the device's locks allow.
  const BYTE* b103 = BlockSlot(record, 103);
  const bool installationId = BlockSlot(record, 93)[29] != 0;
  CWnd* testCall = GetDlgItem(IDC_REMOTE_TEST_CALL);
  // The test call button is shown only when byte 35 is 1. It is enabled only when lock byte 59 of
  // block 103 is 0 and byte 36 is 2.
  testCall->ShowWindow(b104[kTestCallOfferedByte] == 1 ? SW_SHOW : SW_HIDE);
  testCall->EnableWindow(b103[59] == 0 && b104[kTestCallReadyByte] == 2);
  // Confirm and Register both need byte 29 of block 93 to be nonzero, together with their own lock
  // bytes 57 and 58 being 0.
  GetDlgItem(IDC_REMOTE_CONFIRM)->EnableWindow(b103[57] == 0 && installationId);
  GetDlgItem(IDC_REMOTE_REGISTER)->EnableWindow(b103[58] == 0 && installationId);
}

bool CRemote::IsWatched(UINT code, int controlId) const {
  // A selection change counts only for the proxy list. An edit change counts for the port and the
  // five text edits, and every other notification is ignored.
  if (code == CBN_SELCHANGE) return controlId == IDC_REMOTE_PROXY_USE;
  return code == EN_CHANGE &&
         (controlId == IDC_REMOTE_PORT || std::any_of(std::begin(kSettings), std::end(kSettings),
                                                      [&](const TextSetting& s) { return s.edit == controlId; }));
}

bool CRemote::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  const BYTE* b104 = BlockSlot(record, kProxyBlock);
  CString port;
  GetDlgItemText(IDC_REMOTE_PORT, port);
  // The port compares as a number against DevicePort. If the device stores 0 and the box shows
  // "8080", the port is therefore not counted as a change.
  if (ListDiffers(IDC_REMOTE_PROXY_USE, b104[kProxyUseByte]) ||
      std::wcstol(port.GetString(), nullptr, 10) != DevicePort(b104))
    return true;
  return std::any_of(std::begin(kSettings), std::end(kSettings), [&](const TextSetting& s) {
    CString text;
    GetDlgItemText(s.edit, text);
    return text != RemoteText(record, s.field);
  });
}

int CRemote::Port() const {
  CString text;
  GetDlgItemText(IDC_REMOTE_PORT, text);
  return HeldPort(std::wcstoll(text.GetString(), nullptr, 10));
}

void CRemote::SetOptions(CPJLSetOptions& options, tagTYVData& record) {
  BYTE* b104 = BlockSlot(record, kProxyBlock);
  const int proxyUse = Selection(IDC_REMOTE_PROXY_USE);
  // With no list selection, proxy use is left unchanged in both the options and the record.
  if (proxyUse >= 0) {
    options.SetRemoteOption(kProxyUseItem, proxyUse);
    b104[kProxyUseByte] = static_cast<BYTE>(proxyUse);
  }
  const int port = Port();
  options.SetRemoteOption(kPortItem, port);
  // The port is stored low byte first: 8080 (0x1F90) puts 0x90 at byte 32 and 0x1F at byte 33.
  b104[kPortByte] = static_cast<BYTE>(port);
  b104[kPortByte + 1] = static_cast<BYTE>(port >> 8);
  for (const TextSetting& s : kSettings) {
    CString text;
    GetDlgItemText(s.edit, text);
    SetTextOption(options, &CPJLSetOptions::SetRemoteOption, s.item, AnsiText(text));
  }
}

// A setting the device did not take shows its own value again.
BOOL CRemote::OnApply() {
  // The active page is compared before the base Apply runs. A read-back is requested only if this
  // page was active then and Apply succeeded.
  const bool shown = ActivePage == Traits().activePage;
  const BOOL applied = CRemoteServicePage::OnApply();
  if (shown && applied) ReadAgain();
  return applied;
}

void CRemote::AfterAction() { ReadAgain(); }

void CRemote::ReadAgain() {
  ::Sleep(kBeforeReadingAgainMs);
  RequestID = kRequest;
}

void CRemote::OnPortSpin(NMHDR* header, LRESULT* result) {
  CString text;
  GetDlgItemText(IDC_REMOTE_PORT, text);
  // The delta is subtracted from the typed value and the result is held to the port range: "8080"
  // with iDelta 1 becomes 8079.
  const long long moved = std::wcstoll(text.GetString(), nullptr, 10) - reinterpret_cast<NMUPDOWN*>(header)->iDelta;
  // Setting *result to 0 lets the up-down control go on with the change.
  SetDlgItemInt(IDC_REMOTE_PORT, static_cast<UINT>(HeldPort(moved)), FALSE);
  *result = 0;
}
