/*
 * Two access-code dialogs. CInputAccessCode checks each change of its field for printable ASCII.
 * On OK it compares the typed code with the codes read from blocks 5 and 9 of the current device
 * snapshot: the level found goes to AccessMode, a wrong code empties the field, and Cancel stores
 * kAccessCancelled. CSetAccessCode keeps both its fields to digits and letters, checks the pair
 * with CheckNewAccessCode and sends the new code only after the first or second code was used.
 */
#include "AccessCodeDialogs.h"

#include "AccessCode.h"
#include "MonitorGlobals.h"
#include "ResourceText.h"
#include "UserToolsCommands.h"
#include "resource.h"

#include <Data/LinkState.h>

#include <win/dialogs.h>

namespace {

// LimitEditAccepts mode 7 admits digits and letters only.
constexpr int kAlphanumericMode = 7;

// A modal OK box titled IDS_INFORMATION with the icon the caller picks; the caller's next step
// runs after the user closes it.
void report(CWnd& dialog, UINT textId, UINT icon) {
  ::MessageBoxW(dialog.m_hWnd, LoadText(textId), LoadText(IDS_INFORMATION), MB_OK | icon);
}

}  // namespace

BEGIN_MESSAGE_MAP(CInputAccessCode, CDialog)
ON_WM_SHOWWINDOW()
ON_EN_CHANGE(IDC_CODE, OnCodeChanged)
END_MESSAGE_MAP()

void CInputAccessCode::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CODE, m_strCode);
  // On the load pass this also limits the edit to eight characters, so a longer code cannot be
  // typed.
  DDV_MaxChars(dx, m_strCode, kAccessCodeChars);
}

BOOL CInputAccessCode::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_ACCESS_CODE_TITLE));
  SetDlgItemText(IDC_CODE_PROMPT, LoadText(IDS_ENTER_ACCESS_CODE));
  SetDlgItemText(IDC_CODE_LABEL, LoadText(IDS_ACCESS_CODE_LABEL));
  return TRUE;
}

void CInputAccessCode::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_CODE));
}

// Runs after every change, typed or pasted; a character outside space to '~' clears the whole
// field, not only that character.
void CInputAccessCode::OnCodeChanged() {
  CString text;
  GetDlgItemText(IDC_CODE, text);
  if (IsPrintableAccessText(text)) return;
  report(*this, IDS_INVALID_ACCESS_CODE, MB_ICONSTOP);
  SetDlgItemText(IDC_CODE, L"");
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_CODE));
}

void CInputAccessCode::OnOK() {
  CString entry;
  GetDlgItemText(IDC_CODE, entry);
  // Block4To14 starts at block 4, so index 5 - 4 is block 5 and 9 - 4 is block 9, each seen as 64
  // bytes. A block that was not read gives no code, so nothing can match it; an entry equal to
  // both codes gives kAccessFirstCode, which is tried first.
  const tagTYVData record = TYVDataSnapshot();
  const auto level = AccessModeForEntry(entry, FirstAccessCode(BlockBytes(record.Block4To14[5 - 4], 64)),
                                        SecondAccessCode(BlockBytes(record.Block4To14[9 - 4], 64)));
  if (!level) {
    report(*this, IDS_INVALID_ACCESS_CODE, MB_ICONEXCLAMATION);
    SetDlgItemText(IDC_CODE, L"");
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_CODE));
    return;
  }
  // AccessMode is set before CDialog::OnOK ends the dialog, so it already holds the level when the
  // dialog closes.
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
  DDX_Text(dx, IDC_NEW_CODE, m_strNewCode);
  DDX_Control(dx, IDC_NEW_CODE, m_editNewCode);
  DDV_MaxChars(dx, m_strNewCode, kAccessCodeChars);
  DDX_Text(dx, IDC_CONFIRM_CODE, m_strConfirmCode);
  DDX_Control(dx, IDC_CONFIRM_CODE, m_editConfirmCode);
  DDV_MaxChars(dx, m_strConfirmCode, kAccessCodeChars);
}

BOOL CSetAccessCode::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_ACCESS_CODE_TITLE));
  SetDlgItemText(IDC_NEW_CODE_PROMPT, LoadText(IDS_ENTER_NEW_ACCESS_CODE));
  SetDlgItemText(IDC_NEW_CODE_LABEL, LoadText(IDS_NEW_ACCESS_CODE_LABEL));
  SetDlgItemText(IDC_CONFIRM_CODE_LABEL, LoadText(IDS_CONFIRM_ACCESS_CODE_LABEL));
  // CDialog::OnInitDialog has already run DoDataExchange, so both edits are subclassed by now and
  // the mode takes effect.
  m_editNewCode.m_nMode = kAlphanumericMode;
  m_editConfirmCode.m_nMode = kAlphanumericMode;
  return TRUE;
}

void CSetAccessCode::OnOK() {
  // This runs the DDV_MaxChars checks; a code over eight characters fails here with MFC's message,
  // and the dialog stays open.
  if (!UpdateData(TRUE)) return;
  switch (CheckNewAccessCode(m_strNewCode, m_strConfirmCode)) {
    case NewCodeCheck::TooLong:
      return;
    case NewCodeCheck::Mismatch:
      report(*this, IDS_ACCESS_CODES_DIFFER, MB_ICONEXCLAMATION);
      SetDlgItemText(IDC_NEW_CODE, L"");
      SetDlgItemText(IDC_CONFIRM_CODE, L"");
      ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_CODE));
      return;
    case NewCodeCheck::Invalid:
      report(*this, IDS_INVALID_ACCESS_CODE, MB_ICONEXCLAMATION);
      return;
    case NewCodeCheck::Accepted:
      break;
  }
  // Only an opening made with the first or second code sends anything; after an empty code, on an
  // unprotected device, or when BuildAccessCodeCommand fails, the dialog just closes.
  if (AccessMode == kAccessFirstCode || AccessMode == kAccessSecondCode) {
    SetCommandText command;
    if (BuildAccessCodeCommand(m_strNewCode, command)) SendSetCommand(command);
  }
  CDialog::OnOK();
}
