// The main window's tab control: it holds up to five child dialogs, one per
// tab, creates them inside itself and sizes them to its display area.
#pragma once

#include <Src/Boundary.h>
#include <win/afxwin.h>

class CTabSheet : public CGuarded<CWnd> {
 public:
  static constexpr int kMaxPages = 5;

  CTabSheet() = default;
  ~CTabSheet() override = default;

  // Records a page; FALSE, changing nothing, when five are held.
  BOOL AddPage(LPCWSTR title, CDialog* page, UINT templateId);
  // Creates the pages and their tabs, shows the first.
  void Show();
  // Places every page in the display area, the first one shown.
  void SetPageRect();

  CDialog* m_pPages[kMaxPages] = {};
  UINT m_nIDs[kMaxPages] = {};
  LPCWSTR m_lpszTitles[kMaxPages] = {};
  int m_nNumOfPages = 0;
  int m_nCurrentPage = 0;

 protected:
  // A click on the Job Log tab while it is shown asks for the job list again.
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Adds a tab with a title at an index (TCM_INSERTITEM).
void InsertTab(HWND tabControl, int index, LPCWSTR title);
