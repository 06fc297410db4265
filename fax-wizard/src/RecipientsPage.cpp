/*
 * Runs the recipients dialog: a tab control switching between the address-book page and the
 * direct-dial page, beside a tree that mirrors the recipient list m_Tab1.m_Recipients.
 * WM_FAX_SHOW_ADDED shows the book entry just added as tree items, WM_FAX_ADD_TYPED adds a typed
 * number to the list and the tree, WM_FAX_SAVE_TYPED stores it as a contact, and WM_FAX_EDIT_COVER
 * edits the cover sheet. Each tree item's data is its recipient key, which deletion hands back to
 * ReleaseKey.
 */
#include "RecipientsPage.h"

#include "ContactEditor.h"
#include "CoverEditor.h"
#include "Wizard.h"

#include "../res/resource.h"

#include <win/profile.h>

#include <memory>

namespace {
// Positions in the IDB_TREE_IMAGES strip, whose magenta pixels are drawn transparent.
constexpr int kContactImage = 0;
constexpr int kGroupImage = 1;
constexpr int kTypedImage = 2;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
}  // namespace

// Set once in OnInitDialog from the face name of the dialog's font, and read by OnSaveTyped to
// choose the contact editor.
int g_nUseReadingFields = 0;

// --- CIbTabCtrl -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIbTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

void CIbTabCtrl::AddPage(const CString& title, CWnd* page) {
  // A tab and its page share a position, the index into m_aPages; the page stays hidden until
  // ShowPage.
  InsertItem(GetItemCount(), title);
  page->ShowWindow(SW_HIDE);
  m_aPages.push_back(page);
}

// Hides the current page and moves the given one below the tab headers (item.bottom), converting
// the tab's screen rectangle to the parent's client coordinates. m_nCurrent is left to the caller,
// which must set it afterwards so that the next call hides the right page.
void CIbTabCtrl::ShowPage(CWnd* page) {
  if (m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_aPages.size())) m_aPages[m_nCurrent]->ShowWindow(SW_HIDE);
  CWnd* parent = GetParent();
  CRect tab, parentClient, item, client;
  GetWindowRect(&tab);
  parent->GetClientRect(&parentClient);
  parent->ClientToScreen(&parentClient);
  GetItemRect(0, &item);
  GetClientRect(&client);
  page->SetWindowPos(&CWnd::wndTop, tab.left - parentClient.left + 1, tab.top - parentClient.top + item.bottom + 1,
                     client.Width() - 2 * item.left, client.Height() - 2 * item.top - item.bottom, SWP_SHOWWINDOW);
}

void CIbTabCtrl::SelectTab(int position) {
  if (position < 0 || position >= static_cast<int>(m_aPages.size())) return;
  // SetCurSel sends no TCN_SELCHANGE, so the page is shown here rather than by OnSelChange.
  SetCurSel(position);
  ShowPage(m_aPages[position]);
  m_nCurrent = position;
}

void CIbTabCtrl::OnSelChange(NMHDR*, LRESULT* result) {
  // GetCurFocus gives the tab just chosen; an out-of-range position leaves the shown page as it
  // is.
  const int position = GetCurFocus();
  if (position >= 0 && position < static_cast<int>(m_aPages.size())) {
    ShowPage(m_aPages[position]);
    m_nCurrent = position;
  }
  *result = 0;
}

// --- CRecipientsPage --------------------------------------------------------------

CRecipientsPage::CRecipientsPage() : CGuarded(IDD_RECIPIENTS) {}

