// The building blocks of the configuration sheet's page templates, shared by
// the setting pages' and the service pages' template files.
#pragma once

#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include <utility>
#include <vector>

namespace dialog_items {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Every helper below goes through here, so each control gets kChild added to its own style. The id
// is narrowed to WORD, so ids above 65535 wrap.
inline DialogItem item(const wchar_t* className, int id, short x, short y, short cx, short cy, DWORD style,
                       const wchar_t* text = L"") {
  return {className, static_cast<WORD>(id), text, x, y, cx, cy, kChild | style, 0, 0};
}
inline DialogItem label(int id, short x, short y, short cx, const wchar_t* text) {
  // Heights are fixed in dialog units: labels 10, edits and spins 12, buttons 14. Callers choose
  // only the position and the width.
  return item(L"Static", id, x, y, cx, 10, SS_LEFT, text);
}
inline DialogItem groupBox(int id, short x, short y, short cx, short cy, const wchar_t* text) {
  return item(L"Button", id, x, y, cx, cy, BS_GROUPBOX, text);
}
inline DialogItem pushButton(int id, short x, short y, short cx, const wchar_t* text) {
  return item(L"Button", id, x, y, cx, 14, BS_PUSHBUTTON | WS_TABSTOP, text);
}
inline DialogItem editField(int id, short x, short y, short cx, DWORD style = 0) {
  return item(L"Edit", id, x, y, cx, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | style);
}
// An up-down control without a buddy, beside its field.
inline DialogItem spin(int id, short x, short y) { return item(UPDOWN_CLASSW, id, x, y, 10, 12, 0); }
inline DialogItem dropList(int id, short x, short y, short cx, DWORD style = 0) {
  // For a drop-down list, the template height of 100 covers the opened list as well as the closed
  // box, so it sets how far the list drops.
  return item(L"ComboBox", id, x, y, cx, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | style);
}
inline DialogItem checkBox(int id, short x, short y, const wchar_t* text) {
  return item(L"Button", id, x, y, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP, text);
}

// WS_CHILD with DS_CONTROL lets the page nest inside the sheet and join its tab navigation. The
// caption is kept on the template so the sheet can read it.
inline DialogTemplate page(const wchar_t* caption, short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = WS_CHILD | DS_CONTROL | WS_CAPTION | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.caption = caption;
  dialog.items = std::move(items);
  return dialog;
}

}  // namespace dialog_items
