// The address-book tab: the book as a list to filter and sort, and
// "Addmore-->", which adds the selected contact or group to the recipients.
// The tab owns the job's model: the book, the recipient list and the cover
// sheet, and writes the ticket.
#pragma once

#include "AddressBook.h"
#include "JobTicket.h"
#include "RecipientArray.h"

#include "Guard.h"
#include "ThemedButton.h"

#include <win/afxdlgs.h>

class CTAB1 : public CGuarded<CPropertyPage> {
 public:
  CTAB1();  // reads the address book

  BOOL OnInitDialog() override;
  BOOL PreTranslate(MSG* msg) override;

  // Lists all entries (subject 0), the groups (1) or the contacts (2).
  void FillList(int subject);
  void RefillList() { FillList(m_Subject.GetCurSel()); }
  void UpdateAddButton();
  void AddSelected();
  void SortList(int column, bool ascending);
  // The list item's address-book index, -1 without a selection.
  int SelectedEntry() const;
  // Writes the ticket; false (after telling the user) when it could not.
  bool WriteTicket();
  // Saves the book without its recipient marks (kept in memory); false, after
  // telling the user, when the file was not written.
  bool SaveAddressBook();
  // A contact can be saved into the book: it has room and was read sound.
  bool CanSaveToBook() const;

  CZKAAddressBookDB m_Book;
  AddressBookFile m_BookFile;
  CRecipientArray m_Recipients;
  CoverPageSettings m_Cover;
  CListCtrl m_List;
  CComboBox m_Subject;
  CButtonVE_Image m_AddButton;
  CBitmap m_AddArrow;
  int m_nSortColumn = -1;
  bool m_bSortAscending = true;

 protected:
  afx_msg void OnSubjectChange();
  afx_msg void OnItemChanged(NMHDR*, LRESULT*) { UpdateAddButton(); }
  afx_msg void OnListDoubleClick(NMHDR*, LRESULT*) { AddSelected(); }
  afx_msg void OnColumnClick(NMHDR* header, LRESULT*);
  afx_msg void OnAddClicked() { AddSelected(); }
  DECLARE_MESSAGE_MAP()

 private:
  void SortRange(int column, bool ascending, int low, int high);
  void SwapRows(int a, int b);
  CImageList m_Images;
};