BEGIN_MESSAGE_MAP(CRecipientsPage, CDialog)
ON_MESSAGE(WM_FAX_SHOW_ADDED, OnShowAdded)
ON_MESSAGE(WM_FAX_ADD_TYPED, OnAddTyped)
ON_MESSAGE(WM_FAX_SAVE_TYPED, OnSaveTyped)
ON_MESSAGE(WM_FAX_EDIT_COVER, OnEditCover)
ON_BN_CLICKED(IDC_RECIPIENTS_OK, OnConfirm)
ON_BN_CLICKED(IDC_RECIPIENTS_CANCEL, OnCancelClicked)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_NOTIFY(TVN_SELCHANGING, IDC_RECIPIENT_TREE, OnTreeSelChanging)
ON_NOTIFY(TVN_ITEMEXPANDED, IDC_RECIPIENT_TREE, OnTreeExpanded)
ON_NOTIFY(TVN_KEYDOWN, IDC_RECIPIENT_TREE, OnTreeKeyDown)
ON_NOTIFY(NM_DBLCLK, IDC_RECIPIENT_TREE, OnTreeDoubleClick)
ON_WM_HELPINFO()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CRecipientsPage::OnInitDialog() {
  CDialog::OnInitDialog();
  // m_Tabs must be attached before AddPage and ShowPage below use its window.
  m_Tabs.SubclassDlgItem(IDC_TABS, this);
  m_Tree.SubclassDlgItem(IDC_RECIPIENT_TREE, this);
  SetWindowText(GetUIText(IDS_RECIPIENTS_CAPTION));
  SetDlgItemText(IDC_TABS_LABEL, GetUIText(IDS_TABS_LABEL));
  SetDlgItemText(IDC_JOB_FRAME, GetUIText(IDS_JOB_FRAME));

  // The job's settings come from the ticket's [JOB] section; a missing key reads as 0.
  const wchar_t* ticket = Files().m_strTicketFile.c_str();
  const auto setting = [ticket](const wchar_t* key) {
    return static_cast<int>(GetPrivateProfileIntW(L"JOB", key, 0, ticket));
  };
  SetDlgItemText(IDC_PAPER_TEXT, GetUIText(IDS_PAPER_LABEL) + L" " + PaperText(setting(L"PaperSize")));
  SetDlgItemText(IDC_ORIENTATION_TEXT,
                 GetUIText(IDS_ORIENTATION_LABEL) + L" " + GetUIText(OrientationTextNumber(setting(L"Orientation"))));
  SetDlgItemText(IDC_RESOLUTION_TEXT,
                 GetUIText(IDS_RESOLUTION_LABEL) + L" " + GetUIText(FaxQualityTextNumber(setting(L"FaxQuality"))));

  SetDlgItemText(IDC_TREE_LABEL, GetUIText(IDS_TREE_LABEL));
  SetDlgItemText(IDC_DELETE, GetUIText(IDS_DELETE));
  SetDlgItemText(IDC_RECIPIENTS_OK, GetUIText(IDS_RECIPIENTS_OK));
  SetDlgItemText(IDC_RECIPIENTS_CANCEL, GetUIText(IDS_RECIPIENTS_CANCEL));
  RefreshCount();

  // When the label has no font, the face name stays empty, and the plain contact editor is used.
  LOGFONTW font{};
  if (CFont* labelFont = GetDlgItem(IDC_TABS_LABEL)->GetFont()) labelFont->GetLogFont(&font);
  g_nUseReadingFields = wcscmp(font.lfFaceName, L"MS PGothic") == 0 ? 1 : 0;

  GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
  m_Tab1.Create(IDD_ADDRESS_TAB, this);
  m_Tab2.Create(IDD_DIRECT_TAB, this);
  m_Tabs.AddPage(GetUIText(IDS_ADDRESS_TAB_TITLE), &m_Tab1);
  m_Tabs.AddPage(GetUIText(IDS_DIRECT_TAB_TITLE), &m_Tab2);
  m_Tabs.m_nCurrent = 0;
  m_Tabs.ShowPage(&m_Tab1);

  m_Images.Create(IDB_TREE_IMAGES, 16, 10, kMagenta);
  m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);

  GetDlgItem(IDC_RECIPIENTS_OK)->EnableWindow(FALSE);
  UpdateSaveButton();
  m_Tab1.m_Book.ClearRecipientMarks();
  // Made topmost and then at once not topmost, the dialog comes to the front without staying above
  // other windows.
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  return TRUE;
}

