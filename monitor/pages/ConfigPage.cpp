#include "ConfigPage.h"

#include <resource.h>

#include <MainTimers.h>
#include <MonitorGlobals.h>
#include <ResourceText.h>

#include <win/user.h>

namespace {

// Copies into `record` the bytes in which `changed` differs from `original`,
// leaving what the readers stored meanwhile everywhere else.
void CopyChangedBytes(const tagTYVData& original, const tagTYVData& changed, tagTYVData& record) {
  const auto* from = reinterpret_cast<const BYTE*>(&original);
  const auto* to = reinterpret_cast<const BYTE*>(&changed);
  auto* into = reinterpret_cast<BYTE*>(&record);
  for (std::size_t i = 0; i < sizeof(tagTYVData); ++i) {
    if (from[i] != to[i]) into[i] = to[i];
  }
}

}  // namespace

int CConfigPage::Selection(int list) const { return static_cast<int>(SendDlgItemMessage(list, CB_GETCURSEL)); }

CString CConfigPage::FieldText(int edit) const {
  CString text;
  GetDlgItemText(edit, text);
  return text;
}

void CConfigPage::FillList(int list, std::span<const wchar_t* const> entries, int selected) {
  SendDlgItemMessage(list, CB_RESETCONTENT);
  for (const wchar_t* entry : entries) SendDlgItemMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  const bool named = selected >= 0 && selected < static_cast<int>(entries.size());
  SendDlgItemMessage(list, CB_SETCURSEL, static_cast<WPARAM>(named ? selected : -1));
}

void CConfigPage::FillList(int list, std::initializer_list<UINT> textIds, int selected) {
  SendDlgItemMessage(list, CB_RESETCONTENT);
  for (UINT id : textIds) SendDlgItemMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).GetString()));
  const bool named = selected >= 0 && selected < static_cast<int>(textIds.size());
  SendDlgItemMessage(list, CB_SETCURSEL, static_cast<WPARAM>(named ? selected : -1));
}

bool CConfigPage::ListDiffers(int list, int deviceIndex) const {
  const int selected = Selection(list);
  return selected >= 0 && selected != deviceIndex;
}

CConfigPage::CConfigPage(UINT templateId, const ConfigPageTraits& traits) : CGuarded(templateId), m_traits(traits) {}

CConfigPage::~CConfigPage() { m_traits.window->store(nullptr); }

BOOL CConfigPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_traits.window->store(m_hWnd);
  return TRUE;
}

BOOL CConfigPage::OnSetActive() {
  if (ActivePage != m_traits.activePage) AskForData(MainWindowHandle, m_traits.request);
  ActivePage = m_traits.activePage;
  PrepareActivation();
  return CPropertyPage::OnSetActive();
}

BOOL CConfigPage::OnKillActive() {
  m_bWatchChanges = 0;
  SetModified(FALSE);
  return CPropertyPage::OnKillActive();
}

BOOL CConfigPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (Watching() && IsWatched(HIWORD(wParam), LOWORD(wParam))) SetModified(HasChanged());
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CConfigPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == m_traits.dataMessage) {
    const LRESULT handled = OnDataReady(wParam, lParam);
    if (result != nullptr) *result = handled;
    return TRUE;
  }
  return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CConfigPage::OnDataReady(WPARAM, LPARAM) {
  // Only the answer still awaited ends the wait: a late answer to a page
  // that asked earlier leaves the wait of the page that asks now alone.
  DataArrived(MainWindowHandle, m_traits.request);
  Fill(TYVDataSnapshot());
  // Controls set without a notification (check boxes, lists) count too: the
  // mark follows what the filled page shows.
  if (Watching() && ComparesWithDevice()) SetModified(HasChanged());
  m_dataArrived = true;
  return 0;
}

BOOL CConfigPage::OnApply() {
  if (ActivePage != m_traits.activePage) return CPropertyPage::OnApply();
  // Controls that were never filled from the device hold nothing to send.
  if (DataPending == 1 || !m_dataArrived) return FALSE;
  if (!CheckInput() || !SaveOwnSettings()) return FALSE;
  // The values are written back into the record only once they reached the
  // device: a page that could not send still shows what the device holds.
  const tagTYVData before = TYVDataSnapshot();
  tagTYVData sent = before;
  CPJLSetOptions options;
  if (options.IsValid() == 1) SetOptions(options, sent);
  options.SendGroup(m_traits.group);
  if (options.NothingReachedDevice()) {
    ::MessageBoxW(m_hWnd, LoadText(IDS_WRONG_COMMUNICATION), LoadText(IDS_INFORMATION), MB_OK | MB_ICONEXCLAMATION);
    m_bWatchChanges = 1;
    return FALSE;
  }
  UpdateTYVData([&](tagTYVData& record) { CopyChangedBytes(before, sent, record); });
  if (m_traits.restartNoticeIcon != 0) {
    ::MessageBoxW(m_hWnd, LoadText(IDS_RESTART_TO_TAKE_EFFECT), LoadText(IDS_INFORMATION),
                  MB_OK | m_traits.restartNoticeIcon);
    CloseSheet();
  }
  SetModified(FALSE);
  return CPropertyPage::OnApply();
}

void CConfigPage::OnCancel() {
  DataPending = 0;
  ::KillTimer(MainWindowHandle, IDT_TIMEOUT);
  CPropertyPage::OnCancel();
}

bool CConfigPage::Refuse(UINT textId, int focusId, UINT icon) {
  ::MessageBoxW(m_hWnd, LoadText(textId), LoadText(IDS_INFORMATION), MB_OK | icon);
  if (CWnd* field = GetDlgItem(focusId)) field->SetFocus();
  m_bWatchChanges = 1;
  return false;
}

bool CConfigPage::SendRestartCommand(const char* keyword, const char* value) {
  const bool sent = SendOneShotCommand(keyword, value) != SendStatus::NotConnected;
  ::MessageBoxW(m_hWnd, LoadText(sent ? IDS_RESTART_TO_TAKE_EFFECT : IDS_WRONG_COMMUNICATION),
                LoadText(IDS_INFORMATION), MB_OK | MB_ICONEXCLAMATION);
  return sent;
}

void CConfigPage::CloseSheet() {
  ::PostMessageW(SheetWindowHandle, WM_CLOSE, 0, 0);
  SheetWindowHandle = nullptr;
}

SendStatus SendOneShotCommand(const char* keyword, const char* value) {
  SetCommandText text;
  if (!text.Append(keyword, value)) return SendStatus::NotConnected;
  return SendSetCommand(text);
}
