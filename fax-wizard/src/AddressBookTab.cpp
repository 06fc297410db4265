/*
 * Builds the address-book tab and holds the job's state. The constructor reads the book file and
 * empties the recipient list. FillList then stores each list row's book position as its item data,
 * so selecting, sorting and adding all lead back to the book through that position. AddSelected
 * checks the selected contact or group and appends it to m_Recipients, marking a group with
 * inRecipients so it is not added twice. SaveAddressBook hides those marks from the file but keeps
 * them in memory. Read failures found before the window exists are reported in OnInitDialog.
 */
#include "AddressBookTab.h"

#include "Wizard.h"

#include "../res/resource.h"

#include <platform/ext.h>
#include <win/kernel.h>

namespace {
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kGroupImage = 1;

void ShowWriteFailure(HWND owner, const wchar_t* text) { MessageBoxW(owner, text, L"Error", 0xF0); }
// A file read as the dialog opened that could not be read: left as it is.
void ShowReadFailure(HWND owner, const wchar_t* text, DWORD error) {
  // The failure text is followed by a blank line and the system's text for the error code.
  ShowWriteFailure(owner, (text + (L"\n\n" + platform::ext::errorText(error))).c_str());
}
}  // namespace

// The book is read before the dialog has a window, so a Damaged state is only reported later, in
// OnInitDialog, with m_hWnd as owner.
CTAB1::CTAB1() : CGuarded(IDD_ADDRESS_TAB), m_BookFile(Files().m_strAddressBookFile) {
  m_BookFile.Load(m_Book);
  m_Recipients.Reset();
}

BEGIN_MESSAGE_MAP(CTAB1, CPropertyPage)
ON_CBN_SELCHANGE(IDC_SUBJECT, OnSubjectChange)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_BOOK_LIST, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_BOOK_LIST, OnListDoubleClick)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_BOOK_LIST, OnColumnClick)
ON_BN_CLICKED(IDC_BOOK_ADD, OnAddClicked)
END_MESSAGE_MAP()

BOOL CTAB1::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_List.SubclassDlgItem(IDC_BOOK_LIST, this);
  m_Subject.SubclassDlgItem(IDC_SUBJECT, this);
  m_AddButton.SubclassDlgItem(IDC_BOOK_ADD, this);
  SetDlgItemText(IDC_BOOK_LABEL, GetUIText(IDS_BOOK_LABEL));
  SetDlgItemText(IDC_SUBJECT_LABEL, GetUIText(IDS_SUBJECT_LABEL));
  m_AddButton.SetWindowText(GetUIText(IDS_BOOK_ADD));

  m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_List.InsertColumn(0, GetUIText(IDS_COLUMN_NAME), LVCFMT_LEFT, 95);
  m_List.InsertColumn(1, GetUIText(IDS_COLUMN_COMPANY), LVCFMT_LEFT, 95);
  m_List.InsertColumn(2, GetUIText(IDS_COLUMN_FAX), LVCFMT_LEFT, 100);
  // Magenta pixels in the bitmap are drawn transparent; image kGroupImage marks group rows.
  m_Images.Create(IDB_LIST_IMAGES, 16, 1, kMagenta);
  m_List.SetImageList(&m_Images, LVSIL_SMALL);
  // Subject 0 lists every entry, matching the combo selection set below.
  FillList(0);

  m_Subject.InsertString(0, GetUIText(IDS_SUBJECT_ALL));
  m_Subject.InsertString(1, GetUIText(IDS_SUBJECT_GROUPS));
  m_Subject.InsertString(2, GetUIText(IDS_SUBJECT_CONTACTS));
  m_Subject.SetCurSel(0);

  m_AddArrow.LoadBitmap(IDB_ADD_ARROW);
  m_AddButton.SetPicture(m_AddArrow, CButtonVE_Image::kImageRight, TRUE);
  m_AddButton.EnableWindow(FALSE);
  if (m_List.GetItemCount() > 0) m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (m_BookFile.state() == AddressBookFile::State::Damaged)
    ShowReadFailure(m_hWnd, L"Read address book file failure", m_BookFile.error());
  // The cover defaults come from the ticket file; a nonzero m_nCoverIniUnread is the error that
  // stopped the read.
  ReadCoverDefaults(Files().m_strTicketFile, m_Cover);
  if (m_Cover.m_nCoverIniUnread != ERROR_SUCCESS)
    ShowReadFailure(m_hWnd, L"Read cover page file failure", m_Cover.m_nCoverIniUnread);
  return TRUE;
}