BOOL CRecipientsPage::PreTranslate(MSG* msg) {
  if (IsCtrlTab(msg)) {
    // Ctrl+Tab steps to the next tab and wraps: with two pages, position 1 goes to 0.
    m_Tabs.SelectTab((m_Tabs.CurrentPosition() + 1) % static_cast<int>(m_Tabs.m_aPages.size()));
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CRecipientsPage::RefreshCount() {
  wchar_t text[300];
  wsprintf(text, L"%s %d/%d", GetUIText(IDS_COUNT_LABEL).GetString(), m_Tab1.m_Recipients.GetCount(),
           CRecipientArray::kMaxEntries);
  SetDlgItemText(IDC_COUNT, text);
  GetDlgItem(IDC_RECIPIENTS_OK)->EnableWindow(m_Tab1.m_Recipients.GetCount() > 0);
}

void CRecipientsPage::UpdateSaveButton() { m_Tab2.GetDlgItem(IDC_NUMBER_SAVE)->EnableWindow(m_Tab1.CanSaveToBook()); }

CString CRecipientsPage::EntryText(const tagAddressRecord& record) const {
  return (FieldText(record.name) + L"  " + FieldText(record.fax)).c_str();
}

HTREEITEM CRecipientsPage::InsertItem(const CString& text, int image, DWORD_PTR data, HTREEITEM parent) {
  HTREEITEM item = m_Tree.InsertItem(text, image, image, parent, TVI_LAST);
  // The item data is the recipient key: a book position, or 1000 and up for a typed number.
  m_Tree.SetItemData(item, data);
  return item;
}

LRESULT CRecipientsPage::OnShowAdded(WPARAM, LPARAM) {
  const int entry = m_Tab1.SelectedEntry();
  if (entry >= 0) {
    const tagAddressRecord& record = *m_Tab1.m_Book.Record(static_cast<uint32_t>(entry));
    if (record.type == kContact) {
      m_Tree.SelectItem(InsertItem(EntryText(record), kContactImage, static_cast<DWORD_PTR>(entry)));
    } else {
      // A group becomes a parent item with one child per sendable member, each keyed by the
      // member's book position; the group is then selected and expanded.
      HTREEITEM group = InsertItem(FieldText(record.name).c_str(), kGroupImage, static_cast<DWORD_PTR>(entry));
      for (uint16_t member : SendableMembers(m_Tab1.m_Book, record))
        InsertItem(EntryText(*m_Tab1.m_Book.Record(member)), kContactImage, member, group);
      m_Tree.SelectItem(group);
      m_Tree.Expand(group, TVE_EXPAND);
    }
  }
  RefreshCount();
  return 1;
}

LRESULT CRecipientsPage::OnAddTyped(WPARAM, LPARAM) {
  const std::wstring number = TrimBlanks(m_Tab2.m_strNumber.GetString());
  CRecipientArray& recipients = m_Tab1.m_Recipients;
  tagAddressRecord record;
  // The checks run in order: an empty number, a full list, then bad characters or a number the fax
  // field cannot hold; each one shows its message and adds nothing.
  if (number.empty()) {
    ShowError(m_hWnd, IDS_BAD_FAX_NUMBER);
    return 0;
  }
  if (recipients.GetCount() >= CRecipientArray::kMaxEntries) {
    ShowError(m_hWnd, IDS_LIST_FULL);
    return 0;
  }
  if (!IsFaxNumberText(number) || !SetFieldText(record.fax, number)) {
    ShowError(m_hWnd, IDS_BAD_FAX_NUMBER);
    return 0;
  }
  // The first typed number gets key 1000 and the next 1001; ReleaseKey does not lower the typed
  // count.
  record.index = recipients.NextTypedKey();
  recipients.AddEntry(record, true);
  InsertItem(number.c_str(), kTypedImage, static_cast<DWORD_PTR>(record.index));
  RefreshCount();
  return 1;
}

LRESULT CRecipientsPage::OnSaveTyped(WPARAM, LPARAM) {
  CZKAAddressBookDB& book = m_Tab1.m_Book;
  // The editor with reading fields is used when g_nUseReadingFields is set; either one starts with
  // the number from the direct-dial edit.
  std::unique_ptr<CContact> editor =
      g_nUseReadingFields ? std::make_unique<CContact_DOM>(book, this) : std::make_unique<CContact>(book, this);
  m_Tab2.m_Number.GetWindowText(editor->m_strFax);
  if (editor->DoModal() != IDOK) return 0;
  tagAddressRecord record = editor->GetRecord();
  record.members.clear();
  if (book.AddRecord(std::move(record)) == CZKAAddressBookDB::kFull) return 0;
  // A contact that could not be saved is not shown as if it were.
  if (!m_Tab1.SaveAddressBook()) book.DeleteRecord(book.GetCount() - 1);
  m_Tab1.RefillList();
  UpdateSaveButton();
  return 0;
}

LRESULT CRecipientsPage::OnEditCover(WPARAM, LPARAM) {
  CCover editor(this);
  editor.Take(m_Tab1.m_Cover);
  if (editor.DoModal() == IDOK) editor.Give(m_Tab1.m_Cover);
  return 0;
}

void CRecipientsPage::OnConfirm() {
  // A ticket that could not be written keeps the dialog open: the job is not
  // reported as confirmed.
  if (m_Tab1.WriteTicket()) EndDialog(IDOK);
}

void CRecipientsPage::OnDelete() { DeleteSelected(); }

void CRecipientsPage::DeleteSelected() {
  HTREEITEM item = m_Tree.GetSelectedItem();
  if (!item) return;
  // The data is a recipient key; for a top-level item a key below 1000 is also a book position,
  // which is how a group item is found.
  const auto key = static_cast<int>(m_Tree.GetItemData(item));
  HTREEITEM parent = m_Tree.GetParentItem(item);
  // The item to select afterwards: for a member, the next visible item, which may be a sibling or
  // the next top-level item; for a top-level item, its next sibling, skipping its own children.
  HTREEITEM follow = parent ? m_Tree.GetNextItem(item, TVGN_NEXTVISIBLE) : m_Tree.GetNextSiblingItem(item);
  m_hDeleteFollowUp = follow;
  // follow counts as expanded when the item shown right after it is its first child;
  // OnTreeExpanded puts that state back after the next expansion.
  m_bFollowUpExpanded = follow && m_Tree.GetChildItem(follow) &&
                        m_Tree.GetNextItem(follow, TVGN_NEXTVISIBLE) == m_Tree.GetChildItem(follow);
  CRecipientArray& recipients = m_Tab1.m_Recipients;
  tagAddressRecord* group =
      key < CRecipientArray::kFirstTypedKey && !parent ? m_Tab1.m_Book.Record(static_cast<uint32_t>(key)) : nullptr;
  // A top-level contact or typed number releases its own key in the else branch; a group releases
  // each member it shows and clears its own in-recipients mark.
  if (group && group->type == kGroup) {
    // A group without members (from a damaged or hand-made book) goes too,
    // or it could never be removed.
    group->inRecipients = 0;
    for (HTREEITEM child = m_Tree.GetChildItem(item); child; child = m_Tree.GetNextSiblingItem(child))
      recipients.ReleaseKey(static_cast<int>(m_Tree.GetItemData(child)));
  } else {
    recipients.ReleaseKey(key);
  }
  m_Tree.DeleteItem(item);
  m_Tree.SelectItem(nullptr);
  GetDlgItem(IDC_DELETE)->EnableWindow(FALSE);
  RefreshCount();
  // A group item that lost its last member goes before the next selection is
  // chosen, so that an emptied tree hands the focus on.
  if (parent) {
    // Example: deleting a group's only shown member leaves the parent childless, so the group item
    // goes as well and its record loses its mark; otherwise the parent is expanded again.
    if (!m_Tree.GetChildItem(parent)) {
      if (tagAddressRecord* emptied = m_Tab1.m_Book.Record(static_cast<uint32_t>(m_Tree.GetItemData(parent))))
        emptied->inRecipients = 0;
      m_Tree.DeleteItem(parent);
    } else {
      m_Tree.Expand(parent, TVE_EXPAND);
    }
  }
  // Focus goes to follow, else to the first visible item, else to the entry control of the tab in
  // front.
  if (follow) {
    m_Tree.SelectItem(follow);
  } else if (HTREEITEM first = m_Tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE)) {
    m_Tree.SelectItem(first);
  } else if (m_Tabs.CurrentPosition() == 0) {
    m_Tab1.m_List.SetFocus();
  } else {
    m_Tab2.m_Number.SetFocus();
  }
}

void CRecipientsPage::OnTreeSelChanging(NMHDR* header, LRESULT* result) {
  GetDlgItem(IDC_DELETE)->EnableWindow(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem != nullptr);
  *result = 0;
}

void CRecipientsPage::OnTreeExpanded(NMHDR* header, LRESULT* result) {
  // An expanded item becomes the selection; a pending follow-up from DeleteSelected is applied
  // once and then cleared.
  m_Tree.SelectItem(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
  if (m_hDeleteFollowUp) {
    m_Tree.Expand(m_hDeleteFollowUp, m_bFollowUpExpanded ? TVE_EXPAND : TVE_COLLAPSE);
    m_hDeleteFollowUp = nullptr;
  }
  *result = 0;
}

void CRecipientsPage::OnTreeKeyDown(NMHDR* header, LRESULT* result) {
  if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_DELETE) DeleteSelected();
  *result = 0;
}

void CRecipientsPage::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
  DeleteSelected();
  *result = 0;
}

BOOL CRecipientsPage::OnHelpInfo(HELPINFO*) {
  ShowHelpTopic(m_Tabs.CurrentPosition() == 0 ? L"IDH_ADDRESS_FAX.htm" : L"IDH_DIRECT_FAX.htm");
  return TRUE;
}

void CRecipientsPage::OnPaint() {
  // Draws a grey one-pixel line six pixels above Ok, from the tabs' left edge to four pixels past
  // the job frame, once all three rectangles are in client coordinates.
  CPaintDC dc(this);
  CRect tabs, frame, ok;
  m_Tabs.GetWindowRect(&tabs);
  GetDlgItem(IDC_JOB_FRAME)->GetWindowRect(&frame);
  GetDlgItem(IDC_RECIPIENTS_OK)->GetWindowRect(&ok);
  ScreenToClient(&tabs);
  ScreenToClient(&frame);
  ScreenToClient(&ok);
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
  CPen* old = dc.SelectObject(&grey);
  dc.MoveTo(tabs.left, ok.top - 6);
  dc.LineTo(frame.right + 4, ok.top - 6);
  dc.SelectObject(old);
}
