// The building blocks of dialog templates, as the modules' resource data
// lays them out: controls are visible children, sizes are in dialog units,
// and a text may stay empty for the program to set when the dialog opens.
#pragma once

#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::res {

// A control of any class, with its class's own style bits.
inline DialogItem control(const wchar_t* className, int id, short x, short y, short cx, short cy, DWORD style,
                          std::wstring text = {}) {
  return {className, static_cast<WORD>(id), std::move(text), x, y, cx, cy, WS_CHILD | WS_VISIBLE | style, 0, 0};
}

// A left-aligned text, one line high unless a height is given.
inline DialogItem label(int id, short x, short y, short cx, std::wstring text = {}) {
  return control(L"Static", id, x, y, cx, 10, SS_LEFT, std::move(text));
}
inline DialogItem label(int id, short x, short y, short cx, short cy, std::wstring text = {}) {
  return control(L"Static", id, x, y, cx, cy, SS_LEFT, std::move(text));
}
inline DialogItem groupBox(int id, short x, short y, short cx, short cy, std::wstring text = {}) {
  return control(L"Button", id, x, y, cx, cy, BS_GROUPBOX, std::move(text));
}
// A button of one of the button kinds (push, check box, radio, owner-drawn),
// 14 high and in the tab order.
inline DialogItem button(int id, short x, short y, short cx, DWORD kind, std::wstring text = {}) {
  return control(L"Button", id, x, y, cx, 14, WS_TABSTOP | kind, std::move(text));
}
inline DialogItem pushButton(int id, short x, short y, short cx, std::wstring text = {}) {
  return button(id, x, y, cx, BS_PUSHBUTTON, std::move(text));
}
inline DialogItem defaultButton(int id, short x, short y, short cx, std::wstring text = {}) {
  return button(id, x, y, cx, BS_DEFPUSHBUTTON, std::move(text));
}
inline DialogItem checkBox(int id, short x, short y, short cx, std::wstring text = {}) {
  return control(L"Button", id, x, y, cx, 10, BS_AUTOCHECKBOX | WS_TABSTOP, std::move(text));
}
// A one-line field with a border that scrolls its text.
inline DialogItem editField(int id, short x, short y, short cx, DWORD style = 0) {
  return control(L"Edit", id, x, y, cx, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | style);
}
// A combo box; `cy` is the height of its open list.
inline DialogItem comboBox(int id, short x, short y, short cx, short cy, DWORD style) {
  return control(L"ComboBox", id, x, y, cx, cy, WS_VSCROLL | WS_TABSTOP | style);
}
inline DialogItem dropList(int id, short x, short y, short cx, short cy, DWORD style = 0) {
  return comboBox(id, x, y, cx, cy, CBS_DROPDOWNLIST | style);
}
// An up-down control beside its field.
inline DialogItem spin(int id, short x, short y, DWORD style = 0) {
  return control(UPDOWN_CLASSW, id, x, y, 10, 12, style);
}

// A modal dialog with a caption and a system menu.
inline DialogTemplate modal(short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}
// A page inside another dialog, placed by its owner (a tab control's page).
inline DialogTemplate childPage(short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}
// A page of a property sheet, whose caption is its tab's text.
inline DialogTemplate propertyPage(std::wstring caption, short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog = childPage(cx, cy, std::move(items));
  dialog.style |= WS_CAPTION;
  dialog.caption = std::move(caption);
  return dialog;
}

}  // namespace platform::res
