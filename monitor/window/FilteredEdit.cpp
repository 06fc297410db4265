/*
 * textStore keeps the edit's text alive for the view in the returned key.
 */
#include "FilteredEdit.h"

EditKey TypedKey(const CEdit& edit, UINT ch, std::wstring& textStore) {
  CString text;
  edit.GetWindowText(text);
  textStore = text.GetString();
  int start = 0, end = 0;
  edit.GetSel(start, end);
  return EditKey{textStore, start, end, static_cast<wchar_t>(ch)};
}
