// The framework's control classes: the members that do more than send one
// message, and the reflection of owner drawing.
#include <platform/resources.h>
#include <win/afxcmn.h>

#include <vector>

namespace {

// The text of a list-view or tree item through its get-item message.
template <class Item, class Send>
CString itemText(Item item, Send send) {
  // The item is taken by value and gets a fresh text pointer on each pass. The buffer starts at
  // 256 characters and grows fourfold while the text fills it. For example, a 300-character text
  // is cut to 255 characters plus the terminator. Since 255 + 1 is not less than 256, the loop
  // retries with 1024 characters.
  std::vector<wchar_t> buffer(256);
  for (;;) {
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    send(item);
    const size_t length = std::wcslen(buffer.data());
    // A text that leaves at least one character spare cannot have been cut, so the comparison is
    // strict. A text of exactly 255 characters also takes the larger buffer.
    if (length + 1 < buffer.size()) return CString(buffer.data(), static_cast<int>(length));
    // The resize may move the storage, which is why pszText and cchTextMax are reset at the top of
    // the loop.
    buffer.resize(buffer.size() * 4);  // it may have been cut
  }
}

// An item record of a tree item with the given fields.
TVITEMW treeItem(HTREEITEM handle, UINT mask) {
  TVITEMW item{};
  // TVIF_HANDLE is always added so that the get and set messages address hItem and no other item.
  item.mask = mask | TVIF_HANDLE;
  item.hItem = handle;
  return item;
}

}  // namespace

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  // The bitmap belongs to the caller's module.
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  // resourceHandleOf maps the caller's module to its registered resource module, or to the module
  // itself when none is registered.
  return Attach(ImageList_LoadImageW(platform::afx::resourceHandleOf(caller), MAKEINTRESOURCEW(bitmapId), cx, grow,
                                     mask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  // The parent reflects WM_DRAWITEM back to the button, where DrawItem paints it. Setting the
  // result to TRUE reports the message as handled. Any other message goes to CWnd's handling.
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (result) *result = TRUE;
  return TRUE;
}

// noinline keeps __builtin_return_address(0) inside the true caller. If the function were inlined,
// the address would point into the caller's caller, which may belong to another module.
__attribute__((noinline)) BOOL CBitmapButton::LoadBitmaps(LPCWSTR up) {
  // The bitmap belongs to the caller's module.
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  // The old bitmap is deleted first because Attach refuses while a handle is still held.
  m_bitmap.DeleteObject();
  return m_bitmap.Attach(::LoadBitmapW(platform::afx::resourceHandleOf(caller), up));
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  // Nothing is drawn when there is no bitmap. Otherwise it is copied at its own size to the item's
  // top-left corner, without stretching.
  BITMAP size{};
  if (!m_bitmap.m_hObject || !m_bitmap.GetBitmap(&size)) return;
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap* old = memory.SelectObject(&m_bitmap);
  ::BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
  // The previous bitmap is selected back in so that the memory DC no longer holds m_bitmap when it
  // is destroyed.
  memory.SelectObject(old);
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // The popup starts with an empty rectangle and is owned by the given parent.
  return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CRect(), parent, 0);
}

namespace {

// A tool whose text is a string of `caller`'s module.
BOOL AddToolOf(CToolTipCtrl& tips, HMODULE caller, UINT flags, CWnd* window, UINT_PTR id, const RECT& area,
               UINT textId) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = flags;
  tool.hwnd = window->m_hWnd;
  tool.uId = id;
  tool.rect = area;
  tool.hinst = platform::afx::resourceHandleOf(caller);
  // The text is passed as a string ID together with hinst, so the tooltip control loads the string
  // from the caller's resource module.
  tool.lpszText = MAKEINTRESOURCEW(textId);
  return static_cast<BOOL>(tips.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
}

}  // namespace

__attribute__((noinline)) BOOL CToolTipCtrl::AddTool(CWnd* control, UINT textId) {
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  // With TTF_IDISHWND, uId is the control's own handle and hwnd is the window that contains it.
  // The control itself stands in for that window when it has no parent. TTF_SUBCLASS lets the
  // tooltip watch the mouse without relaying.
  CWnd* owner = control->GetParent();
  return AddToolOf(*this, caller, TTF_IDISHWND | TTF_SUBCLASS, owner ? owner : control,
                   reinterpret_cast<UINT_PTR>(control->m_hWnd), RECT{}, textId);
}

