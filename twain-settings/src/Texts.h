// Quorra's texts by their numbers in its string table.
#pragma once

#include <win/afxwin.h>

namespace quorra {

inline CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace quorra
