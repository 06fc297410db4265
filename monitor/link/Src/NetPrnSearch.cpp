/*
 * Runs the NETD search into a two-column list of model and address, first the IPv4 devices and
 * then those of each local link-local IPv6 address, and preselects the row of the monitored
 * address. On OK it records the chosen address, which GetSelectedAddress and
 * RunNetworkPrinterSearch read after the dialog closes.
 */
#include "Src/NetPrnSearch.h"

#include "Data/LinkState.h"

#include <win/commctrl.h>
#include <win/resources.h>

namespace {

constexpr int kModelColumnWidth = 238;
constexpr int kAddressColumnWidth = 150;
constexpr int kMaxModelChars = 63;

}  // namespace

BEGIN_MESSAGE_MAP(CNetPrnSearch, CDialog)
ON_BN_CLICKED(IDC_SEARCH_UPDATE, OnBnClickedUpdate)
END_MESSAGE_MAP()

CNetPrnSearch::CNetPrnSearch(CWnd* parent) : CGuarded(IDD_NET_PRN_SEARCH, parent) {}

void CNetPrnSearch::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PRINTER_LIST, m_lstPrinter);
}

// m_strAddress is assigned only by OnOK, so it stays empty when OK chose nothing.
int CNetPrnSearch::GetSelectedAddress(CString& address) const {
  address = m_strAddress;
  return m_bSelected;
}

BOOL CNetPrnSearch::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bSelected = 0;
  InitList();
  RunSearch();
  return TRUE;
}

void CNetPrnSearch::InitList() {
  m_lstPrinter.SetExtendedStyle(m_lstPrinter.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_lstPrinter.DeleteAllItems();
  CString heading;
  heading.LoadString(IDS_PRINTER_NAME_COLUMN);
  m_lstPrinter.InsertColumn(0, heading, LVCFMT_LEFT, kModelColumnWidth);
  heading.LoadString(IDS_IP_ADDRESS_COLUMN);
  m_lstPrinter.InsertColumn(1, heading, LVCFMT_LEFT, kAddressColumnWidth);
}

void CNetPrnSearch::OnBnClickedUpdate() { RunSearch(); }

// The update button is off while the search runs, so a click cannot start a second one.
// m_nItemCount restarts at zero because InsertRows uses it as the insert position.
void CNetPrnSearch::RunSearch() {
  BeginWaitCursor();
  CWnd* update = GetDlgItem(IDC_SEARCH_UPDATE);
  if (update) update->EnableWindow(FALSE);
  m_nItemCount = 0;
  m_lstPrinter.DeleteAllItems();

  SearchIPv4();
  for (const CString& local : LocalLinkLocalAddresses()) {
    m_strLocalAddress = local;
    InsertRows(SearchIPv6Devices(local));
  }

  EndWaitCursor();
  if (update) update->EnableWindow(TRUE);
  m_lstPrinter.SetFocus();
  // With no monitored address, InsertRows selected nothing, so the first row takes the selection.
  if (GetCurrentAddressNoZone().empty())
    m_lstPrinter.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CNetPrnSearch::SearchIPv4() { InsertRows(SearchIPv4Devices()); }

void CNetPrnSearch::InsertRows(const NetdDevices& devices) {
  const std::wstring monitored = GetCurrentAddressNoZone();
  for (const NetdDevice& device : devices) {
    // Each batch is appended after the previous one. Model names are cut to 63 characters.
    const int row = m_lstPrinter.InsertItem(m_nItemCount, device.model.Left(kMaxModelChars));
    ++m_nItemCount;
    m_lstPrinter.SetItemText(row, 1, device.address);
    // Only an exact text match with the monitored address selects the row and scrolls it into
    // view.
    if (!monitored.empty() && monitored == static_cast<LPCWSTR>(device.address)) {
      m_lstPrinter.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_lstPrinter.EnsureVisible(row, FALSE);
    }
  }
}

// A selected row gives its address column. With no selection, a status byte reading
// kStateNotAnswering gives DefaultDeviceAddress. Otherwise nothing is chosen. The dialog ends with
// IDOK in every case.
void CNetPrnSearch::OnOK() {
  const int selected = m_lstPrinter.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) {
    m_strAddress = m_lstPrinter.GetItemText(selected, 1);
    m_bSelected = 1;
  } else if (TYVDataSnapshot().NormalUse[kStatusStateByte] == kStateNotAnswering) {
    m_strAddress = DefaultDeviceAddress;
    m_bSelected = 1;
  } else {
    m_bSelected = 0;
  }
  EndDialog(IDOK);
}

// Cancel returns false and leaves `address` as it was.
bool RunNetworkPrinterSearch(CString& address) {
  CNetPrnSearch search;
  if (search.DoModal() != IDOK) return false;
  search.GetSelectedAddress(address);
  return true;
}
