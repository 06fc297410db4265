#include "ConfigDialog.h"

#include "res/resource.h"

namespace mirvo {

namespace {
CString LoadText(int id) {
  CString text;
  text.LoadString(static_cast<UINT>(id));
  return text;
}
}  // namespace

CConfigDialog::CConfigDialog(CWnd* parent) : CDialog(res::kConfigNameDialog, parent) {}

BEGIN_MESSAGE_MAP(CConfigDialog, CDialog)
ON_BN_CLICKED(res::kConfigSaveButton, OnSave)
ON_BN_CLICKED(res::kConfigCancelButton, OnCancelButton)
END_MESSAGE_MAP()

BOOL CConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(res::kStrSaveConfiguration));
  for (auto [id, text] : {std::pair{res::kConfigNameLabel, res::kStrEnterName},
                          {res::kConfigSaveButton, res::kStrSave},
                          {res::kConfigCancelButton, res::kStrCancelName}})
    SetDlgItemText(id, LoadText(text));
  m_editName.SubclassDlgItem(res::kConfigNameEdit, this);
  m_editName.SetWindowText(m_strName.IsEmpty() ? LoadText(res::kStrNewNameHint) : m_strName);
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
  m_strName = name;
  const CString caption = LoadText(res::kStrInformation);
  if (name.IsEmpty() || name.FindOneOf(kNameExcluded) >= 0) {
    MessageBoxW(m_hWnd, LoadText(res::kStrInvalidName), caption, MB_OK | MB_ICONERROR);
    return FocusName();
  }
  const int found = m_pItems ? m_pItems->FindItem(m_nSource, name, nullptr) : 0;
  if (found == 1) {
    MessageBoxW(m_hWnd, LoadText(res::kStrCannotOverwriteDefault), caption, MB_OK | MB_ICONERROR);
    return FocusName();
  }
  if (found == 2) {
    CString question;
    question.Format(LoadText(res::kStrNameExists), name.GetString());
    if (MessageBoxW(m_hWnd, question, caption, MB_YESNO | MB_ICONWARNING) != IDYES) return FocusName();
  }
  EndDialog(IDOK);
}

}  // namespace mirvo
