// The Job Log tab: the jobs the device remembers, newest first.
#pragma once

#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CJoblog : public CGuarded<CDialog> {
 public:
  explicit CJoblog(CWnd* parent = nullptr) : CGuarded(IDD_JOB_LOG_PAGE, parent) {}
  ~CJoblog() override = default;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslate(MSG* msg) override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg LRESULT OnJobData(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// Tab from a page goes to the main window's About button.
void FocusAboutButton();
