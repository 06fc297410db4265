// The owner-drawn drop-down list with an icon in front of every item (the
// settings page's mode list): each item's data is the icon drawn for it.
#pragma once

#include <win/afxcmn.h>

class CIconComboBox : public CComboBox {
 public:
  CIconComboBox(int iconWidth = 16, int iconHeight = 16) : iconWidth_(iconWidth), iconHeight_(iconHeight) {}

  // Binds the dialog's control and gives its items their measured height
  // (the control asked for it before it was bound).
  BOOL Bind(UINT id, CWnd* parent);
  // Appends the text with the icon of the library's resources; -1 when there
  // is no such icon, else the item's index.
  int AddIconItem(UINT iconId, LPCWSTR text);
  void SelectItem(int index) { SetCurSel(index); }

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  // The icon and the text of one item.
  virtual void DrawItemContent(LPDRAWITEMSTRUCT item, BOOL selected);

 private:
  int iconWidth_;
  int iconHeight_;
};
