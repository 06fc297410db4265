// The framework's property sheets and pages (see win/afxdlgs.h for the order
// of calls).
#include <platform/resources.h>
#include <win/afxdlgs.h>

#include "ui_internal.h"

#include <algorithm>

namespace {

using namespace platform::ui::detail;
using platform::ui::framework::moduleOfObject;

// The sheet's layout, in dialog units: the tab around the pages, the row of
// buttons under it.
constexpr short kMargin = 7;
// The tab strip's height above the pages, then the gap between the tab's border and a page. For a
// 200 by 100 page the tab is 208 by 122 (4 on each side, 14 for the strip), and the sheet is 222
// by 157.
constexpr short kTabHeader = 14;
constexpr short kPageInset = 4;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;

// One push button of the sheet's row: its control id, its caption and its button style bits.
struct SheetButton {
  int id;
  const wchar_t* caption;
  DWORD style;
};
// DoModal lays these out left to right in this order and creates them after the tab control. Apply
// starts disabled, and UpdateApplyButton enables it once any page is marked modified.
constexpr SheetButton kButtons[] = {{IDOK, L"OK", BS_DEFPUSHBUTTON},
                                    {IDCANCEL, L"Cancel", BS_PUSHBUTTON},
                                    {ID_APPLY_NOW, L"&Apply", BS_PUSHBUTTON | WS_DISABLED},
                                    {IDHELP, L"Help", BS_PUSHBUTTON}};

// With a buffer size of 0, LoadStringW stores a read-only pointer into the resource and returns
// the length. That text is not null-terminated, so the length goes to CString. A missing string
// gives length 0 and an empty result.
CString loadString(HINSTANCE module, UINT id) {
  LPCWSTR text = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? CString(text, length) : CString();
}

}  // namespace

// --- CPropertyPage -------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), captionId_(captionId) {}

// A caption id wins; otherwise the caption in the page's own dialog template, looked up in the
// page's module. If neither yields text, the result is empty.
CString CPropertyPage::GetCaption() const {
  if (captionId_) return loadString(TemplateModule(), captionId_);
  auto found = findTemplate(TemplateModule(), MAKEINTRESOURCEW(templateId_));
  return found ? CString(found->dialog.caption) : CString();
}

// Activate sets the flag each time it creates the page's window, so the first activation leaves
// the controls as created. Later activations refill the controls from the members.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// Saves and checks the controls into the members. A FALSE keeps this page shown: a tab change is
// refused, and OK and Apply stop.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// The default runs OnOK and reports success. ApplyAll stops at the first page that returns FALSE.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

// OnSheetCancel calls OnReset for every page whose window exists. OnQueryCancel's TRUE lets the
// cancel go ahead.
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Re-evaluates the Apply button across all pages, not just this one. A page not yet added to a
// sheet only records the flag.
void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed != FALSE;
  if (sheet_) sheet_->UpdateApplyButton();
}

// The sheet's page-switching keys are checked first, so Ctrl+Tab works while the focus is inside a
// page.
BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
  return (sheet_ && sheet_->TranslateSheetKey(msg)) || CDialog::PreTranslateMessage(msg);
}

// Relabels OK as Close and disables Cancel. Before the sheet's window exists this does nothing.
void CPropertyPage::CancelToClose() {
  if (!sheet_ || !sheet_->m_hWnd) return;
  ::SetDlgItemTextW(sheet_->m_hWnd, IDOK, L"Close");
  ::EnableWindow(::GetDlgItem(sheet_->m_hWnd, IDCANCEL), FALSE);
}

// --- CPropertySheet ------------------------------------------------------------------

const AFX_MSGMAP* CPropertySheet::GetThisMessageMap() {
  using ThisClass = CPropertySheet;
  // The three buttons' commands and WM_INITDIALOG. The zero entry with a null thunk ends the list,
  // which FindEntry and Dispatch rely on. The base is CWnd's map.
  static const AFX_MSGMAP_ENTRY entries[] = {ON_COMMAND(IDOK, OnSheetOK) ON_COMMAND(IDCANCEL, OnSheetCancel) ON_COMMAND(
      ID_APPLY_NOW, OnSheetApply) ON_MESSAGE(WM_INITDIALOG, HandleInitDialog){0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, entries};
  return &map;
}

// Returns this class's map, whose chain runs through CWnd's map to CCmdTarget's.
const AFX_MSGMAP* CPropertySheet::GetMessageMap() const { return GetThisMessageMap(); }

// The caption id is loaded in DoModal. selectPage becomes the start page, which OnInitDialog
// clamps to the pages there are.
CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), captionId_(captionId), startPage_(selectPage) {}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), caption_(caption), startPage_(selectPage) {}

