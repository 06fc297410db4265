/*
 * Loads string-table texts without copying them through a fixed buffer.
 */
#include "ResourceText.h"

#include <win/resources.h>

CString LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // With a size of 0, LoadStringW returns a read-only pointer into the resource plus its length;
  // the text is not terminated, so the length bounds the copy.
  const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? CString(text, length) : CString();
}
