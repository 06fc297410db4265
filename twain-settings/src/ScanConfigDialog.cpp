/*
 * A modal dialog that asks for a configuration name and ends with IDOK only once the name is
 * accepted. OnInitDialog loads its texts and limits the name edit to 128 characters, excluding the
 * forbidden ones; OnClickedSave trims the name, rejects empty or forbidden-character names, and
 * asks the store about the name for the given source before closing.
 */
#include "ScanConfigDialog.h"

#include "ModuleSettings.h"
#include "Texts.h"

#include "../res/resource.h"

namespace {

using quorra::LoadText;

constexpr int kMaxNameLength = 128;
constexpr wchar_t kForbidden[] = L"=[];\t\r\n";

}  // namespace

CScanConfig::CScanConfig(const CScanConfigStore& store, int source, CWnd* parent)
    : CGuardedWnd(IDD_SCAN_CONFIG, parent), store_(store), source_(source) {}

BEGIN_MESSAGE_MAP(CScanConfig, CDialog)
ON_BN_CLICKED(IDC_NAME_SAVE, OnClickedSave)
ON_BN_CLICKED(IDC_NAME_CANCEL, OnClickedCancel)
END_MESSAGE_MAP()

BOOL CScanConfig::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadText(IDS_NAME_CAPTION));
  SetDlgItemText(IDC_NAME_LABEL, LoadText(IDS_NAME_LABEL));
  SetDlgItemText(IDC_NAME_SAVE, LoadText(IDS_NAME_SAVE));
  SetDlgItemText(IDC_NAME_CANCEL, LoadText(IDS_NAME_CANCEL));
  nameEdit_.SubclassDlgItem(IDC_NAME_EDIT, this);
  nameEdit_.LimitText(kMaxNameLength);
  // The edit refuses equals signs, brackets, semicolons, tabs and line breaks as they are typed.
  nameEdit_.m_strExclude = kForbidden;
  nameEdit_.m_nMaxLen = kMaxNameLength;
  nameEdit_.SetWindowText(m_name);
  return TRUE;
}

void CScanConfig::OnClickedSave() {
  const std::wstring caption = QuorraConfig().ProductName;
  CString name;
  nameEdit_.GetWindowText(name);
  name.Trim();
  // The trimmed text is kept even when it is then refused.
  m_name = name;
  // Pasted or leftover text is checked again: an empty name or one with any forbidden character is
  // refused and selected for retyping.
  if (name.IsEmpty() || name.FindOneOf(kForbidden) >= 0) {
    MessageBoxW(m_hWnd, LoadText(IDS_CONFIG_BAD_NAME), caption.c_str(), MB_ICONERROR);
    nameEdit_.SetFocus();
    nameEdit_.SetSel(0, -1);
    return;
  }
  // A result of 1 refuses the name with the IDS_CONFIG_PRESET message; 2 asks before going on, and
  // only Yes ends the dialog.
  const int found = store_.FindByName(source_, name.GetString());
  if (found == 1) {
    MessageBoxW(m_hWnd, LoadText(IDS_CONFIG_PRESET), caption.c_str(), MB_OK);
    return;
  }
  if (found == 2) {
    CString question;
    question.Format(LoadText(IDS_CONFIG_EXISTS), name.GetString());
    if (MessageBoxW(m_hWnd, question, caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  }
  EndDialog(IDOK);
}
