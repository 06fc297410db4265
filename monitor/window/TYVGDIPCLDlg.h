// Tavrin's main window: it chooses the monitored printer, runs the readers
// and its timers, shows the device's state and hosts the three tabs.
#pragma once

#include "DevicePicture.h"
#include "Joblog.h"
#include "PortInstance.h"
#include "ReadOnlyEdit.h"
#include "StatusTab.h"
#include "StatusWatch.h"
#include "TabSheet.h"
#include "TrayIcon.h"
#include "UserTools.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

#include <array>

class CTYVGDIPCLDlg : public CGuarded<CDialog> {
 public:
  explicit CTYVGDIPCLDlg(CWnd* parent = nullptr);
  ~CTYVGDIPCLDlg() override;

  // The shutdown: forgets the page windows, gives up the port, stops the
  // readers (USB first) and removes the tray icon; harmless when run again.
  void StopMonitoring();
  BOOL DestroyWindow() override;

  // The status display, refreshed on the housekeeping tick after a change.
  BOOL RefreshStatus();
  void UpdatePanels();
  void UpdateTrayIcon();
  void UpdateTitle();

  CStatusTab m_statusTab;
  CJoblog m_jobLog;
  CUserTools m_userTools;
  CTabSheet m_tabSheet;
  CReadOnlyEdit m_statusText;
  HICON m_hIcon = nullptr;
  PortMutex m_portMutex;
  WORD m_nStatusTextId = 0;
  WORD m_nStatusIconId = 306;
  WORD m_nWarningShown = 0;
  CTrayIcon m_trayIcon;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslate(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}

  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHousekeep(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTabChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnRefreshChanged();
  afx_msg void OnAbout();
  afx_msg void OnPortal();
  afx_msg void OnMinimize();
  afx_msg void OnClose();
  afx_msg void OnConnectPrinter();
  // However the window goes (the framework's end of a modal run destroys it
  // without this class's DestroyWindow), the monitoring stops with it.
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void ResetDisplayState();
  void TakeModelFromDriver();
  void BuildTabs();
  void ShowPage(int tab);
  void HousekeepingTick();
  void OpenSheetWhenAsked();
  void FollowWaitCursor();
  void UpdateStatusText();
  void EnableUserTools(bool enable, bool withScan);
  void ArmTimers(UINT intervalMs);

  StatusWatch m_statusWatch;
  HANDLE m_usbReader = nullptr;
  HANDLE m_networkReader = nullptr;
  bool m_firstTick = true;
  int m_housekeepRunning = 0;
  int m_configArrived = 0;
  int m_dataTimedOut = 0;
  int m_sheetOpenRequest = 0;
  int m_waitCursorShown = 0;
  int m_aboutBoxOpen = 0;
  WORD m_shownStatusTextId = 0;
  int m_statusArea = 0;
  int m_statusPicture = 0;
  int m_tray2Seen = 0;
  KeptDevicePicture m_devicePicture;
  std::array<BYTE, 64> m_lastTrayDigest{};
  std::array<int, 3> m_lastSupplies{120, -1, -1};
};

// The main dialog object while it exists.
extern CTYVGDIPCLDlg* MainDialogObject;

// The configuration sheet is opened through a runner that the configuration
// pages register; without one, the housekeeping stops where the sheet would open.
using ConfigurationSheetRunner = void (*)(CWnd* mainWindow);
void SetConfigurationSheetRunner(ConfigurationSheetRunner runner);
