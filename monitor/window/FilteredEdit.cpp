#include "FilteredEdit.h"

#include <win/commctrl.h>

EditKey TypedKey(const CWnd& edit, UINT ch, std::wstring& textStore) {
  CString text;
  edit.GetWindowText(text);
  textStore = text.GetString();
  DWORD start = 0, end = 0;
  ::SendMessageW(edit.m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return EditKey{textStore, static_cast<int>(start), static_cast<int>(end), static_cast<wchar_t>(ch)};
}
