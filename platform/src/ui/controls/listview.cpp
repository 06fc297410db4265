// "SysListView32", drawn as the report view: columns with a header, rows of
// items and sub-items with pictures, item states and data. Every change of
// an item's state, by the program or the user, sends LVN_ITEMCHANGING and
// LVN_ITEMCHANGED, as Windows does.
#include "control.h"

#include <algorithm>

namespace platform::controls {
namespace {

struct Column {
  std::wstring text;
  int width = 0;
  int format = LVCFMT_LEFT;
  int subItem = 0;
  int image = -1;
};

struct Cell {
  std::wstring text;
  int image = -1;
};

struct Row {
  std::vector<Cell> cells{1};  // by sub-item number; 0 is the item itself
  UINT state = 0;
  LPARAM data = 0;
  int indent = 0;

  Cell& cell(int subItem) {
    if (static_cast<std::size_t>(subItem) >= cells.size()) cells.resize(static_cast<std::size_t>(subItem) + 1);
    return cells[static_cast<std::size_t>(subItem)];
  }
  const Cell* find(int subItem) const {
    return static_cast<std::size_t>(subItem) < cells.size() ? &cells[static_cast<std::size_t>(subItem)] : nullptr;
  }
};

class ListView final : public Control {
 public:
  using Control::Control;

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Converting wParam through INT_PTR keeps a sign, so an index of -1 (as for LVM_SETITEMSTATE
    // or LVM_GETNEXTITEM) stays -1 rather than becoming a large positive number.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
      case LVM_INSERTCOLUMNW:
        return insertColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam));
      case LVM_DELETECOLUMN:
        // A custom column order is dropped on deletion, because its indexes would point at shifted
        // or missing columns; displayOrder then falls back to plain index order.
        if (!validColumn(index)) return FALSE;
        columns_.erase(columns_.begin() + index);
        order_.clear();
        return TRUE;
      case LVM_SETCOLUMNW:
        if (!validColumn(index) || !lParam) return FALSE;
        setColumn(columns_[index], *reinterpret_cast<const LVCOLUMNW*>(lParam));
        return TRUE;
      case LVM_GETCOLUMNW:
        return getColumn(index, reinterpret_cast<LVCOLUMNW*>(lParam));
      case LVM_SETCOLUMNWIDTH:
        // LOWORD followed by SHORT sign-extends the width, so the negative codes LVSCW_AUTOSIZE
        // and LVSCW_AUTOSIZE_USEHEADER survive and setColumnWidth treats them as autosize
        // requests.
        return setColumnWidth(index, static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
      case LVM_GETCOLUMNWIDTH:
        return validColumn(index) ? columns_[index].width : 0;
      case LVM_SETCOLUMNORDERARRAY: {
        // Only a permutation of the columns is an order.
        const auto* order = reinterpret_cast<const int*>(lParam);
        // wParam must equal the column count exactly; a shorter or longer array is refused.
        if (!order || index != static_cast<int>(columns_.size())) return FALSE;
        // Sorting a copy and checking sorted[i] == i proves each index appears once: {2,0,1} sorts
        // to {0,1,2} and passes, while {0,0,2} fails at i = 1.
        std::vector<int> sorted(order, order + index);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < index; ++i) {
          if (sorted[static_cast<std::size_t>(i)] != i) return FALSE;
        }
        order_.assign(order, order + index);
        return TRUE;
      }
      case LVM_GETCOLUMNORDERARRAY: {
        auto* order = reinterpret_cast<int*>(lParam);
        const std::vector<int> shown = displayOrder();
        // Here wParam is the capacity of the caller's array, which must hold at least one entry
        // per column.
        if (!order || index < static_cast<int>(shown.size())) return FALSE;
        std::copy(shown.begin(), shown.end(), order);
        return TRUE;
      }
      case LVM_INSERTITEMW:
        return insertItem(reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_SETITEMW:
        return setItem(reinterpret_cast<const LVITEMW*>(lParam));
      case LVM_GETITEMW:
        return getItem(reinterpret_cast<LVITEMW*>(lParam));
      case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!validRow(index) || !item || item->iSubItem < 0) return FALSE;
        // A null pszText clears the cell rather than leaving it unchanged; writing a sub-item that
        // was never set grows the row's cells.
        rows_[index].cell(item->iSubItem).text = item->pszText ? item->pszText : L"";
        return TRUE;
      }
      case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!validRow(index) || !item) return 0;
        const Cell* cell = rows_[index].find(item->iSubItem);
        // A sub-item that was never set reads back as empty text.
        return copyText(cell ? cell->text : L"", item->pszText, item->cchTextMax);
      }
      case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // Index -1 applies the change to every row in turn through changeState, so setting
        // LVIS_FOCUSED this way moves focus row by row and leaves only the last row focused.
        if (!item || (index != -1 && !validRow(index))) return FALSE;
        if (index == -1) {
          for (int i = 0; i < count(); ++i) changeState(i, item->state, item->stateMask);
        } else {
          changeState(index, item->state, item->stateMask);
        }
        return TRUE;
      }
      case LVM_GETITEMSTATE:
        // lParam is the mask of state bits to return; other bits are cleared from the result.
        return validRow(index) ? rows_[index].state & static_cast<UINT>(lParam) : 0;
      case LVM_GETNEXTITEM:
        // Only the low word of lParam carries LVNI_ flags.
        return nextItem(index, static_cast<UINT>(LOWORD(lParam)));
      case LVM_GETITEMCOUNT:
        return count();
      case LVM_GETSELECTEDCOUNT:
        // Counts every row whose selected bit is set, whether or not the selection is currently
        // being drawn.
        return std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
      case LVM_DELETEITEM: {
        if (!validRow(index)) return FALSE;
        NMLISTVIEW record{};
        record.iItem = index;
        record.lParam = rows_[index].data;
        // The notification is sent before the erase, so the parent still sees the row's data and
        // index.
        notify(LVN_DELETEITEM, record.hdr);
        rows_.erase(rows_.begin() + index);
        // Keeps top_ on a remaining row; after the last row goes, top_ becomes 0.
        top_ = std::clamp(top_, 0, std::max(0, count() - 1));
        return TRUE;
      }
      case LVM_DELETEALLITEMS: {
        NMLISTVIEW record{};
        record.iItem = -1;
        // When the LVN_DELETEALLITEMS notification yields zero, each row is announced with its own
        // LVN_DELETEITEM; the rows are cleared in both cases.
        if (!notify(LVN_DELETEALLITEMS, record.hdr)) {
          for (int i = 0; i < count(); ++i) {
            NMLISTVIEW each{};
            each.iItem = i;
            each.lParam = rows_[i].data;
            notify(LVN_DELETEITEM, each.hdr);
          }
        }
        rows_.clear();
        top_ = 0;
        return TRUE;
      }
      case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = exStyle_;
        // A zero wParam means every bit; otherwise only masked bits change, e.g. mask 0x20 with
        // lParam 0 clears that one bit and keeps the rest.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return previous;
      }
      case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return exStyle_;
      case LVM_SETIMAGELIST: {
        // Only the three list kinds from LVSIL_NORMAL to LVSIL_STATE have slots in images_.
        if (index < LVSIL_NORMAL || index > LVSIL_STATE) return 0;
        HIMAGELIST previous = images_[index];
        images_[index] = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(previous);
      }
      case LVM_GETIMAGELIST:
        return (index >= LVSIL_NORMAL && index <= LVSIL_STATE) ? reinterpret_cast<LRESULT>(images_[index]) : 0;
      case LVM_ENSUREVISIBLE:
        if (!validRow(index)) return FALSE;
        ensureVisible(index);
        return TRUE;
      case LVM_GETTOPINDEX:
        return top_;
      case LVM_GETCOUNTPERPAGE:
        return rowsPerPage();
      case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // On input rect->left names the LVIR_ part wanted; the whole RECT is then overwritten with
        // the result.
        if (!validRow(index) || !rect) return FALSE;
        *rect = itemRect(index, rect->left);
        return TRUE;
      }
      case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        const int row = rowAt(info->pt);
        info->iItem = row;
        info->iSubItem = 0;
        // A hit reports only the row: the sub-item is always 0 and the flag is always
        // LVHT_ONITEMLABEL.
        info->flags = row < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
        return row;
      }
      case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) return FALSE;
        // The comparator sees only each row's data and the caller's wParam; stable_sort keeps rows
        // that compare equal in their current order, and whole rows (cells, state) move together.
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
          return compare(a.data, b.data, static_cast<LPARAM>(wParam)) < 0;
        });
        return TRUE;
      }
      case LVM_FINDITEMW:
        return findItem(index, reinterpret_cast<const LVFINDINFOW*>(lParam));
      case LVM_SETBKCOLOR:
        background_ = static_cast<COLORREF>(lParam);
        return TRUE;
      case LVM_GETBKCOLOR:
        // CLR_DEFAULT is stored as given and resolved to the window color each time it is read or
        // painted.
        return background_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : background_;
      case WM_GETDLGCODE:
        // Asking for arrows and characters keeps the dialog manager from taking VK_UP, VK_DOWN and
        // the like before keyDown sees them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
        mouseDown(message, pointFromLParam(lParam));
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // pressed_ is set only by a single press in the row area, so a release after a header
        // click or a double-click sends no NM_CLICK or NM_RCLICK.
        if (pressed_) {
          pressed_ = false;
          // The row is taken from the release point, which may differ from the row selected at the
          // press.
          activate(message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, rowAt(pointFromLParam(lParam)),
                   pointFromLParam(lParam));
        }
        return 0;
      case WM_KEYDOWN:
        keyDown(static_cast<WORD>(wParam));
        return 0;
      default:
        return Control::handle(message, wParam, lParam);
    }
  }

  // The user clicks row `index`.
  bool choose(int index) override {
    // Clicks through the same mouse path a user would, so selection notifications and NM_CLICK are
    // sent; the row is scrolled into view first so its label rectangle lies in the client area.
    if (!validRow(index)) return false;
    ensureVisible(index);
    const RECT label = itemRect(index, LVIR_LABEL);
    clickAt(hwnd(), {(label.left + label.right) / 2, (label.top + label.bottom) / 2});
    // The row is validated again because handlers run during the click may have deleted rows.
    return validRow(index) && (rows_[index].state & LVIS_SELECTED);
  }

  void focusChanged() override {
    NMHDR header{};
    // Forwards the focus change to the parent as NM_SETFOCUS or NM_KILLFOCUS.
    notify(focused() ? NM_SETFOCUS : NM_KILLFOCUS, header);
  }

  // Writes a column line (text and width in display order) and then one line per row, with cells
  // in display order joined by " | " and images shown as <index>.
  bool dumpItems(std::vector<std::wstring>& lines) const override {
    if (!columns_.empty()) {
      std::wstring header = L"columns:";
      for (int c : displayOrder())
        header += L" " + columns_[c].text + L" (" + std::to_wstring(columns_[c].width) + L")";
      lines.push_back(header);
    }
    for (int i = 0; i < count(); ++i) {
      std::wstring text;
      const std::vector<int> order = displayOrder();
      // With no columns the loop still runs once and shows sub-item 0, so every row has its item
      // text.
      for (std::size_t k = 0; k < std::max<std::size_t>(order.size(), 1); ++k) {
        const int subItem = order.empty() ? 0 : columns_[order[k]].subItem;
        const Cell* cell = rows_[i].find(subItem);
        if (k) text += L" | ";
        if (cell) {
          text += cell->text;
          // Sub-item images are listed only with LVS_EX_SUBITEMIMAGES, matching what paintRows
          // draws.
          if (cell->image >= 0 && (subItem == 0 || (exStyle_ & LVS_EX_SUBITEMIMAGES))) {
            text += L" <" + std::to_wstring(cell->image) + L">";
          }
        }
      }
      lines.push_back(itemLine(i, text, rows_[i].data, rows_[i].state & LVIS_SELECTED));
    }
    return true;
  }

  void paint(HDC hdc, const RECT& client) override {
    const COLORREF background = background_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : background_;
    fillRect(hdc, client, background);
    RECT area = client;
    // Only a window with a frame gets the sunken edge; area is then the part inside it.
    if (frameWidth(hwnd())) {
      area = drawSunkenFrame(hdc, client);
    }
    // Clipping to the inside keeps header and cells from painting over the frame, and RestoreDC
    // returns the DC to its prior clip.
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
    paintHeader(hdc, area);
    paintRows(hdc, area);
    RestoreDC(hdc, saved);
  }

 private:
  int count() const { return static_cast<int>(rows_.size()); }
  bool validRow(int i) const { return i >= 0 && i < count(); }
  bool validColumn(int i) const { return i >= 0 && i < static_cast<int>(columns_.size()); }
  // With no columns there is no header even without LVS_NOCOLUMNHEADER.
  bool hasHeader() const { return !(style() & LVS_NOCOLUMNHEADER) && !columns_.empty(); }

  std::vector<int> displayOrder() const {
    // The stored order is used only when its size matches the column count; otherwise the order is
    // 0, 1, 2, and so on.
    if (order_.size() == columns_.size()) return order_;
    std::vector<int> order(columns_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    return order;
  }

  // The header is the font height plus 8 pixels, or nothing when hidden.
  int headerHeight() const { return hasHeader() ? fontHeight(font()) + 8 : 0; }
  int rowHeight() const {
    int cx = 0, cy = 0;
    const HIMAGELIST small = images_[LVSIL_SMALL];
    // A row fits both the font plus 3 and the small icon plus 1: a 13-pixel font with 16-pixel
    // icons gives max(16, 17) = 17.
    const int image = small && ImageList_GetIconSize(small, &cx, &cy) ? cy + 1 : 0;
    return std::max(fontHeight(font()) + 3, image);
  }
  int border() const { return frameWidth(hwnd()); }
  int rowsPerPage() const {
    RECT r{};
    GetClientRect(hwnd(), &r);
    // Client height less the frame on both sides and the header, divided by the row height, at
    // least 1: e.g. (200 - 4 - 21) / 17 = 10 rows.
    return std::max(1, static_cast<int>(r.bottom - 2 * border() - headerHeight()) / rowHeight());
  }

  // ---- Columns ----

  static void setColumn(Column& column, const LVCOLUMNW& from) {
    // Only fields named in the mask change; a null text pointer leaves the text as it was.
    if ((from.mask & LVCF_TEXT) && from.pszText) column.text = from.pszText;
    if (from.mask & LVCF_WIDTH) column.width = from.cx;
    if (from.mask & LVCF_FMT) column.format = from.fmt;
    if (from.mask & LVCF_SUBITEM) column.subItem = from.iSubItem;
    if (from.mask & LVCF_IMAGE) column.image = from.iImage;
  }

  LRESULT insertColumn(int index, const LVCOLUMNW* from) {
    if (!from || index < 0) return -1;
    // An index past the end appends: with 3 columns, index 10 inserts at 3, and 3 is returned.
    const int at = std::min(index, static_cast<int>(columns_.size()));
    Column column;
    // The new column shows the sub-item equal to its position unless LVCF_SUBITEM says otherwise.
    column.subItem = at;
    setColumn(column, *from);
    columns_.insert(columns_.begin() + at, column);
    order_.clear();
    return at;
  }

  LRESULT getColumn(int index, LVCOLUMNW* to) const {
    if (!validColumn(index) || !to) return FALSE;
    const Column& column = columns_[index];
    if (to->mask & LVCF_TEXT) copyText(column.text, to->pszText, to->cchTextMax);
    if (to->mask & LVCF_WIDTH) to->cx = column.width;
    if (to->mask & LVCF_FMT) to->fmt = column.format;
    if (to->mask & LVCF_SUBITEM) to->iSubItem = column.subItem;
    if (to->mask & LVCF_IMAGE) to->iImage = column.image;
    if (to->mask & LVCF_ORDER) {
      const std::vector<int> order = displayOrder();
      // iOrder is the column's position in the display order.
      to->iOrder = static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    }
    return TRUE;
  }

  // A width, or the widest text of the column (with the header's, for
  // LVSCW_AUTOSIZE_USEHEADER; the last column then takes the rest).
  LRESULT setColumnWidth(int index, int width) {
    if (!validColumn(index)) return FALSE;
    Column& column = columns_[index];
    // Non-negative widths are stored as given, including zero.
    if (width >= 0) {
      column.width = width;
      return TRUE;
    }
    // A memory DC with the control's font is used only to measure text widths.
    HDC hdc = CreateCompatibleDC(nullptr);
    SelectObject(hdc, font());
    int widest = width == LVSCW_AUTOSIZE_USEHEADER ? textWidth(hdc, column.text) : 0;
    for (const Row& row : rows_) {
      if (const Cell* cell = row.find(column.subItem)) widest = std::max(widest, textWidth(hdc, cell->text));
    }
    DeleteDC(hdc);
    // 12 pixels of padding beyond the widest text.
    column.width = widest + 12;
    // The last column, autosized with its header, also stretches to the client's right edge:
    // client 300, frame 2, others 200 gives 300 - 4 - 200 = 96, kept if wider than the text.
    if (width == LVSCW_AUTOSIZE_USEHEADER && index + 1 == static_cast<int>(columns_.size())) {
      RECT r{};
      GetClientRect(hwnd(), &r);
      int others = 0;
      for (int i = 0; i < index; ++i) others += columns_[i].width;
      column.width = std::max(column.width, static_cast<int>(r.right - 2 * border()) - others);
    }
    return TRUE;
  }

  // ---- Items ----

  LRESULT insertItem(const LVITEMW* from) {
    // Only items can be inserted, never sub-items; a negative index is refused with -1.
    if (!from || from->iSubItem != 0 || from->iItem < 0) return -1;
    Row row;
    if ((from->mask & LVIF_TEXT) && from->pszText) row.cells[0].text = from->pszText;
    if (from->mask & LVIF_IMAGE) row.cells[0].image = from->iImage;
    if (from->mask & LVIF_PARAM) row.data = from->lParam;
    if (from->mask & LVIF_INDENT) row.indent = from->iIndent;
    // With checkboxes each new row starts at state image 1, which paintRows draws unchecked.
    if (exStyle_ & LVS_EX_CHECKBOXES) row.state = INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends.
    int at = std::min(from->iItem, count());
    // Sorted styles ignore iItem: ascending, the row goes before the first row whose text sorts
    // after it, so "b" into "a", "c" lands at 1, and equal texts go after existing ones.
    if (style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
      const bool descending = style() & LVS_SORTDESCENDING;
      at = static_cast<int>(std::find_if(rows_.begin(), rows_.end(),
                                         [&](const Row& other) {
                                           const int c = compareText(row.cells[0].text, other.cells[0].text);
                                           return descending ? c > 0 : c < 0;
                                         }) -
                            rows_.begin());
    }
    rows_.insert(rows_.begin() + at, std::move(row));
    NMLISTVIEW record{};
    record.iItem = at;
    record.lParam = rows_[at].data;
    // LVN_INSERTITEM comes before any initial state, so selection or focus given at insertion is
    // announced afterwards through changeState with the final index.
    notify(LVN_INSERTITEM, record.hdr);
    if ((from->mask & LVIF_STATE) && from->stateMask) changeState(at, from->state, from->stateMask);
    return at;
  }

  LRESULT setItem(const LVITEMW* from) {
    if (!from || !validRow(from->iItem) || from->iSubItem < 0) return FALSE;
    Row& row = rows_[from->iItem];
    Cell& cell = row.cell(from->iSubItem);
    if ((from->mask & LVIF_TEXT) && from->pszText) cell.text = from->pszText;
    if (from->mask & LVIF_IMAGE) cell.image = from->iImage;
    // Data, indent and state belong to the item, so they are taken only when sub-item 0 is
    // addressed.
    if (from->iSubItem == 0) {
      if (from->mask & LVIF_PARAM) row.data = from->lParam;
      if (from->mask & LVIF_INDENT) row.indent = from->iIndent;
      if (from->mask & LVIF_STATE) changeState(from->iItem, from->state, from->stateMask);
    }
    return TRUE;
  }

  LRESULT getItem(LVITEMW* to) const {
    if (!to || !validRow(to->iItem)) return FALSE;
    const Row& row = rows_[to->iItem];
    const Cell* cell = row.find(to->iSubItem);
    if (to->mask & LVIF_TEXT) copyText(cell ? cell->text : L"", to->pszText, to->cchTextMax);
    if (to->mask & LVIF_IMAGE) to->iImage = cell ? cell->image : -1;
    if (to->mask & LVIF_PARAM) to->lParam = row.data;
    // Only the state bits the caller masked are returned.
    if (to->mask & LVIF_STATE) to->state = row.state & to->stateMask;
    if (to->mask & LVIF_INDENT) to->iIndent = row.indent;
    return TRUE;
  }

  // Sets the state bits under `mask` on one row. One row at most is focused,
  // and one at most selected with LVS_SINGLESEL; the rows that lose it
  // change first. Each change is announced with LVN_ITEMCHANGING (which the
  // parent may refuse) and LVN_ITEMCHANGED.
  void changeState(int index, UINT state, UINT mask) {
    // Runs only when focus is being set, not cleared; others lose it before the target gains it,
    // so at most one row is focused.
    if ((mask & state & LVIS_FOCUSED)) {
      for (int i = 0; i < count(); ++i) {
        if (i != index && (rows_[i].state & LVIS_FOCUSED)) setState(i, 0, LVIS_FOCUSED);
      }
    }
    // Under LVS_SINGLESEL, setting selection on one row first clears it on every other row.
    if ((mask & state & LVIS_SELECTED) && (style() & LVS_SINGLESEL)) {
      for (int i = 0; i < count(); ++i) {
        if (i != index && (rows_[i].state & LVIS_SELECTED)) setState(i, 0, LVIS_SELECTED);
      }
    }
    setState(index, state, mask);
  }

  void setState(int index, UINT state, UINT mask) {
    if (!validRow(index)) return;
    const UINT old = rows_[index].state;
    const UINT next = (old & ~mask) | (state & mask);
    // When the masked bits already match, no notification is sent.
    if (old == next) return;
    NMLISTVIEW record{};
    record.iItem = index;
    record.uNewState = next;
    record.uOldState = old;
    record.uChanged = LVIF_STATE;
    record.lParam = rows_[index].data;
    // A nonzero result from LVN_ITEMCHANGING cancels the change.
    if (notify(LVN_ITEMCHANGING, record.hdr)) return;
    // The parent may delete rows while handling LVN_ITEMCHANGING, so the index is checked again.
    if (!validRow(index)) return;
    rows_[index].state = next;
    // The record is rebuilt because the parent received it by reference during LVN_ITEMCHANGING.
    record = {};
    record.iItem = index;
    record.uNewState = next;
    record.uOldState = old;
    record.uChanged = LVIF_STATE;
    record.lParam = rows_[index].data;
    notify(LVN_ITEMCHANGED, record.hdr);
  }

  int nextItem(int start, UINT flags) const {
    // LVNI_ABOVE returns only the row directly above start, or -1.
    if (flags & LVNI_ABOVE) return validRow(start - 1) ? start - 1 : -1;
    // Searching starts after start; start -1 begins at row 0.
    for (int i = std::max(0, start + 1); i < count(); ++i) {
      // LVNI_BELOW returns the next row whatever its state.
      if (flags & LVNI_BELOW) return i;
      const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
      // Every requested state bit must be present; with neither bit requested the next row
      // matches.
      if ((rows_[i].state & wanted) == wanted) return i;
    }
    return -1;
  }

  LRESULT findItem(int start, const LVFINDINFOW* info) const {
    if (!info) return -1;
    for (int k = 0; k < count(); ++k) {
      // The search wraps and ends on start: start 2 of 5 rows checks 3, 4, 0, 1, 2; start -1
      // checks from 0.
      const int i = (start + 1 + k) % count();
      const Row& row = rows_[i];
      if ((info->flags & LVFI_PARAM) && row.data == info->lParam) return i;
      if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz) {
        const bool partial = info->flags & LVFI_PARTIAL;
        // Matching uses only the item text, whole or as a prefix with LVFI_PARTIAL.
        if (partial ? startsWithText(row.cells[0].text, info->psz) : compareText(row.cells[0].text, info->psz) == 0)
          return i;
      }
    }
    return -1;
  }

  // Scrolls as little as possible: with top 0 and 10 rows per page, row 15 makes top 6, and rows
  // already visible leave top_ alone.
  void ensureVisible(int index) {
    const int page = rowsPerPage();
    if (index < top_)
      top_ = index;
    else if (index >= top_ + page)
      top_ = index - page + 1;
  }

  // ---- Geometry ----

  int columnLeft(int column) const {
    int x = border();
    for (int c : displayOrder()) {
      // The left edge comes from the widths of columns shown before it; an unknown column gets the
      // right edge of all columns.
      if (c == column) return x;
      x += columns_[c].width;
    }
    return x;
  }

  int totalWidth() const {
    int width = 0;
    for (const Column& c : columns_) width += c.width;
    return width;
  }

  RECT itemRect(int index, LONG part) const {
    // Rows above top_ get tops above the header, and rows past the page fall below the client
    // area.
    const int top = border() + headerHeight() + (index - top_) * rowHeight();
    // With no columns the label is assumed to be 100 pixels wide.
    const int width = columns_.empty() ? 100 : columns_[0].width;
    const int left = columns_.empty() ? border() : columnLeft(0);
    int imageWidth = 0, imageHeight = 0;
    if (images_[LVSIL_SMALL]) ImageList_GetIconSize(images_[LVSIL_SMALL], &imageWidth, &imageHeight);
    switch (part) {
      case LVIR_ICON:
        return {left, top, left + imageWidth + 2, top + rowHeight()};
      case LVIR_LABEL:
        return {left + imageWidth + 2, top, left + width, top + rowHeight()};
      default:
        // Any other part, LVIR_BOUNDS included, covers the whole row, at least as wide as the
        // first column.
        return {border(), top, border() + std::max(totalWidth(), width), top + rowHeight()};
    }
  }

  int rowAt(POINT point) const {
    const int y = point.y - border() - headerHeight();
    // Points above the rows, in the header or frame, hit nothing.
    if (y < 0) return -1;
    const int row = top_ + y / rowHeight();
    if (!validRow(row)) return -1;
    const RECT bounds = itemRect(row, LVIR_BOUNDS);
    // Points right of the last column hit nothing.
    if (point.x >= bounds.right) return -1;
    // Without full-row selection only the first column's item is hit.
    if (!(exStyle_ & LVS_EX_FULLROWSELECT) && !columns_.empty() && point.x >= columnLeft(0) + columns_[0].width)
      return -1;
    return row;
  }

  // Returns the column index under x, not its sub-item; -1 past the last column.
  int columnAt(int x) const {
    int left = border();
    for (int c : displayOrder()) {
      if (x >= left && x < left + columns_[c].width) return c;
      left += columns_[c].width;
    }
    return -1;
  }

  // ---- The user ----

  // A click selects and focuses the row under the pointer alone (nothing,
  // on empty space); a click on a header item asks the parent to sort.
  void mouseDown(UINT message, POINT point) {
    // The control takes the focus on any press, before any selection change.
    SetFocus(hwnd());
    if (hasHeader() && point.y < border() + headerHeight()) {
      const int column = columnAt(point.x);
      // Only a left press on a header item asks to sort, and only without LVS_NOSORTHEADER.
      if (column >= 0 && message == WM_LBUTTONDOWN && !(style() & LVS_NOSORTHEADER)) {
        NMLISTVIEW record{};
        record.iItem = -1;
        record.iSubItem = column;
        notify(LVN_COLUMNCLICK, record.hdr);
      }
      return;
    }
    const int row = rowAt(point);
    // A left press in the first 16 pixels of the first column toggles the state image between 1
    // (unchecked) and 2 (checked) before selecting.
    if (row >= 0 && (exStyle_ & LVS_EX_CHECKBOXES) && point.x < columnLeft(0) + 16 && message == WM_LBUTTONDOWN) {
      const UINT checked = (rows_[row].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
      setState(row, INDEXTOSTATEIMAGEMASK(checked ? 1 : 2), LVIS_STATEIMAGEMASK);
    }
    // With row -1, empty space, the selection is cleared and nothing is selected.
    userSelect(row);
    if (message == WM_LBUTTONDBLCLK) {
      activate(NM_DBLCLK, row, point);
      return;
    }
    pressed_ = true;
  }

  void userSelect(int row) {
    // Other rows are deselected first, so their LVN_ITEMCHANGED comes before the new row's.
    for (int i = 0; i < count(); ++i) {
      if (i != row && (rows_[i].state & LVIS_SELECTED)) setState(i, 0, LVIS_SELECTED);
    }
    // changeState also moves the focus here from whichever row had it.
    if (row >= 0) changeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }

  void activate(UINT code, int row, POINT point) {
    NMITEMACTIVATE record{};
    record.iItem = row;
    // The sub-item is the column index under the pointer, or 0 when the pointer is past the
    // columns.
    record.iSubItem = row >= 0 ? std::max(0, columnAt(point.x)) : 0;
    record.ptAction = point;
    if (validRow(row)) record.lParam = rows_[row].data;
    notify(code, record.hdr);
  }

  void keyDown(WORD key) {
    NMLVKEYDOWN record{};
    record.wVKey = key;
    // LVN_KEYDOWN is sent for every key, even on an empty list or an unhandled key.
    notify(LVN_KEYDOWN, record.hdr);
    if (rows_.empty()) return;
    // With no focused row, focus is -1: VK_UP gives max(0, -2) = 0 and VK_DOWN gives 0.
    const int focus = nextItem(-1, LVNI_FOCUSED);
    int target = focus;
    switch (key) {
      case VK_UP:
        target = std::max(0, focus - 1);
        break;
      case VK_DOWN:
        target = std::min(count() - 1, focus + 1);
        break;
      case VK_HOME:
        target = 0;
        break;
      case VK_END:
        target = count() - 1;
        break;
      // Other keys change neither scrolling nor selection.
      default:
        return;
    }
    ensureVisible(target);
    userSelect(target);
  }

  // ---- Drawing ----

  void paintHeader(HDC hdc, const RECT& area) const {
    if (!hasHeader()) return;
    const int height = headerHeight();
    RECT bar{area.left, area.top, area.right, area.top + height};
    fillRect(hdc, bar, GetSysColor(COLOR_BTNFACE));
    int x = area.left;
    for (int c : displayOrder()) {
      RECT item{x, area.top, x + columns_[c].width, area.top + height};
      // Each header item is drawn with a raised edge, in display order.
      DrawEdge(hdc, &item, EDGE_RAISED, BF_RECT);
      drawText(hdc, columns_[c].text, {item.left + 6, item.top, item.right - 4, item.bottom},
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | alignment(columns_[c].format),
               GetSysColor(COLOR_BTNTEXT));
      x += columns_[c].width;
    }
  }

  static UINT alignment(int format) {
    // The low two bits of the format hold the alignment.
    if ((format & 3) == LVCFMT_RIGHT) return DT_RIGHT;
    if ((format & 3) == LVCFMT_CENTER) return DT_CENTER;
    return DT_LEFT;
  }

  void paintRows(HDC hdc, const RECT& area) const {
    const int height = rowHeight();
    // Selection is drawn only while focused, unless LVS_SHOWSELALWAYS is set.
    const bool showSelection = focused() || (style() & LVS_SHOWSELALWAYS);
    const bool enabled = IsWindowEnabled(hwnd());
    const std::vector<int> order = displayOrder();
    int imageWidth = 0, imageHeight = 0;
    const HIMAGELIST small = images_[LVSIL_SMALL];
    if (small) ImageList_GetIconSize(small, &imageWidth, &imageHeight);
    const int right = area.left + totalWidth();
    // Painting starts at top_ and stops at the last row or the bottom of the area.
    for (int i = top_, y = area.top + headerHeight(); i < count() && y < area.bottom; ++i, y += height) {
      const Row& row = rows_[i];
      const bool selected = (row.state & LVIS_SELECTED) && showSelection;
      int x = area.left;
      for (std::size_t k = 0; k < order.size(); ++k) {
        const Column& column = columns_[order[k]];
        RECT cellRect{x, y, x + column.width, y + height};
        x += column.width;
        const Cell* cell = row.find(column.subItem);
        const bool first = column.subItem == 0;
        RECT text = {cellRect.left + 2, cellRect.top, cellRect.right - 2, cellRect.bottom};
        if (first && (exStyle_ & LVS_EX_CHECKBOXES)) {
          // A 13-pixel box centred in the row, with 16 pixels set aside for it.
          RECT box{text.left, y + (height - 13) / 2, text.left + 13, y + (height - 13) / 2 + 13};
          const bool checked = (row.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
          DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
          text.left += 16;
        }
        const bool withImage = cell && cell->image >= 0 && small && (first || (exStyle_ & LVS_EX_SUBITEMIMAGES));
        if (withImage) {
          ImageList_Draw(small, cell->image, hdc, text.left, y + (height - imageHeight) / 2, ILD_TRANSPARENT);
        }
        // The first column reserves icon space even without an image, so all labels line up.
        if (first && small) text.left += imageWidth + 2;
        COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        // Only the first column is highlighted unless LVS_EX_FULLROWSELECT; without focus the mark
        // is button-face and the text keeps its normal color.
        if (selected && (first || (exStyle_ & LVS_EX_FULLROWSELECT))) {
          const RECT mark{text.left - 1, cellRect.top, cellRect.right, cellRect.bottom};
          fillRect(hdc, mark, GetSysColor(focused() ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
          if (focused()) color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        if (cell) {
          drawText(hdc, cell->text, {text.left + 2, text.top, text.right, text.bottom},
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | alignment(column.format), color);
        }
      }
      if (focused() && (row.state & LVIS_FOCUSED)) {
        RECT focus{
            area.left, y,
            (exStyle_ & LVS_EX_FULLROWSELECT) ? right : area.left + (columns_.empty() ? 0 : columns_[order[0]].width),
            y + height};
        DrawFocusRect(hdc, &focus);
      }
      if (exStyle_ & LVS_EX_GRIDLINES)
        drawLine(hdc, area.left, y + height - 1, right, y + height - 1, GetSysColor(COLOR_BTNFACE));
    }
    if (exStyle_ & LVS_EX_GRIDLINES) {
      int x = area.left;
      for (int c : order) {
        x += columns_[c].width;
        // Vertical grid lines sit on the last pixel of each column, from below the header down.
        drawLine(hdc, x - 1, area.top + headerHeight(), x - 1, area.bottom, GetSysColor(COLOR_BTNFACE));
      }
    }
  }

  // Columns in index order; order_ is either empty or a permutation checked by
  // LVM_SETCOLUMNORDERARRAY.
  std::vector<Column> columns_;
  std::vector<int> order_;
  std::vector<Row> rows_;
  DWORD exStyle_ = 0;
  // Indexed by LVSIL_NORMAL through LVSIL_STATE; only the small list is drawn.
  HIMAGELIST images_[3]{};
  COLORREF background_ = CLR_DEFAULT;
  // Index of the first visible row; all row geometry and hit testing are measured from it.
  int top_ = 0;
  // Set by a single press in the row area and cleared by the matching button release.
  bool pressed_ = false;
};

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive and produce NM_DBLCLK.
std::vector<ClassEntry> listViewClasses() { return {{L"SysListView32", controlProc<ListView>, CS_DBLCLKS}}; }

}  // namespace platform::controls
