/*
 * Thin wrappers that send list-view messages to a report-view control by handle. Each fills an
 * LVCOLUMNW or LVITEMW and sends it synchronously, so the CString texts need only live for the
 * call.
 */
#include "ListView.h"

#include <win/commctrl.h>

namespace listview {

void InsertColumn(HWND list, int index, const CString& heading, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  // The control only reads this text when inserting a column.
  column.pszText = const_cast<LPWSTR>(heading.GetString());
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void DeleteColumn(HWND list, int index) { SendMessageW(list, LVM_DELETECOLUMN, static_cast<WPARAM>(index), 0); }

namespace {
LVITEMW item(int row, int column, const CString& text, int picture) {
  LVITEMW entry{};
  // With picture -1, LVIF_IMAGE stays unset, so the item's image is left as it was.
  entry.mask = LVIF_TEXT | (picture >= 0 ? LVIF_IMAGE : 0);
  entry.iItem = row;
  entry.iSubItem = column;
  entry.pszText = const_cast<LPWSTR>(text.GetString());
  entry.iImage = picture;
  return entry;
}
}  // namespace

void InsertRow(HWND list, int row, const CString& text, int picture) {
  // The row is always inserted through column 0; the other columns are filled with SetCell.
  LVITEMW entry = item(row, 0, text, picture);
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
}

void SetCell(HWND list, int row, int column, const CString& text, int picture) {
  LVITEMW entry = item(row, column, text, picture);
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
}

void DeleteRow(HWND list, int row) { SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0); }

void DeleteAllRows(HWND list) { SendMessageW(list, LVM_DELETEALLITEMS, 0, 0); }

int RowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

CString CellText(HWND list, int row, int column) {
  // Longer text is cut to fit this 512-character buffer, which stays null-terminated.
  wchar_t buffer[512] = {};
  LVITEMW entry{};
  entry.iSubItem = column;
  entry.pszText = buffer;
  entry.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&entry));
  return CString(buffer);
}

// wParam is the mask of bits to change and lParam their values, so passing the style twice sets
// those bits and 0 clears only those bits.
void AddExtendedStyle(HWND list, DWORD style) { SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }

void RemoveExtendedStyle(HWND list, DWORD style) { SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, style, 0); }

void SetColumnOrder(HWND list, const std::vector<int>& order) {
  // The vector must hold one entry per column of the list.
  SendMessageW(list, LVM_SETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
}

}  // namespace listview
