/*
 * Backs the SP Mode 4 page, which holds twelve text settings. For each one kSettings gives an
 * edit, the RemoteTextField that locates the text in the device record, and the option item that
 * sends it. Fill copies each text into its member and edit, then starts watching. HasChanged
 * compares every edit against a fresh snapshot, and SetOptions sends all twelve. The three action
 * buttons are handled by CRemoteServicePage, using this page's action code, execute dialog and
 * message ids.
 */
#include "SPMode4.h"

#include <resource.h>

#include <algorithm>

namespace {

// Some fields span two device blocks (for example 92 and 93), which RemoteText joins into one
// text.
struct TextSetting {
  int edit;
  RemoteTextField field;
  std::int32_t item;
};

// In the order the page fills, exchanges and sends them.
constexpr TextSetting kSettings[CSPMode4::kTexts] = {
    {IDC_SP4_ID2_CODE, {{{91, 5, 22}}}, 0x10104},
    {IDC_SP4_GW_URL, {{{92, 5, 62}, {93, 5, 28}}}, 0x10105},
    {IDC_SP4_RESCUE_GW_URL, {{{94, 5, 62}, {95, 5, 28}}}, 0x10106},
    {IDC_SP4_PROXY_HOST, kProxyHostField, 0x10107},
    {IDC_SP4_PROXY_USER, kProxyUserField, 0x10108},
    {IDC_SP4_PROXY_PASSWORD, kProxyPasswordField, 0x10109},
    {IDC_SP4_CERT_REQUEST_ID, {{{96, 5, 62}, {97, 5, 10}}}, 0x1010A},
    {IDC_SP4_CERT_MACRO_VERSION, {{{91, 55, 63}}}, 0x1010B},
    {IDC_SP4_CERT_PAC_VERSION, {{{97, 11, 27}}}, 0x1010C},
    {IDC_SP4_CERT_GW_URL, {{{97, 28, 61}, {98, 5, 52}}}, 0x1010D},
    {IDC_SP4_INSTALLATION_ID, kInstallationIdField, 0x1010E},
    {IDC_SP4_REF_SECTION, kReferenceSectionField, 0x1010F},
};

// The ids go in pairs of success then failure for the test call, confirm and register, followed by
// the general failure message.
constexpr RemoteActionTexts kActionTexts{
    IDS_SP4_TEST_CALL_SUCCEEDED, IDS_SP4_TEST_CALL_FAILED, IDS_SP4_CONFIRM_SUCCEEDED, IDS_SP4_CONFIRM_FAILED,
    IDS_SP4_REGISTER_SUCCEEDED,  IDS_SP4_REGISTER_FAILED,  IDS_SP4_FAILED_TO_EXECUTE};

}  // namespace

// The handlers live in CRemoteServicePage; this map only binds this page's button ids to them.
BEGIN_MESSAGE_MAP(CSPMode4, CRemoteServicePage)
ON_BN_CLICKED(IDC_SP4_CONFIRM, OnConfirm)
ON_BN_CLICKED(IDC_SP4_REGISTER, OnRegister)
ON_BN_CLICKED(IDC_SP4_TEST_CALL, OnServiceTestCall)
END_MESSAGE_MAP()

// After Apply the sheet stays open, and so does the main window's hold on it.
CSPMode4::CSPMode4()
    : CRemoteServicePage(IDD_SPMODE4, {15, 49, WM_DATA_SPMODE4, SPMode4Group, &SPMode4Window}, SPMode4ActionCode,
                         SPMode4ExecuteDialog, kActionTexts) {}

void CSPMode4::DoDataExchange(CDataExchange* dx) {
  CRemoteServicePage::DoDataExchange(dx);
  for (int i = 0; i < kTexts; ++i) {
    DDX_Control(dx, kSettings[i].edit, m_edits[i]);
    DDX_Text(dx, kSettings[i].edit, m_texts[i]);
    // Each text may hold one character fewer than its field's Width().
    DDV_MaxChars(dx, m_texts[i], kSettings[i].field.Width() - 1);
  }
}

void CSPMode4::PrepareActivation() {
  // The base class prepares first, then every edit is put in mode 4.
  CRemoteServicePage::PrepareActivation();
  for (CLimitEdit& edit : m_edits) edit.m_nMode = 4;
}

void CSPMode4::Fill(const tagTYVData& record) {
  for (int i = 0; i < kTexts; ++i) {
    m_texts[i] = RemoteText(record, kSettings[i].field);
    SetDlgItemText(kSettings[i].edit, m_texts[i]);
  }
  // This is set after the edits are filled, so filling them does not count as a change.
  m_bWatchChanges = 1;
}

// Only text changes in the twelve edits are watched.
bool CSPMode4::IsWatched(UINT code, int controlId) const {
  return code == EN_CHANGE && std::any_of(std::begin(kSettings), std::end(kSettings),
                                          [&](const TextSetting& s) { return s.edit == controlId; });
}

bool CSPMode4::HasChanged() const {
  const tagTYVData record = TYVDataSnapshot();
  // Stops at the first text that differs from what the snapshot holds.
  return std::any_of(std::begin(kSettings), std::end(kSettings), [&](const TextSetting& s) {
    CString text;
    GetDlgItemText(s.edit, text);
    return text != RemoteText(record, s.field);
  });
}

// Every text goes out, changed or not; the record is not written: the page
// shows what it sent until the device is read again.
void CSPMode4::SetOptions(CPJLSetOptions& options, tagTYVData&) {
  for (const TextSetting& s : kSettings) {
    CString text;
    GetDlgItemText(s.edit, text);
    // Each text is converted by AnsiText before it is sent.
    SetTextOption(options, &CPJLSetOptions::SetSPMode4Option, s.item, AnsiText(text));
  }
}