__attribute__((noinline)) BOOL CToolTipCtrl::AddTool(CWnd* window, UINT textId, LPCRECT area, UINT_PTR toolId) {
  HMODULE caller = platform::res::moduleOf(__builtin_return_address(0));
  // A null area becomes an empty rectangle.
  return AddToolOf(*this, caller, TTF_SUBCLASS, window, toolId, area ? *area : RECT{}, textId);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // An owner-drawn combo box needs both reflections: measuring to size its items and drawing to
  // paint them. Both report TRUE.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return CWnd::OnChildNotify(message, wParam, lParam, result);
  }
  if (result) *result = TRUE;
  return TRUE;
}

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem) {
  // The fields are, in order: mask, fmt, cx, pszText, cchTextMax, iSubItem, iImage and iOrder. A
  // width or subitem of -1 leaves that field's mask bit clear.
  LVCOLUMNW column{LVCF_TEXT | LVCF_FMT, format, width, const_cast<LPWSTR>(heading), 0, subItem, 0, 0};
  if (width != -1) column.mask |= LVCF_WIDTH;
  if (subItem != -1) column.mask |= LVCF_SUBITEM;
  return static_cast<int>(
      SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
  LVITEMW item{};
  // A negative image sets no LVIF_IMAGE, so the item is inserted without an image.
  item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0u);
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask,
                        LPARAM data) {
  LVITEMW item{};
  // The caller's mask decides which of the fields below the control reads.
  item.mask = mask;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.state = state;
  item.stateMask = stateMask;
  item.lParam = data;
  return SetItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
  LVITEMW item{};
  // LVM_SETITEMTEXTW reads only iSubItem and pszText; the item's row travels in wParam.
  item.iSubItem = subItem;
  item.pszText = const_cast<LPWSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  LVITEMW item{};
  item.iSubItem = subItem;
  // itemText may send the message several times, each with a larger buffer.
  return itemText(item, [&](LVITEMW& i) {
    SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&i));
  });
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // The record starts zeroed, so the result is 0 unless GetItem fills lParam.
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMW item{};
  // LVM_SETITEMSTATE takes the row in wParam, where -1 applies the state to every item.
  item.state = state;
  item.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
  // On input, LVM_GETITEMRECT reads which portion to measure from rect->left, so rect must not be
  // null.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(text);
  return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  return InsertItem(&insert);
}

CString CTreeCtrl::GetItemText(HTREEITEM handle) const {
  TVITEMW item = treeItem(handle, TVIF_TEXT);
  // GetItem fills pszText up to cchTextMax. itemText retries while the text fills the buffer.
  return itemText(item, [&](TVITEMW& i) { GetItem(&i); });
}

BOOL CTreeCtrl::SetItemText(HTREEITEM handle, LPCWSTR text) {
  TVITEMW item = treeItem(handle, TVIF_TEXT);
  item.pszText = const_cast<LPWSTR>(text);
  return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM handle) const {
  TVITEMW item = treeItem(handle, TVIF_PARAM);
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM handle, DWORD_PTR data) {
  TVITEMW item = treeItem(handle, TVIF_PARAM);
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(&item);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM handle, UINT state, UINT mask) {
  TVITEMW item = treeItem(handle, TVIF_STATE);
  item.state = state;
  item.stateMask = mask;
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM handle, int& image, int& selectedImage) const {
  TVITEMW item = treeItem(handle, TVIF_IMAGE | TVIF_SELECTEDIMAGE);
  const BOOL got = GetItem(&item);
  image = item.iImage;
  selectedImage = item.iSelectedImage;
  return got;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM handle, int image, int selectedImage) {
  TVITEMW item = treeItem(handle, TVIF_IMAGE | TVIF_SELECTEDIMAGE);
  item.iImage = image;
  item.iSelectedImage = selectedImage;
  return SetItem(&item);
}

int CIPAddressCtrl::GetAddress(BYTE& b1, BYTE& b2, BYTE& b3, BYTE& b4) const {
  DWORD address = 0;
  const int fields = GetAddress(address);
  b1 = static_cast<BYTE>(address >> 24), b2 = static_cast<BYTE>(address >> 16);
  b3 = static_cast<BYTE>(address >> 8), b4 = static_cast<BYTE>(address);
  return fields;
}
