/*
 * Asks for the name under which Save As stores the current settings, and keeps the dialog open
 * until the name passes. A valid name is not empty after trimming, has no kNameExcluded character
 * and, when m_pItems is set, is accepted by FindItem. The caller sets m_nSource, m_strName and
 * m_pItems before DoModal and reads the trimmed m_strName after IDOK.
 */
#include "ConfigDialog.h"

#include "Texts.h"
#include "res/resource.h"

namespace mirvo {

CConfigDialog::CConfigDialog(CWnd* parent) : CGuarded(res::IDD_CONFIG_NAME, parent) {}

BEGIN_MESSAGE_MAP(CConfigDialog, CDialog)
ON_BN_CLICKED(res::IDC_CONFIG_SAVE_BUTTON, OnSave)
ON_BN_CLICKED(res::IDC_CONFIG_CANCEL_BUTTON, OnCancelButton)
END_MESSAGE_MAP()

BOOL CConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(res::IDS_SAVE_CONFIGURATION));
  for (auto [id, text] : {std::pair{res::IDC_CONFIG_NAME_LABEL, res::IDS_ENTER_NAME},
                          {res::IDC_CONFIG_SAVE_BUTTON, res::IDS_SAVE},
                          {res::IDC_CONFIG_CANCEL_BUTTON, res::IDS_CANCEL_NAME}})
    SetDlgItemText(id, LoadText(text));
  m_editName.SubclassDlgItem(res::IDC_CONFIG_NAME_EDIT, this);
  m_editName.SetWindowText(m_strName.IsEmpty() ? LoadText(res::IDS_NEW_NAME_HINT) : m_strName);
  m_editName.SetLimitText(128);
  m_editName.m_strExclude = kNameExcluded;
  m_editName.m_nMaxLen = 128;
  return TRUE;
}

void CConfigDialog::FocusName() {
  GotoDlgCtrl(&m_editName);
  m_editName.SetSel(0, -1);
}

void CConfigDialog::OnOK() {
  CString name;
  m_editName.GetWindowText(name);
  name.Trim();
  // Stored before the checks, so even a refused name comes back trimmed.
  m_strName = name;
  const CString caption = LoadText(res::IDS_INFORMATION);
  if (name.IsEmpty() || name.FindOneOf(kNameExcluded) >= 0) {
    MessageBoxW(m_hWnd, LoadText(res::IDS_INVALID_NAME), caption, MB_OK | MB_ICONERROR);
    // Returning through FocusName keeps the dialog open, with the whole name selected for
    // retyping.
    return FocusName();
  }
  // Without an item list there is no lookup, and 0 lets the name through.
  const int found = m_pItems ? m_pItems->FindItem(m_nSource, name, nullptr) : 0;
  if (found == 1) {
    MessageBoxW(m_hWnd, LoadText(res::IDS_CANNOT_OVERWRITE_DEFAULT), caption, MB_OK | MB_ICONERROR);
    return FocusName();
  }
  if (found == 2) {
    CString question;
    question.Format(LoadText(res::IDS_NAME_EXISTS), name.GetString());
    if (MessageBoxW(m_hWnd, question, caption, MB_YESNO | MB_ICONWARNING) != IDYES) return FocusName();
  }
  EndDialog(IDOK);
}

}  // namespace mirvo
