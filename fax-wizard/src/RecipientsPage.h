// The recipients dialog, the wizard's one top-level window: the two tabs on
// the left, the job's settings, the recipients tree, its count, Delete, Ok
// and Cancel on the right. The tabs change the recipient list and ask this
// dialog, by message, to show the change.
#pragma once

#include "AddressBookTab.h"
#include "DirectDialTab.h"

#include "Guard.h"

#include <win/afxwin.h>

#include <vector>

// The tab control that shows one page window per tab.
class CIbTabCtrl : public CGuarded<CTabCtrl> {
 public:
  void AddPage(const CString& title, CWnd* page);
  void ShowPage(CWnd* page);
  void SelectTab(int position);
  int CurrentPosition() const { return m_nCurrent; }

  std::vector<CWnd*> m_aPages;
  int m_nCurrent = 0;

 protected:
  afx_msg void OnSelChange(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};

// 1 when the dialog's font asks for the contact editor with readings.
extern int g_nUseReadingFields;

class CRecipientsPage : public CGuarded<CDialog> {
 public:
  CRecipientsPage();
  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter does not close the dialog
  BOOL PreTranslate(MSG* msg) override;

  CTAB1 m_Tab1;
  CTAB2 m_Tab2;
  CIbTabCtrl m_Tabs;
  CTreeCtrl m_Tree;

 protected:
  afx_msg LRESULT OnShowAdded(WPARAM, LPARAM);
  afx_msg LRESULT OnAddTyped(WPARAM, LPARAM);
  afx_msg LRESULT OnSaveTyped(WPARAM, LPARAM);
  afx_msg LRESULT OnEditCover(WPARAM, LPARAM);
  afx_msg void OnConfirm();
  afx_msg void OnCancelClicked() { EndDialog(IDCANCEL); }
  afx_msg void OnDelete();
  afx_msg void OnTreeSelChanging(NMHDR* header, LRESULT* result);
  afx_msg void OnTreeExpanded(NMHDR* header, LRESULT* result);
  afx_msg void OnTreeKeyDown(NMHDR* header, LRESULT* result);
  afx_msg void OnTreeDoubleClick(NMHDR*, LRESULT* result);
  afx_msg BOOL OnHelpInfo(HELPINFO*);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshCount();
  HTREEITEM InsertItem(const CString& text, int image, DWORD_PTR data, HTREEITEM parent = TVI_ROOT);
  CString EntryText(const tagAddressRecord& record) const;
  void DeleteSelected();
  void UpdateSaveButton();

  CImageList m_Images;
  HTREEITEM m_hDeleteFollowUp = nullptr;
  bool m_bFollowUpExpanded = false;
};
