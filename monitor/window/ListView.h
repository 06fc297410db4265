// The report-view list operations the status panel and the job list use.
#pragma once

#include <win/cstring.h>

#include <vector>

namespace listview {

void InsertColumn(HWND list, int index, const CString& heading, int width);
void DeleteColumn(HWND list, int index);
// A row with its column-0 text and picture (-1: none).
void InsertRow(HWND list, int row, const CString& text, int picture = -1);
void SetCell(HWND list, int row, int column, const CString& text, int picture = -1);
void DeleteRow(HWND list, int row);
void DeleteAllRows(HWND list);
int RowCount(HWND list);
CString CellText(HWND list, int row, int column);
void AddExtendedStyle(HWND list, DWORD style);
void RemoveExtendedStyle(HWND list, DWORD style);
void SetColumnOrder(HWND list, const std::vector<int>& order);

}  // namespace listview
