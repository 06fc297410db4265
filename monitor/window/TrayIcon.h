// The program's icon in the notification area: its icon and tooltip follow
// the status, a click brings the main window back, front or away.
#pragma once

#include <win/afxwin.h>
#include <win/shell.h>

constexpr UINT WM_TRAYNOTIFY = WM_USER + 1002;

class CTrayIcon : public CCmdTarget {
 public:
  CTrayIcon();
  ~CTrayIcon() override;
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Adds the icon; the result is kept in m_bEnabled, and every later call
  // does nothing while it is FALSE.
  BOOL Create(CWnd* parent, UINT id, HICON icon, LPCWSTR tip, UINT callbackMessage);
  BOOL Remove();
  // The tooltip is cut to what the record holds.
  BOOL SetTooltipText(LPCWSTR text);
  BOOL SetIcon(HICON icon);
  BOOL SetIcon(UINT resourceId);

  // The callback message's handler: a left click on this icon activates the
  // main window (returns 1); other messages are left alone.
  virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

  NOTIFYICONDATAW m_tnd;
  BOOL m_bEnabled = FALSE;
  CWnd* m_pNotifyWnd = nullptr;
  WINDOWINFO m_windowInfo;

 private:
  BOOL Modify(UINT flag);
};

// A click on the tray icon: restores a minimized main window, brings one that
// is behind others to the front, and minimizes one that was in front at the
// last housekeeping tick.
void ActivateMainWindow(WINDOWINFO& info);