// A page's window is not made here but when it is first activated. If the sheet is already shown,
// a tab is appended at the new last index. GetBuffer is needed because TCITEMW's text field is not
// const.
void CPropertySheet::AddPage(CPropertyPage* page) {
  pages_.push_back(page);
  page->sheet_ = this;
  if (CWnd* tab = m_hWnd ? GetTabControl() : nullptr) {
    CString text = page->GetCaption();
    TCITEMW item{TCIF_TEXT, 0, 0, text.GetBuffer(), 0, -1, 0};
    tab->SendMessage(TCM_INSERTITEMW, pages_.size() - 1, reinterpret_cast<LPARAM>(&item));
  }
}

// A page not in the sheet gives -1, which the index overload ignores.
void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

// An index out of range is ignored. Before the sheet exists, only the list and the page's back
// pointer change. Example: with four pages and page 2 active, removing page 1 makes active_ 1, the
// same page. Removing active page 3 sets active_ to -1 and then activates min(3, 2) = 2, the new
// last page.
void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[static_cast<size_t>(index)];
  const bool wasActive = index == active_;
  pages_.erase(pages_.begin() + index);
  page->sheet_ = nullptr;
  if (!m_hWnd) return;
  if (CWnd* tab = GetTabControl()) tab->SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index));
  if (page->m_hWnd) page->DestroyWindow();
  if (index < active_) --active_;
  if (wasActive) {
    // With active_ at -1, Activate finds no previous page to hide. The page now at the old index
    // is a different page.
    active_ = -1;
    if (!pages_.empty()) Activate(std::min(index, GetPageCount() - 1));
  }
  UpdateApplyButton();
}

// Gives null for any index out of range, including -1.
CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

// Gives the first match, or -1 when the page is absent.
int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// While no sheet window exists active_ is -1, so this returns the start page. It is null if
// startPage_ lies past the last page.
CPropertyPage* CPropertySheet::GetActivePage() const {
  return active_ >= 0 ? GetPage(active_) : GetPage(static_cast<int>(startPage_));
}

// Before the window exists, only the start page is recorded. Afterwards, the shown page may refuse
// to be left, which gives FALSE.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    startPage_ = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == active_) return TRUE;
  if (!Deactivate()) return FALSE;
  Activate(index);
  return TRUE;
}

// DoModal builds the template's caption from caption_, but first overwrites it when a caption id
// was given.
void CPropertySheet::SetTitle(LPCWSTR title) {
  caption_ = title;
  if (m_hWnd) SetWindowText(title);
}

// True when no page is shown or its window was never made; otherwise the page's own OnKillActive
// decides.
bool CPropertySheet::Deactivate() {
  CPropertyPage* page = GetPage(active_);
  return !page || !page->m_hWnd || page->OnKillActive();
}

// Makes the page's window on first use, selects its tab and calls OnSetActive. Then it hides the
// previous page and shows this one. TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so
// OnNotify is not re-entered.
void CPropertySheet::Activate(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page) return;
  CPropertyPage* previous = GetPage(active_);
  if (!page->m_hWnd) {
    page->m_bFirstSetActive = TRUE;
    // If the window cannot be made, nothing changes and the old page stays shown.
    if (!page->CreateFromTemplate(m_hWnd, false, true)) return;
    // Above the tab control, which was made first and would otherwise lie
    // over the page: drawn over it and taking its clicks. The tab control
    // goes under every other control of the sheet, so that the Tab key's
    // round (the controls from the top of the z-order down, and round again)
    // runs from it into the shown page, then to the buttons.
    ::SetWindowPos(page->m_hWnd, HWND_TOP, pageArea_.left, pageArea_.top, pageArea_.right - pageArea_.left,
                   pageArea_.bottom - pageArea_.top, SWP_NOACTIVATE);
    if (CWnd* tab = GetTabControl())
      ::SetWindowPos(tab->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Set before OnSetActive, so code in the page that calls GetActivePage already sees this page.
  active_ = index;
  if (CWnd* tab = GetTabControl()) tab->SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index));
  page->OnSetActive();
  if (previous && previous != page && previous->m_hWnd) previous->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
}

