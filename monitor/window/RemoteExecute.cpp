/*
 * Two global boxes, one per service page. ActivePage decides whether the waiting text is replaced.
 */
#include "RemoteExecute.h"

#include "ResourceText.h"
#include "resource.h"

#include <Data/LinkState.h>

CRemoteExecute SPMode4ExecuteDialog;
CRemoteExecute RemoteExecuteDialog;

BEGIN_MESSAGE_MAP(CRemoteExecute, CDialog)
END_MESSAGE_MAP()

BOOL CRemoteExecute::OnInitDialog() {
  CDialog::OnInitDialog();
  if (ActivePage == kSPMode4Page) SetDlgItemText(IDC_EXECUTING_TEXT, LoadText(IDS_EXECUTING));
  return TRUE;
}

void CRemoteExecute::CloseDialog() {
  // When the box is not shown, the IsWindow check makes this do nothing.
  if (m_hWnd && ::IsWindow(m_hWnd)) EndDialog(IDOK);
}
