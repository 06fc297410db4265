/*
 * Shared behaviour of the configuration property pages. A page asks the main window for its data
 * when it becomes the active page. It fills its controls when its data message arrives, marks
 * itself modified as watched controls change, and on Apply checks the input, writes the chosen
 * values into the record and sends its option group. The globals ActivePage, DataPending,
 * MainWindowHandle and SheetWindowHandle link the pages, the sheet and the main window.
 */
#include "ConfigPage.h"

#include <ConfigResource.h>

#include <MainTimers.h>
#include <MonitorGlobals.h>
#include <ResourceText.h>

#include <win/user.h>

CConfigPage::CConfigPage(UINT templateId, const ConfigPageTraits& traits)
    : CPropertyPage(templateId), m_traits(traits) {}

CConfigPage::~CConfigPage() { m_traits.window->store(nullptr); }

BOOL CConfigPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_traits.window->store(m_hWnd);
  return TRUE;
}

BOOL CConfigPage::OnSetActive() {
  // Data is requested only when arriving from another page; re-activating the page that is already
  // current reuses what it shows.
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
  // The mark is recomputed against the record on every watched notification, so typing a value
  // back to the stored one clears it again.
  if (m_bWatchChanges == 1 && IsWatched(HIWORD(wParam), LOWORD(wParam))) SetModified(HasChanged());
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
  m_dataArrived = true;
  return 0;
}

BOOL CConfigPage::OnApply() {
  // Only the page last activated sends; any other page in the sheet passes Apply straight to the
  // base class.
  if (ActivePage != m_traits.activePage) return CPropertyPage::OnApply();
  // Controls that were never filled from the device hold nothing to send.
  if (DataPending == 1 || !m_dataArrived) return FALSE;
  if (!CheckInput()) return FALSE;
  CPJLSetOptions options;
  if (options.IsValid() == 1) UpdateTYVData([&](tagTYVData& record) { SetOptions(options, record); });
  options.SendGroup(m_traits.group);
  if (m_traits.restartNoticeIcon != 0) {
    ::MessageBoxW(m_hWnd, LoadText(IDS_RESTART_TO_TAKE_EFFECT), LoadText(IDS_INFORMATION),
                  MB_OK | m_traits.restartNoticeIcon);
    ::PostMessageW(SheetWindowHandle, WM_CLOSE, 0, 0);
    // The close is only posted, so the sheet still exists when this returns; the handle is cleared
    // now.
    SheetWindowHandle = nullptr;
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
  // Returning false lets CheckInput end with return Refuse(...), and watching resumes once the box
  // is closed.
  m_bWatchChanges = 1;
  return false;
}

void SendOneShotCommand(const char* keyword, const char* value) {
  SetCommandText text;
  if (text.Append(keyword, value)) SendSetCommand(text);
}
