/*
 * Keeps up to five child dialogs, with their template ids and titles, in parallel arrays that
 * AddPage fills. Show creates each page inside the tab control and inserts its tab, then
 * SetPageRect places every page below the first tab's rectangle with only the first visible. A
 * left click records the focused tab and, when the Job Log tab is selected among more than two
 * tabs, asks the main window for the job list.
 */
#include "TabSheet.h"

#include "MainTimers.h"
#include "MonitorGlobals.h"

#include <Data/LinkState.h>

#include <win/commctrl.h>

namespace {
constexpr int kJobLogTab = 1;
constexpr int kJobListRequest = 9;
}  // namespace

BEGIN_MESSAGE_MAP(CTabSheet, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void InsertTab(HWND tabControl, int index, LPCWSTR title) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(title);
  ::SendMessageW(tabControl, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

BOOL CTabSheet::AddPage(LPCWSTR title, CDialog* page, UINT templateId) {
  // With five pages held, a sixth is refused before any slot is written, so the count never passes
  // kMaxPages.
  if (m_nNumOfPages == kMaxPages) return FALSE;
  m_pPages[m_nNumOfPages] = page;
  m_nIDs[m_nNumOfPages] = templateId;
  m_lpszTitles[m_nNumOfPages] = title;
  ++m_nNumOfPages;
  return TRUE;
}

void CTabSheet::Show() {
  for (int i = 0; i < m_nNumOfPages; ++i) {
    m_pPages[i]->Create(m_nIDs[i], this);
    InsertTab(m_hWnd, i, m_lpszTitles[i]);
  }
  // Visibility is set only after every page exists, so the first page is the one shown.
  for (int i = 0; i < m_nNumOfPages; ++i) m_pPages[i]->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
  SetPageRect();
}

void CTabSheet::SetPageRect() {
  RECT client{}, tab{};
  GetClientRect(&client);
  SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  // The pages start one pixel below the first tab. For a 400x300 client with the tab at left 2 and
  // bottom 22, they go to (2,23) at 396x275.
  const int x = tab.left, y = tab.bottom + 1;
  const int width = client.right - tab.left - 2, height = client.bottom - tab.bottom - 3;
  for (int i = 0; i < m_nNumOfPages; ++i) {
    ::SetWindowPos(m_pPages[i]->m_hWnd, HWND_TOP, x, y, width, height, i == 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  }
}

void CTabSheet::OnLButtonDown(UINT flags, CPoint point) {
  // The base handler runs first, so the tab control has already changed its selection before
  // TCM_GETCURSEL reads it.
  CWnd::OnLButtonDown(flags, point);
  const int focus = static_cast<int>(SendMessage(TCM_GETCURFOCUS));
  if (focus != m_nCurrentPage) m_nCurrentPage = focus;
  // A JobLogRequested of 1 suppresses the request, and the flag is reset to 0 after every click,
  // so it holds back one click at most.
  if (SendMessage(TCM_GETITEMCOUNT) > 2 && SendMessage(TCM_GETCURSEL) == kJobLogTab && JobLogRequested != 1) {
    AskForData(MainWindowHandle, kJobListRequest);
  }
  JobLogRequested = 0;
}
