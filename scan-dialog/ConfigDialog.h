// The name under which Save As keeps the current settings.
#pragma once

#include "Boundary.h"
#include "FilteredEdits.h"
#include "SettingItems.h"

namespace mirvo {

class CConfigDialog : public CGuarded<CDialog> {
 public:
  explicit CConfigDialog(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nSource = kGlass;
  CString m_strName;
  const CSettingItemList* m_pItems = nullptr;

 protected:
  afx_msg void OnSave() { OnOK(); }
  afx_msg void OnCancelButton() { CDialog::OnCancel(); }
  DECLARE_MESSAGE_MAP()

 private:
  void FocusName();
  CFilterEdit m_editName;
};

}  // namespace mirvo
