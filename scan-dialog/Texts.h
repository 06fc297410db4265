// Mirvo's texts by their numbers in its string table.
#pragma once

#include <win/afxwin.h>

namespace mirvo {

inline CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace mirvo
