// The User Tools tab: list and test prints, the configuration sheet's button,
// the IP Address Setting dialog and the scan dialog.
#pragma once

#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CUserTools : public CGuarded<CDialog> {
 public:
  explicit CUserTools(CWnd* parent = nullptr) : CGuarded(IDD_USER_TOOLS_PAGE, parent) {}
  ~CUserTools() override = default;

  // Shows the Scan button for a scanner model when scanning is switched on.
  void UpdateScanButton();

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslate(MSG* msg) override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPrint();
  afx_msg void OnPrinterConfiguration();
  afx_msg void OnIPAddress();
  afx_msg void OnScan();
  afx_msg void OnReportListFocus();
  DECLARE_MESSAGE_MAP()

 private:
  // Rebuilds the report list when the device's printer languages changed
  // since `shown` was last set.
  void FollowPrinterLanguages(BYTE& shown);
  BYTE m_nMenuForMessages = 0xFF;
  BYTE m_nMenuForFocus = 0xFF;
};

// The device's printer languages (PDLMenu, status byte 51).
int CurrentPdlMenu();
