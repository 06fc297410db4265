#include "AccessCodeDialogs.h"

#include "AccessCode.h"
#include "MonitorGlobals.h"
#include "ResourceText.h"
#include "UserToolsCommands.h"

#include <Data/LinkState.h>

#include <win/dialogs.h>

namespace {

constexpr int kCodeField = 1418;
constexpr int kNewCodeField = 311;
constexpr int kConfirmCodeField = 313;
constexpr int kAlphanumericMode = 7;

void report(CWnd& dialog, UINT textId, UINT icon) {
  ::MessageBoxW(dialog.m_hWnd, LoadText(textId), LoadText(402), MB_OK | icon);
}

}  // namespace

BEGIN_MESSAGE_MAP(CInputAccessCode, CDialog)
ON_WM_SHOWWINDOW()
ON_EN_CHANGE(1418, OnCodeChanged)
END_MESSAGE_MAP()

void CInputAccessCode::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kCodeField, m_strCode);
  DDV_MaxChars(dx, m_strCode, kAccessCodeChars);
}

BOOL CInputAccessCode::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(583));
  SetDlgItemText(1416, LoadText(510));
  SetDlgItemText(1417, LoadText(511));
  return TRUE;
}

void CInputAccessCode::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  ::SetFocus(::GetDlgItem(m_hWnd, kCodeField));
}

void CInputAccessCode::OnCodeChanged() {
  CString text;
  GetDlgItemText(kCodeField, text);
  if (IsPrintableAccessText(text)) return;
  report(*this, 512, MB_ICONSTOP);
  SetDlgItemText(kCodeField, L"");
  ::SetFocus(::GetDlgItem(m_hWnd, kCodeField));
}

void CInputAccessCode::OnOK() {
  CString entry;
  GetDlgItemText(kCodeField, entry);
  const tagTYVData record = TYVDataSnapshot();
  const auto level = AccessModeForEntry(entry, FirstAccessCode(BlockBytes(record.Block4To14[5 - 4], 64)),
                                        SecondAccessCode(BlockBytes(record.Block4To14[9 - 4], 64)));
  if (!level) {
    report(*this, 512, MB_ICONEXCLAMATION);
    SetDlgItemText(kCodeField, L"");
    ::SetFocus(::GetDlgItem(m_hWnd, kCodeField));
    return;
  }
  AccessMode = *level;
  CDialog::OnOK();
}

void CInputAccessCode::OnCancel() {
  AccessMode = kAccessCancelled;
  CDialog::OnCancel();
}

BEGIN_MESSAGE_MAP(CSetAccessCode, CDialog)
END_MESSAGE_MAP()

void CSetAccessCode::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // The fields are bound after their text, so that the length is checked
  // when the codes are taken but typing is not cut at eight characters.
  DDX_Text(dx, kNewCodeField, m_strNewCode);
  DDX_Control(dx, kNewCodeField, m_editNewCode);
  DDV_MaxChars(dx, m_strNewCode, kAccessCodeChars);
  DDX_Text(dx, kConfirmCodeField, m_strConfirmCode);
  DDX_Control(dx, kConfirmCodeField, m_editConfirmCode);
  DDV_MaxChars(dx, m_strConfirmCode, kAccessCodeChars);
}

BOOL CSetAccessCode::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(583));
  SetDlgItemText(309, LoadText(655));
  SetDlgItemText(310, LoadText(657));
  SetDlgItemText(312, LoadText(656));
  m_editNewCode.m_nMode = kAlphanumericMode;
  m_editConfirmCode.m_nMode = kAlphanumericMode;
  return TRUE;
}

void CSetAccessCode::OnOK() {
  if (!UpdateData(TRUE)) return;
  switch (CheckNewAccessCode(m_strNewCode, m_strConfirmCode)) {
    case NewCodeCheck::TooLong:
      return;
    case NewCodeCheck::Mismatch:
      report(*this, 661, MB_ICONEXCLAMATION);
      SetDlgItemText(kNewCodeField, L"");
      SetDlgItemText(kConfirmCodeField, L"");
      ::SetFocus(::GetDlgItem(m_hWnd, kNewCodeField));
      return;
    case NewCodeCheck::Invalid:
      report(*this, 512, MB_ICONEXCLAMATION);
      return;
    case NewCodeCheck::Accepted:
      break;
  }
  if (AccessMode == kAccessFirstCode || AccessMode == kAccessSecondCode) {
    SetCommandText command;
    if (BuildAccessCodeCommand(m_strNewCode, command)) SendSetCommand(command);
  }
  CDialog::OnOK();
}