// The shown page must first validate. Pages whose window was never made are skipped. The loop runs
// over a copy, so an OnApply that adds or removes pages does not disturb it.
bool CPropertySheet::ApplyAll() {
  if (!Deactivate()) return false;
  for (CPropertyPage* page : std::vector<CPropertyPage*>(pages_)) {
    if (page->m_hWnd && !page->OnApply()) return false;
  }
  return true;
}

// Apply is enabled exactly when at least one page is marked modified.
void CPropertySheet::UpdateApplyButton() {
  if (!m_hWnd) return;
  const bool any = std::any_of(pages_.begin(), pages_.end(), [](const CPropertyPage* p) { return p->modified_; });
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), any);
}

void CPropertySheet::OnSheetOK() {
  if (ApplyAll()) EndDialog(IDOK);
}

// After a successful apply, all flags are cleared and Apply is disabled. Then the shown page
// refills its controls: m_bFirstSetActive is already FALSE, so OnSetActive runs UpdateData(FALSE).
void CPropertySheet::OnSheetApply() {
  if (!ApplyAll()) return;
  for (CPropertyPage* page : pages_) page->modified_ = false;
  UpdateApplyButton();
  if (CPropertyPage* page = GetPage(active_)) page->OnSetActive();
}

// Only the shown page can veto the cancel. After that, every page with a window gets OnReset, over
// a copy of the list.
void CPropertySheet::OnSheetCancel() {
  CPropertyPage* shown = GetPage(active_);
  if (shown && shown->m_hWnd && !shown->OnQueryCancel()) return;
  for (CPropertyPage* page : std::vector<CPropertyPage*>(pages_)) {
    if (page->m_hWnd) page->OnReset();
  }
  EndDialog(IDCANCEL);
}

