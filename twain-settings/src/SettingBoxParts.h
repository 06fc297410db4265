// What the settings page's parts (SettingBoxPage.cpp and SettingBox*.cpp)
// share: the locale's paper, the choice of a combo box's entry by its item
// data, and the texts of numbers in the fields.
#pragma once

#include <win/afxwin.h>
#include <win/locale.h>
#include <win/text.h>

namespace setting_box {

inline bool LetterLocale() {
  wchar_t value[8] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 8) > 0 && _wtoi(value) == 1;
}

// Selects the entry whose item data is `data`, or none.
inline void SelectByData(CComboBox& combo, DWORD_PTR data) {
  combo.SetCurSel(-1);
  for (int i = 0; i < combo.GetCount(); ++i)
    if (combo.GetItemData(i) == data) {
      combo.SetCurSel(i);
      return;
    }
}

// "%.2f" and "%d".
inline CString Number(double value) {
  CString text;
  text.Format(L"%.2f", value);
  return text;
}

inline CString Whole(long long value) {
  CString text;
  text.Format(L"%d", static_cast<int>(value));
  return text;
}

}  // namespace setting_box
