// The framework's control classes: thin objects over the control windows'
// messages (win/commctrl.h), so that a control bound with DDX_Control or
// SubclassDlgItem, or made with Create, is driven as the programs expect.
// Owner-drawn buttons and combo boxes get their WM_DRAWITEM/WM_MEASUREITEM
// back from the parent (reflection) in DrawItem/MeasureItem.
#pragma once

#include <win/afxwin.h>
#include <win/commctrl.h>

// Holds at most one image list handle and owns it: the destructor destroys whatever is still
// attached, and copying is deleted so that two objects never destroy the same list.
class CImageList {
 public:
  CImageList() = default;
  // Goes through DeleteImageList, so a list handed out earlier with Detach is no longer held and
  // survives this object.
  ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // Goes through Attach, so it answers FALSE both when ImageList_Create gives no list and when
  // this object already holds one; in the second case the list held before stays attached.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
  }
  // From a bitmap resource of the calling code's module.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  // Takes a list only when it is non-null and the object is empty. A second Attach without a
  // Detach in between answers FALSE and keeps the first list.
  BOOL Attach(HIMAGELIST list) {
    if (!list || m_hImageList) return FALSE;
    m_hImageList = list;
    return TRUE;
  }
  // Gives the list back to the caller without destroying it and leaves the object empty, so the
  // destructor will not destroy it; on an empty object it returns null.
  HIMAGELIST Detach() {
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
  }
  // Detaches before destroying, so the object is empty even when ImageList_Destroy fails; on an
  // empty object it answers FALSE and does nothing.
  BOOL DeleteImageList() { return m_hImageList ? ImageList_Destroy(Detach()) : FALSE; }
  // `image` must not be null: it is dereferenced and converted to its HBITMAP. A null `mask` adds
  // the image with no mask bitmap.
  int Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, *image, mask ? static_cast<HBITMAP>(*mask) : nullptr);
  }
  // The colour form lets ImageList_AddMasked build the mask: pixels of colour `mask` become the
  // transparent part of the image.
  int Add(CBitmap* image, COLORREF mask) { return ImageList_AddMasked(m_hImageList, *image, mask); }
  // Replacing index -1 appends the icon, so this returns the new image's index, or -1 when it
  // cannot be added.
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Draws into the device context's raw handle, with `at` as the top-left corner in that context's
  // coordinates.
  BOOL Draw(CDC* dc, int index, POINT at, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
  }
};

// Each call is one button message sent to the control window, so the control itself keeps the
// state and the object caches nothing.
class CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
  // Button styles (BS_*) sit in the low 16 bits of the window style. The high word holds the
  // general WS_* bits, which are masked off here.
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
  // BM_SETIMAGE answers the image the button showed before, or null. IMAGE_BITMAP and IMAGE_ICON
  // pick which of the two kinds is replaced.
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
  }
  // An owner-drawn button draws itself here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// An owner-drawn button (BS_OWNERDRAW) that shows a bitmap of the calling
// code's module, found by name.
class CBitmapButton : public CButton {
 public:
  BOOL LoadBitmaps(LPCWSTR up);
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  CBitmap m_bitmap;
};

class CEdit : public CWnd {
 public:
  // Sends the same message as SetLimitText and differs only in the argument type. The default 0
  // asks EM_LIMITTEXT for its largest limit, not for an empty field.
  void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit)); }
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // Packs both positions into one value, start in the low word and end in the high word, so
  // positions past 65535 do not fit; the two-int overload reads them in full.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  // Passes pointers to two DWORDs, which EM_GETSEL fills with the full start and end positions.
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s), end = static_cast<int>(e);
  }
  // By default the caret is then scrolled into view with EM_SCROLLCARET; noScroll TRUE leaves the
  // view where it was. SetSel(0, -1) selects all the text.
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
  }
  // canUndo goes in wParam; FALSE means the replacement cannot be undone afterwards.
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
  }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  void SetPasswordChar(wchar_t c) { SendMessage(EM_SETPASSWORDCHAR, c); }
  wchar_t GetPasswordChar() const { return static_cast<wchar_t>(SendMessage(EM_GETPASSWORDCHAR)); }
  // The control's modification flag: typing sets it, and SetModify(FALSE) clears it, for example
  // after the text has been saved.
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // The four clipboard operations are messages the control handles itself, acting on its current
  // selection.
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
};