// Only the sheet's own tab control is handled here. Everything else takes CWnd's path: reflection
// to the child, then the message map.
BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->idFrom == AFX_IDC_TAB_CONTROL) {
    if (header->code == TCN_SELCHANGING) {
      *result = Deactivate() ? FALSE : TRUE;  // TRUE keeps the shown page
      return TRUE;
    }
    if (header->code == TCN_SELCHANGE) {
      // The new selection is read back from the tab control itself.
      Activate(static_cast<int>(::SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
  }
  return CWnd::OnNotify(wParam, lParam, result);
}

// Lets the message-map entry reach the virtual OnInitDialog, so a derived sheet's override runs.
LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Tabs are inserted in page order. Returning TRUE leaves the first focus to the dialog manager.
BOOL CPropertySheet::OnInitDialog() {
  CWnd* tab = GetTabControl();
  for (size_t i = 0; i < pages_.size(); ++i) {
    CString text = pages_[i]->GetCaption();
    TCITEMW item{TCIF_TEXT, 0, 0, text.GetBuffer(), 0, -1, 0};
    if (tab) tab->SendMessage(TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  // The start page is clamped: startPage_ 5 with three pages gives page 2. With no pages,
  // Activate(0) finds no page and returns.
  Activate(static_cast<int>(std::min<size_t>(startPage_, pages_.empty() ? 0 : pages_.size() - 1)));
  return TRUE;
}

void CPropertySheet::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

// Sheet keys come first, then the base, then the dialog keys for the sheet's own window (Tab among
// controls, Enter, Esc).
BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
  return TranslateSheetKey(msg) || CWnd::PreTranslateMessage(msg) || CDialog::PreTranslateDialogKeys(m_hWnd, msg);
}

// Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up the one before, round the pages, as the user's choice of a
// tab does (a page that refuses to be left stays); true for those keys. The
// focus stays on a button of the sheet; from elsewhere (the page that went,
// the sheet itself) it goes to the tab control.
bool CPropertySheet::TranslateSheetKey(const MSG* msg) {
  // A negative GetKeyState means the key is down, so Ctrl must be held. Without pages there is
  // nothing to switch to.
  if (!m_hWnd || msg->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || pages_.empty()) return false;
  int step = 0;
  if (msg->wParam == VK_TAB)
    step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
  else if (msg->wParam == VK_NEXT)
    step = 1;
  else if (msg->wParam == VK_PRIOR)
    step = -1;
  else
    return false;
  const int count = GetPageCount();
  // active_ of -1 counts as 0. C++'s % keeps the dividend's sign, hence the second modulo. With
  // three pages, page 0 and step -1: (-1 % 3 + 3) % 3 = 2, the last page.
  SetActivePage(((std::max(active_, 0) + step) % count + count) % count);
  CWnd* tab = GetTabControl();
  const HWND focus = ::GetFocus();
  if (tab && (!focus || !::IsChild(m_hWnd, focus) || !::IsWindowVisible(focus))) tab->SetFocus();
  return true;
}

INT_PTR CPropertySheet::DoModal() {
  // The sheet's template: the largest page, with the tab around it and the
  // buttons under it.
  short pageCx = 0, pageCy = 0;
  // The sheet's font comes from the last page template found. Every size below is in units of that
  // font.
  platform::res::DialogTemplate sheet;
  for (CPropertyPage* page : pages_) {
    if (auto found = findTemplate(page->TemplateModule(), MAKEINTRESOURCEW(page->templateId_))) {
      pageCx = std::max(pageCx, found->dialog.cx);
      pageCy = std::max(pageCy, found->dialog.cy);
      sheet.faceName = found->dialog.faceName;
      sheet.pointSize = found->dialog.pointSize;
    }
  }
  // DS_SETFONT makes the dialog use the template's font, so the dialog units match the pages'.
  sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // A caption by number comes from the module of the sheet's own class.
  if (captionId_) caption_ = loadString(platform::afx::resourceHandleOf(moduleOfObject(this)), captionId_);
  sheet.caption = caption_.GetString();
  // Page 200 by 100 gives a tab of 208 by 122.
  const short tabCx = static_cast<short>(pageCx + 2 * kPageInset);
  const short tabCy = static_cast<short>(pageCy + kTabHeader + 2 * kPageInset);
  sheet.items.push_back({WC_TABCONTROLW, AFX_IDC_TAB_CONTROL, L"", kMargin, kMargin, tabCx, tabCy,
                         WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS});
  const short buttonY = static_cast<short>(kMargin + tabCy + kMargin);
  // Right-aligns the four buttons with the tab's right edge. For a 208-wide tab, x = 7 + 208 - 200
  // - 12 = 3, and the row ends at 215 = 7 + 208.
  short x = static_cast<short>(kMargin + tabCx - 4 * kButtonWidth - 3 * kButtonGap);
  for (const auto& b : kButtons) {
    sheet.items.push_back({L"Button", static_cast<WORD>(b.id), b.caption, x, buttonY, kButtonWidth, kButtonHeight,
                           b.style | WS_VISIBLE | WS_TABSTOP});
    x = static_cast<short>(x + kButtonWidth + kButtonGap);
  }
  // Example: width 208 + 14 = 222; height: buttonY 7 + 122 + 7 = 136, plus 14 + 7 = 157.
  sheet.cx = static_cast<short>(tabCx + 2 * kMargin);
  sheet.cy = static_cast<short>(buttonY + kButtonHeight + kMargin);

  HWND owner = platform::ui::framework::modalOwnerFor(this, m_pParentWnd);
  // Routes the sheet's messages through AfxWndProc. It also turns the page area from dialog units
  // into pixels with the sheet's font. Activate places each page's window in that area.
  auto attach = [this, pageCx, pageCy](HWND hwnd) {
    SubclassWindow(hwnd);
    constexpr short left = kMargin + kPageInset, top = kMargin + kTabHeader + kPageInset;
    pageArea_ = RECT{left, top, left + pageCx, top + pageCy};
    ::MapDialogRect(hwnd, &pageArea_);
  };
  // No page counts as shown before the window exists or after it is gone. This way OnInitDialog's
  // Activate sees no previous page, and GetActivePage falls back to the start page.
  active_ = -1;
  HWND hwnd = createDialog(sheet, nullptr, 0, {}, owner, nullptr, 0, attach, true);
  // -1 means the sheet's window could not be made.
  if (!hwnd) return -1;
  const INT_PTR result = runModal(hwnd, owner);
  if (m_hWnd == hwnd)
    DestroyWindow();  // the object's own, which a sheet may extend
  else if (IsWindow(hwnd))
    ::DestroyWindow(hwnd);
  active_ = -1;
  return result;
}