// Rows are appended in book order. For a book [contact A, group G, contact B] with subject 2, the
// rows are A (data 0) and B (data 2).
void CTAB1::FillList(int subject) {
  m_List.DeleteAllItems();
  int row = 0;
  for (uint32_t p = 0; p < m_Book.GetCount(); ++p) {
    const tagAddressRecord& r = *m_Book.Record(p);
    if ((subject == 1 && r.type != kGroup) || (subject == 2 && r.type != kContact)) continue;
    const int item = r.type == kGroup ? m_List.InsertItem(row, FieldText(r.name).c_str(), kGroupImage)
                                      : m_List.InsertItem(row, FieldText(r.name).c_str());
    m_List.SetItemText(item, 1, FieldText(r.company).c_str());
    m_List.SetItemText(item, 2, FieldText(r.fax).c_str());
    // The item data is the book position, so it stays correct however the rows are later sorted.
    m_List.SetItemData(item, p);
    ++row;
  }
}

void CTAB1::UpdateAddButton() { m_AddButton.EnableWindow(m_List.GetNextItem(-1, LVNI_SELECTED) >= 0); }

int CTAB1::SelectedEntry() const {
  const int item = m_List.GetNextItem(-1, LVNI_SELECTED);
  return item < 0 ? -1 : static_cast<int>(m_List.GetItemData(item));
}

// The refilled list is in book order with no selection, so Add is disabled until row 0 is selected
// again.
void CTAB1::OnSubjectChange() {
  RefillList();
  UpdateAddButton();
  if (m_List.GetItemCount() > 0) {
    m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.SetFocus();
  }
}

// count is the recipient total the addition would give; it is checked against kMaxEntries before
// anything is added. With no selection, nothing is added but the parent is still told.
void CTAB1::AddSelected() {
  const int entry = SelectedEntry();
  tagAddressRecord* record = entry < 0 ? nullptr : m_Book.Record(static_cast<uint32_t>(entry));
  // A book number that is not a fax number stays in the book and is not sent.
  bool skipped = false;
  if (record) {
    int count = m_Recipients.GetCount();
    std::vector<uint16_t> members;
    if (record->type == kContact) {
      // A contact is refused when its position is already a key in the recipient list.
      if (m_Recipients.FindKey(entry) >= 0) {
        ShowError(m_hWnd, IDS_ALREADY_LISTED);
        return;
      }
      if (!IsValidFaxNumber(*record)) {
        ShowError(m_hWnd, IDS_BAD_FAX_NUMBER);
        return;
      }
      ++count;
    } else {
      if (record->inRecipients == 1) {
        ShowError(m_hWnd, IDS_GROUP_ALREADY_ADDED);
        return;
      }
      // When SendableMembers returns fewer members than the group lists, the rest are left out and
      // reported after the addition; a group with none left is refused.
      members = SendableMembers(m_Book, *record);
      skipped = members.size() < record->members.size();
      if (skipped && members.empty()) {
        ShowError(m_hWnd, IDS_BAD_FAX_NUMBER);
        return;
      }
      // The group is marked before the capacity check and unmarked if the check fails.
      record->inRecipients = 1;
      // Only members not yet in the list raise the count: for members 3, 5 and 7 with 5 already
      // listed, count grows by 2.
      for (uint16_t member : members) count += m_Recipients.FindKey(member) < 0 ? 1 : 0;
    }
    if (count > CRecipientArray::kMaxEntries) {
      record->inRecipients = 0;
      ShowError(m_hWnd, IDS_LIST_FULL);
      return;
    }
    if (record->type == kContact) {
      m_Recipients.AddEntry(*record, false);
    } else {
      for (uint16_t member : members) m_Recipients.AddEntry(*m_Book.Record(member), false);
    }
  }
  GetParent()->SendMessage(WM_FAX_SHOW_ADDED);
  if (skipped) ShowError(m_hWnd, IDS_BAD_FAX_NUMBER);
}

// Clicking a new column sorts it ascending; clicking the sorted column again flips the direction.
void CTAB1::OnColumnClick(NMHDR* header, LRESULT*) {
  const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
  SortList(column, column != m_nSortColumn || !m_bSortAscending);
}