// The string calls shared by list and combo boxes.
template <UINT Add, UINT Insert, UINT Delete, UINT Reset, UINT Count, UINT GetCur, UINT SetCur, UINT Text, UINT TextLen,
          UINT GetData, UINT SetData, UINT Find, UINT FindExact, UINT Select, UINT SetExtent>
class AfxStringList : public CWnd {
 public:
  // Answers the new item's index, or a negative error value (LB_ERR/CB_ERR, or the *_ERRSPACE
  // value when memory runs out).
  int AddString(LPCWSTR text) { return static_cast<int>(SendMessage(Add, 0, reinterpret_cast<LPARAM>(text))); }
  // Index -1 appends. Unlike AddString, the item goes at exactly that index, even in a sorted box.
  int InsertString(int index, LPCWSTR text) {
    return static_cast<int>(SendMessage(Insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(UINT index) { return static_cast<int>(SendMessage(Delete, index)); }
  void ResetContent() { SendMessage(Reset); }
  int GetCount() const { return static_cast<int>(SendMessage(Count)); }
  // -1 when no item is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(GetCur)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(SetCur, static_cast<WPARAM>(index))); }
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(GetData, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(SetData, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  // The search starts after item `start` and wraps around the list; -1 searches from the top. It
  // matches items that begin with `text`, ignoring case.
  int FindString(int start, LPCWSTR text) const {
    return static_cast<int>(SendMessage(Find, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int start, LPCWSTR text) const {
    return static_cast<int>(SendMessage(FindExact, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // Finds an item as FindString does and also makes it the selection; it answers the index, or -1
  // when no item matches.
  int SelectString(int start, LPCWSTR text) {
    return static_cast<int>(SendMessage(Select, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  void SetHorizontalExtent(UINT extent) { SendMessage(SetExtent, extent); }

 protected:
  // The text of an item (empty for a bad index).
  void ItemText(int index, CString& text) const {
    // The length is asked for first so the buffer can be sized. A bad index answers -1
    // (LB_ERR/CB_ERR), which leaves `text` empty instead of sizing a buffer from an error value.
    const auto length = SendMessage(TextLen, static_cast<WPARAM>(index));
    if (length < 0) {
      text.Empty();
      return;
    }
    // GetBufferSetLength makes room for `length` characters plus CString's terminator, which the
    // control writes. ReleaseBuffer with no argument then takes the length from that terminator.
    LPWSTR buffer = text.GetBufferSetLength(static_cast<int>(length));
    SendMessage(Text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    text.ReleaseBuffer();
  }
  // The raw answer, so a bad index gives -1, not 0.
  int ItemTextLength(int index) const { return static_cast<int>(SendMessage(TextLen, static_cast<WPARAM>(index))); }
};

// Binds the shared string calls to the LB_* messages; the combo box below binds them to the CB_*
// messages of its list part.
class CListBox
    : public AfxStringList<LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT, LB_GETCURSEL,
                           LB_SETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRING,
                           LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_SETHORIZONTALEXTENT> {
 public:
  // Goes through ItemText, so a bad index yields an empty string, not an error.
  void GetText(int index, CString& text) const { ItemText(index, text); }
  int GetTextLen(int index) const { return ItemTextLength(index); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
  int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
  // LB_SETSEL takes the select flag in wParam and the index in lParam, the reverse of most calls
  // here. Index -1 selects or clears every item of a multiple-selection box.
  int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
  UINT GetHorizontalExtent() const { return static_cast<UINT>(SendMessage(LB_GETHORIZONTALEXTENT)); }
};

class CComboBox
    : public AfxStringList<CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT, CB_GETCURSEL,
                           CB_SETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA, CB_FINDSTRING,
                           CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_SETHORIZONTALEXTENT> {
 public:
  void GetLBText(int index, CString& text) const { ItemText(index, text); }
  int GetLBTextLen(int index) const { return ItemTextLength(index); }
  // Limits the text that can be typed into the combo box's edit field, not the number of items.
  BOOL LimitText(int limit) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(limit))); }
  int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
  int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  // Both positions are packed into 16-bit halves of lParam. SetEditSel(0, -1) selects all of the
  // edit field's text, and a start of -1 removes the selection.
  BOOL SetEditSel(int start, int end) {
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
  }
  // Start is in the low word and end in the high word of the answer.
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  // Index -1 sets the height of the selection field rather than of the list items.
  int SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
  }
  // An owner-drawn combo box draws and measures its items here.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// A tool-tip control of a window: tools for its controls or for areas of a
// window, each with a string of the calling code's module.
class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // FALSE keeps every tool silent until the control is activated again; the tools stay registered.
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
  // TTDT_AUTOMATIC derives the initial, pop-up and reshow delays from this one value in
  // milliseconds.
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay)); }
  // A tool for a control (the control's window is the tool), or for an area of
  // a window with an id of its own.
  BOOL AddTool(CWnd* control, UINT textId);
  BOOL AddTool(CWnd* window, UINT textId, LPCRECT area, UINT_PTR toolId);
  // The tooltip sees no mouse messages of other windows by itself, so the owner forwards each one
  // here (typically from PreTranslateMessage) for the tips to show and hide.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }

 private:
  // A tooltip is made over its own window class: the window form of Create is
  // in scope (not hidden) but out of reach.
  using CWnd::Create;
};

class CTabCtrl : public CWnd {
 public:
  // -1 means no image; the three-argument form then leaves TCIF_IMAGE out of the mask.
  LONG InsertItem(int index, LPCWSTR text) { return InsertItem(index, text, -1); }
  LONG InsertItem(int index, LPCWSTR text, int image) {
    // Fields in order: mask, state, state mask, text, text capacity, image, data. The const_cast
    // only fits the struct's LPWSTR field; inserting reads the text and does not write it.
    TCITEMW item{TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0u), 0, 0, const_cast<LPWSTR>(text), 0, image, 0};
    return InsertItem(index, &item);
  }
  // Answers the new tab's index, or -1 on failure.
  LONG InsertItem(int index, TCITEMW* item) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItem(int index, TCITEMW* item) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, TCITEMW* item) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  // -1 when no tab is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(index)); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
  }
  // larger TRUE turns a display area into the window rectangle that holds it; FALSE turns a window
  // rectangle into the display area below the tabs. The rectangle is changed in place.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
  // A null list clears the image list; the previous list is returned and still belongs to its
  // owner.
  HIMAGELIST SetImageList(CImageList* list) {
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  }
  void SetToolTips(CToolTipCtrl* tips) {
    SendMessage(TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips ? tips->m_hWnd : nullptr));
  }
  int SetMinTabWidth(int width) { return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, width)); }
  // Each padding value is cut to 16 bits by MAKELPARAM.
  void SetPadding(CSize padding) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(padding.cx, padding.cy)); }
  // The old size comes back packed into one value and is split into its halves: 0x00140064 gives
  // cx 100 and cy 20.
  CSize SetItemSize(CSize size) {
    const auto old = static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
    return {LOWORD(old), HIWORD(old)};
  }
  int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
  // Answers the tab under the point given in `info`, or -1; `info` also receives flags describing
  // the hit.
  int HitTest(TCHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
};

class CListCtrl : public CWnd {
 public:
  int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index))); }
  int GetColumnWidth(int index) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index)));
  }
  BOOL SetColumnWidth(int index, int width) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), width));
  }
  // `order` must hold `count` column indexes, listed left to right as they are to be shown.
  BOOL SetColumnOrderArray(int count, int* order) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
  }
  int InsertItem(const LVITEMW* item) {
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  int InsertItem(int index, LPCWSTR text) { return InsertItem(index, text, -1); }
  int InsertItem(int index, LPCWSTR text, int image);
  BOOL GetItem(LVITEMW* item) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(const LVITEMW* item) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM data);
  BOOL SetItemText(int index, int subItem, LPCWSTR text);
  CString GetItemText(int index, int subItem) const;
  DWORD_PTR GetItemData(int index) const;
  // Only LVIF_PARAM is in the mask, so the text, image and state arguments are zero and only the
  // item's data word is meant to change.
  BOOL SetItemData(int index, DWORD_PTR data) {
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
  }
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
  }
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // Start -1 searches from the first item. flags pick the relation, for example LVNI_SELECTED for
  // the next selected item; the answer is -1 when there is none.
  int GetNextItem(int start, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  BOOL EnsureVisible(int index, BOOL partialOk) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
  }
  // wParam 0 applies the new value to every extended-style bit, so `style` replaces the whole
  // extended style. The previous style is returned.
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  HIMAGELIST SetImageList(CImageList* list, int kind) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                    reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // The comparison receives the data words of two items plus `data`. Its negative, zero or
  // positive answer orders them.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
  }
  BOOL SetBkColor(COLORREF color) {
    return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color)));
  }
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
  int HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  // Start -1 searches from the first item; the answer is the index found, or -1.
  int FindItem(LVFINDINFOW* info, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)));
  }
};

