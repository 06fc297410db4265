/*
 * Holds one NOTIFYICONDATAW record that Create fills and adds to the notification area. Later
 * tooltip and icon changes edit that same record and resend it with NIM_MODIFY, and Remove deletes
 * it; each of these is gated on m_bEnabled. A click reaches OnTrayNotification through the
 * callback message and hands the main window to ActivateMainWindow.
 */
#include "TrayIcon.h"

#include "MonitorGlobals.h"

#include <Data/LinkState.h>

#include <cwchar>
#include <iterator>

namespace {

void copyTip(WCHAR (&tip)[128], LPCWSTR text) {
  // Copies at most 127 characters and writes the terminator itself, because wcsncpy leaves none
  // when the text fills the count. A null text becomes an empty tip.
  std::wcsncpy(tip, text ? text : L"", std::size(tip) - 1);
  tip[std::size(tip) - 1] = 0;
}

}  // namespace

CTrayIcon::CTrayIcon() : m_tnd{}, m_windowInfo{} { m_tnd.cbSize = NOTIFYICONDATAW_V3_SIZE; }

CTrayIcon::~CTrayIcon() {
  if (m_bEnabled) Remove();
}

BOOL CTrayIcon::Create(CWnd* parent, UINT id, HICON icon, LPCWSTR tip, UINT callbackMessage) {
  m_pNotifyWnd = parent;
  m_tnd.hWnd = parent->m_hWnd;
  m_tnd.uID = id;
  m_tnd.hIcon = icon;
  m_tnd.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_tnd.uCallbackMessage = callbackMessage;
  copyTip(m_tnd.szTip, tip);
  m_bEnabled = Shell_NotifyIconW(NIM_ADD, &m_tnd);
  return m_bEnabled;
}

BOOL CTrayIcon::Remove() {
  if (!m_bEnabled) return FALSE;
  // The flag drops before the delete is sent, so even a failed delete counts as removed and the
  // destructor does not try again.
  m_bEnabled = FALSE;
  return Shell_NotifyIconW(NIM_DELETE, &m_tnd);
}

BOOL CTrayIcon::Modify(UINT flag) {
  // Flags accumulate: once NIF_TIP or NIF_ICON is set, it stays set for every later modify.
  m_tnd.uFlags |= flag;
  return Shell_NotifyIconW(NIM_MODIFY, &m_tnd);
}

BOOL CTrayIcon::SetTooltipText(LPCWSTR text) {
  if (!m_bEnabled) return FALSE;
  copyTip(m_tnd.szTip, text);
  return Modify(NIF_TIP);
}

BOOL CTrayIcon::SetIcon(HICON icon) {
  if (!m_bEnabled) return FALSE;
  m_tnd.hIcon = icon;
  return Modify(NIF_ICON);
}

BOOL CTrayIcon::SetIcon(UINT resourceId) {
  CWinApp* app = AfxGetApp();
  // Without an application object, a null instance makes LoadIconW look the id up among the
  // system's predefined icons.
  HICON icon = app ? app->LoadIcon(resourceId) : ::LoadIconW(nullptr, MAKEINTRESOURCEW(resourceId));
  return SetIcon(icon);
}

LRESULT CTrayIcon::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (wParam != m_tnd.uID) return 0;
  if (static_cast<UINT>(lParam) == WM_LBUTTONDOWN) {
    m_pNotifyWnd = AfxGetMainWnd();
    ActivateMainWindow(m_windowInfo);
  }
  return 1;
}

void ActivateMainWindow(WINDOWINFO& info) {
  const HWND main = MainWindowHandle;
  if (!main) return;
  if (IsIconic(main)) {
    ShowWindow(main, SW_SHOWNORMAL);
    SetForegroundWindow(main);
    return;
  }
  info.cbSize = sizeof info;
  GetWindowInfo(main, &info);
  const WindowPlace& saved = SavedWindowRect;
  // A window whose bottom lies above the screen's top is moved back to SavedWindowRect, but only
  // when a nonzero width and height were saved.
  if (info.rcWindow.bottom < 0 && saved.width != 0 && saved.height != 0) {
    SetWindowPos(main, HWND_TOP, saved.left, saved.top, saved.width, saved.height, SWP_SHOWWINDOW);
  }
  // A window already in front is minimized, so repeated clicks alternate between raising it and
  // hiding it.
  if (main == LastForegroundWindow) {
    ShowWindow(main, SW_MINIMIZE);
  } else {
    SetForegroundWindow(main);
  }
}
