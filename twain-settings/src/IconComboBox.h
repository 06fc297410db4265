// The owner-drawn drop-down list with an icon in front of every item (the
// settings page's mode list): each item's data is the icon drawn for it.
#pragma once

#include <win/afxcmn.h>

#include <vector>

class CIconComboBox : public CComboBox {
 public:
  CIconComboBox(int iconWidth = 16, int iconHeight = 16) : iconWidth_(iconWidth), iconHeight_(iconHeight) {}

  // Binds the dialog's control and gives its items their measured height
  // (the control asked for it before it was bound).
  BOOL Bind(UINT id, CWnd* parent);
  // Appends the text with the icon of the library's resources; -1 when there
  // is no such icon, else the item's index.
  int AddIconItem(UINT iconId, LPCWSTR text);
  // Appends (or inserts at `index`) the path as the item's text with the
  // first icon of that file; -1 when the file has none, else the item's
  // index. The control destroys the icons it extracted.
  int AddFileIconItem(LPCWSTR path);
  int InsertFileIconItem(int index, LPCWSTR path);
  void SelectItem(int index) { SetCurSel(index); }
  // Selects the item whose text is `text` (as the combo box compares, without
  // regard to case), or the first item when none is.
  void SelectItemByText(LPCWSTR text);
  // Delete one item; the remaining count, or CB_ERR when there is no such item.
  int DeleteIconItem(int index);
  int DeleteIconItemByText(LPCWSTR text);
  ~CIconComboBox() override;

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  // The icon and the text of one item.
  virtual void DrawItemContent(LPDRAWITEMSTRUCT item, BOOL selected);

 private:
  int InsertFileIcon(int index, LPCWSTR path);

  int iconWidth_;
  int iconHeight_;
  std::vector<HICON> fileIcons_;  // extracted here, destroyed here
};