class CTreeCtrl : public CWnd {
 public:
  HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert) {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
  }
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item) {
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  // Deleting TVI_ROOT removes every item of the tree.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
  }
  // `code` is a TVGN_* relation of `item`. The getters below pass null for relations that need no
  // starting item (root, caret, drop highlight).
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // The code picks what is moved: the selection (TVGN_CARET) or the drag-and-drop highlight
  // (TVGN_DROPHILITE).
  BOOL Select(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL GetItem(TVITEMW* item) const {
    return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(TVITEMW* item) {
    return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
  }
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCWSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // Asks for the first child, so only children already inserted count: an item whose children are
  // added on expansion reads FALSE until then.
  BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
  BOOL EnsureVisible(HTREEITEM item) {
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
  }
  HIMAGELIST SetImageList(CImageList* list, int kind) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                    reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  }
  HTREEITEM HitTest(TVHITTESTINFO* info) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
};

class CSliderCtrl : public CWnd {
 public:
  // The minimum is set without a redraw, so the control repaints at most once, when the maximum
  // follows.
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    SendMessage(TBM_SETRANGEMAX, redraw, maximum);
  }
  void SetRangeMin(int minimum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, minimum); }
  void SetRangeMax(int maximum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, maximum); }
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  // Always redraws, so the thumb moves on screen at once.
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
  // Both setters answer the previous size.
  int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
  void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
};

