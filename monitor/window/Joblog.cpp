/*
 * The Job Log tab sets up a five-column report list on init. On WM_DATA_JOBLOG it ends the shared
 * data wait for the job list request. It then rebuilds the list from a snapshot of the device
 * record.
 */
#include "Joblog.h"

#include "JobHistory.h"
#include "ListView.h"
#include "MainTimers.h"
#include "ResourceText.h"
#include "resource.h"

#include <Data/LinkState.h>

#include <win/commctrl.h>

namespace {

// The job list's request id; DataArrived ends the shared wait only while this id is the awaited
// one.
constexpr int kJobListRequest = 9;

}  // namespace

BEGIN_MESSAGE_MAP(CJoblog, CDialog)
ON_MESSAGE(WM_DATA_JOBLOG, OnJobData)
END_MESSAGE_MAP()

void FocusAboutButton() {
  // Does nothing when the main window has no About button.
  if (HWND about = ::GetDlgItem(MainWindowHandle, IDC_ABOUT)) ::SetFocus(about);
}

BOOL CJoblog::OnInitDialog() {
  CDialog::OnInitDialog();
  JobLogWindow = m_hWnd;
  HWND list = ::GetDlgItem(m_hWnd, IDC_JOB_LIST);
  listview::AddExtendedStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const struct {
    UINT heading;
    int width;
  } columns[] = {{IDS_USER_NAME_COLUMN, 110},
                 {IDS_FILE_NAME_COLUMN, 230},
                 {IDS_PAGES_COLUMN, 65},
                 {IDS_START_DATE_COLUMN, 110},
                 {IDS_STATUS_COLUMN, 160}};
  // This column order fixes the cell indices OnJobData writes: 0 user, 1 file, 2 pages, 3 start
  // date, 4 status.
  for (int i = 0; i < 5; ++i) listview::InsertColumn(list, i, LoadText(columns[i].heading), columns[i].width);
  return TRUE;
}

BOOL CJoblog::PreTranslate(MSG* msg) {
  // Tab is consumed here and moves the focus out of the page to the main window's About button.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
    FocusAboutButton();
    return TRUE;
  }
  // Escape returns FALSE without the base class seeing it.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return FALSE;
  return CGuarded::PreTranslate(msg);
}

LRESULT CJoblog::OnJobData(WPARAM, LPARAM) {
  // A late answer still shows the jobs, but ends only its own wait.
  DataArrived(MainWindowHandle, kJobListRequest);
  HWND list = ::GetDlgItem(m_hWnd, IDC_JOB_LIST);
  // The list is emptied before each fill, so rows from earlier answers never stay.
  listview::DeleteAllRows(list);
  const tagTYVData record = TYVDataSnapshot();
  // Each span covers 20 entries of 64 bytes, 1280 bytes, taken from one snapshot so that both
  // arrays match.
  const auto rows = JobHistoryRows(JobArray(&record.JobArrayA[0][0], kJobEntries * 64),
                                   JobArray(&record.JobArrayB[0][0], kJobEntries * 64));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // InsertRow creates row r with its column-0 text; the SetCell calls then fill the other cells
    // of that row.
    listview::InsertRow(list, r, rows[r].userName);
    listview::SetCell(list, r, 4, rows[r].status);
    listview::SetCell(list, r, 1, rows[r].fileName);
    listview::SetCell(list, r, 2, rows[r].pages);
    listview::SetCell(list, r, 3, rows[r].startDate);
  }
  return 0;
}
