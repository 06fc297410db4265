// "Executing... Please wait.": the box a service page shows while a remote
// action runs on the device. Neither Enter, Escape nor the close command ends
// it; only CloseDialog does, when the page has the result or the time-out.
#pragma once

#include "resource.h"

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CRemoteExecute : public CGuarded<CDialog> {
 public:
  explicit CRemoteExecute(CWnd* parent = nullptr) : CGuarded(IDD_REMOTE_EXECUTE, parent) {}
  ~CRemoteExecute() override = default;

  // Ends the box's modal run with IDOK; nothing when it is not shown.
  void CloseDialog();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  DECLARE_MESSAGE_MAP()
};

// SP Mode 4's box and the remote-service page's.
extern CRemoteExecute SPMode4ExecuteDialog;
extern CRemoteExecute RemoteExecuteDialog;