class CProgressCtrl : public CWnd {
 public:
  // Each bound must fit 16 bits to be packed into lParam; SetRange32 takes full ints.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  // Answers the previous position, as OffsetPos and StepIt do.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  // Advances by the step set with SetStep; past the maximum the bar starts again from the minimum.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
  COLORREF SetBarColor(COLORREF c) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(c)));
  }
  COLORREF SetBkColor(COLORREF c) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(c)));
  }
};

class CIPAddressCtrl : public CWnd {
 public:
  // The first field is the highest byte: MAKEIPADDRESS(192, 168, 1, 10) is 0xC0A8010A.
  void SetAddress(DWORD address) { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }
  void SetAddress(BYTE b1, BYTE b2, BYTE b3, BYTE b4) { SendMessage(IPM_SETADDRESS, 0, MAKEIPADDRESS(b1, b2, b3, b4)); }
  // The number of fields that are not blank; a blank control reads 0.0.0.0.
  int GetAddress(DWORD& address) const {
    return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
  }
  int GetAddress(BYTE& b1, BYTE& b2, BYTE& b3, BYTE& b4) const;
  void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
  BOOL IsBlank() const { return static_cast<BOOL>(SendMessage(IPM_ISBLANK)); }
  // Fields are numbered 0 to 3 from the left.
  void SetFieldFocus(WORD field) { SendMessage(IPM_SETFOCUS, field); }
  // MAKEWORD puts `lower` in the low byte and `upper` in the high byte, which is how IPM_SETRANGE
  // reads the range of field 0 to 3.
  void SetFieldRange(int field, BYTE lower, BYTE upper) {
    SendMessage(IPM_SETRANGE, static_cast<WPARAM>(field), MAKEWORD(lower, upper));
  }
};
