// The direct-dial tab: a typed fax number to add to the recipients or to keep
// as a new contact, and the cover-sheet editor's button. The recipients
// dialog carries out each action.
#pragma once

#include "NumberEdit.h"
#include "ThemedButton.h"

#include "Guard.h"

#include <win/afxdlgs.h>

class CTAB2 : public CGuarded<CPropertyPage> {
 public:
  CTAB2();
  BOOL OnInitDialog() override;
  BOOL PreTranslate(MSG* msg) override;

  CString m_strNumber;
  CNumberEdit m_Number;
  CButtonVE_Image m_AddButton;
  CBitmap m_AddArrow;

 protected:
  afx_msg void OnNumberChange();
  afx_msg void OnAdd();
  afx_msg void OnSave();
  afx_msg void OnEditCover();
  DECLARE_MESSAGE_MAP()
};