void CTAB1::SortList(int column, bool ascending) {
  if (column < 0 || column >= 3 || m_List.GetItemCount() == 0) return;
  m_nSortColumn = column;
  m_bSortAscending = ascending;
  SortRange(column, ascending, 0, m_List.GetItemCount() - 1);
}

// A quicksort in place over the rows, comparing code units; rows with equal
// keys are never swapped with each other.
void CTAB1::SortRange(int column, bool ascending, int low, int high) {
  if (high <= low) return;
  // The pivot is a copy of the text, so swaps that move the pivot row do not change it.
  const CString pivot = m_List.GetItemText((low + high) / 2, column);
  auto before = [&](const CString& a, const CString& b) { return ascending ? wcscmp(a, b) < 0 : wcscmp(a, b) > 0; };
  int lo = low, hi = high;
  while (lo <= hi) {
    while (lo < high && before(m_List.GetItemText(lo, column), pivot)) ++lo;
    while (hi > low && before(pivot, m_List.GetItemText(hi, column))) --hi;
    if (lo <= hi) {
      // Both indices still advance past a pair with equal text.
      if (m_List.GetItemText(lo, column) != m_List.GetItemText(hi, column)) SwapRows(lo, hi);
      ++lo;
      --hi;
    }
  }
  if (low < hi) SortRange(column, ascending, low, hi);
  if (lo < high) SortRange(column, ascending, lo, high);
}

// Moves the three texts together with image, state and item data, so the selection and the book
// position travel with the row.
void CTAB1::SwapRows(int a, int b) {
  struct Row {
    CString texts[3];
    LVITEMW item{};
  } rows[2];
  for (int i = 0; i < 2; ++i) {
    const int index = i == 0 ? a : b;
    for (int c = 0; c < 3; ++c) rows[i].texts[c] = m_List.GetItemText(index, c);
    rows[i].item.mask = LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
    rows[i].item.iItem = index;
    rows[i].item.stateMask = static_cast<UINT>(-1);
    m_List.GetItem(&rows[i].item);
  }
  for (int i = 0; i < 2; ++i) {
    const int index = i == 0 ? b : a;
    for (int c = 0; c < 3; ++c) m_List.SetItemText(index, c, rows[i].texts[c]);
    rows[i].item.iItem = index;
    m_List.SetItem(&rows[i].item);
  }
}

BOOL CTAB1::PreTranslate(MSG* msg) {
  // Ctrl+Tab is left undispatched and skips the page's own handling.
  if (IsCtrlTab(msg)) return FALSE;  // for the recipients dialog
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (msg->hwnd == m_List.GetSafeHwnd() || msg->hwnd == m_AddButton.GetSafeHwnd())) {
    // Enter in the list or on the Add button adds the selection; returning TRUE keeps the key from
    // being dispatched.
    AddSelected();
    return TRUE;
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

bool CTAB1::WriteTicket() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Honorific 0 means none and gives an empty text.
  const CString honorific = m_Cover.m_nHonorific > 0 ? GetUIText(HonorificTextNumber(m_Cover.m_nHonorific)) : CString();
  if (::WriteTicket(Files().m_strTicketFile, m_Recipients, m_Cover, honorific.GetString(), now)) return true;
  ShowWriteFailure(m_hWnd, L"Write ticket file failure");
  return false;
}

bool CTAB1::SaveAddressBook() {
  std::vector<uint8_t> marks;
  // The marks are kept by position; Save takes the book as const, so the count is the same for the
  // restore below.
  for (uint32_t p = 0; p < m_Book.GetCount(); ++p) marks.push_back(m_Book.Record(p)->inRecipients);
  m_Book.ClearRecipientMarks();
  const bool saved = m_BookFile.Save(m_Book);
  // The marks are restored even after a failed save, because AddSelected relies on them to refuse
  // a group added twice.
  for (uint32_t p = 0; p < m_Book.GetCount(); ++p) m_Book.Record(p)->inRecipients = marks[p];
  if (!saved) ShowWriteFailure(m_hWnd, L"Write address book file failure");
  return saved;
}

// A Damaged book is never saved, because Save refuses to overwrite it.
bool CTAB1::CanSaveToBook() const { return !m_Book.IsFull() && m_BookFile.state() != AddressBookFile::State::Damaged; }
