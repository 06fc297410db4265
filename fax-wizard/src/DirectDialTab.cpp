/*
 * Runs the direct-dial tab: a number edit limited to kNumberLimit characters, an Add button that
 * is enabled only while the edit holds text, and Save and cover-sheet buttons. Each button only
 * sends a message to the parent, which carries out the action, and the tab then gives the focus
 * back to the number edit. Pressing Enter on the edit or on Add adds the number, and on Save it
 * saves the number.
 */
#include "DirectDialTab.h"

#include "Wizard.h"

#include "../res/resource.h"

namespace {
constexpr int kNumberLimit = 40;
}

CTAB2::CTAB2() : CGuarded(IDD_DIRECT_TAB) {}

BEGIN_MESSAGE_MAP(CTAB2, CPropertyPage)
ON_EN_CHANGE(IDC_NUMBER, OnNumberChange)
ON_BN_CLICKED(IDC_NUMBER_ADD, OnAdd)
ON_BN_CLICKED(IDC_NUMBER_SAVE, OnSave)
ON_BN_CLICKED(IDC_EDIT_COVER, OnEditCover)
END_MESSAGE_MAP()

BOOL CTAB2::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_Number.SubclassDlgItem(IDC_NUMBER, this);
  m_AddButton.SubclassDlgItem(IDC_NUMBER_ADD, this);
  m_Number.LimitText(kNumberLimit);
  SetDlgItemText(IDC_NUMBER_LABEL, GetUIText(IDS_NUMBER_LABEL));
  m_AddButton.SetWindowText(GetUIText(IDS_NUMBER_ADD));
  SetDlgItemText(IDC_NUMBER_SAVE, GetUIText(IDS_NUMBER_SAVE));
  SetDlgItemText(IDC_EDIT_COVER, GetUIText(IDS_EDIT_COVER));
  m_Number.SetWindowText(L"");
  m_Number.SetFocus();
  m_AddArrow.LoadBitmap(IDB_ADD_ARROW);
  m_AddButton.SetPicture(m_AddArrow, CButtonVE_Image::kImageRight, TRUE);
  m_AddButton.EnableWindow(FALSE);
  // FALSE keeps the focus that SetFocus gave the number edit.
  return FALSE;
}

void CTAB2::OnNumberChange() {
  m_Number.GetWindowText(m_strNumber);
  m_AddButton.EnableWindow(!m_strNumber.IsEmpty());
}

void CTAB2::OnAdd() {
  // The edit is cleared only when the parent answers 1, so a number it refused stays there to be
  // corrected.
  if (GetParent()->SendMessage(WM_FAX_ADD_TYPED) == 1) m_Number.SetWindowText(L"");
  m_Number.SetFocus();
}

void CTAB2::OnSave() {
  GetParent()->SendMessage(WM_FAX_SAVE_TYPED);
  m_Number.SetFocus();
}

void CTAB2::OnEditCover() { GetParent()->SendMessage(WM_FAX_EDIT_COVER); }

BOOL CTAB2::PreTranslate(MSG* msg) {
  // Ctrl+Tab is left unhandled here so the recipients dialog can switch tabs.
  if (IsCtrlTab(msg)) return FALSE;  // for the recipients dialog
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (msg->hwnd == m_Number.GetSafeHwnd() || msg->hwnd == m_AddButton.GetSafeHwnd()) {
      // Enter in the edit always asks the parent to add, even with Add disabled; on the Add button
      // it works only while Add is enabled.
      if (m_AddButton.IsWindowEnabled() || msg->hwnd == m_Number.GetSafeHwnd()) OnAdd();
      return TRUE;
    }
    if (msg->hwnd == GetDlgItem(IDC_NUMBER_SAVE)->GetSafeHwnd()) {
      OnSave();
      return TRUE;
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}
