#include "TavrinDialogs.h"

#include <win/commctrl.h>
#include <win/dialogs.h>

namespace {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCodeField = kChild | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;

DialogItem label(WORD id, short x, short y, short cx, short cy, const wchar_t* text = L"") {
  return {L"Static", id, text, x, y, cx, cy, kChild | SS_LEFT, 0, 0};
}
DialogItem button(WORD id, short x, short y, const wchar_t* text, bool isDefault = false) {
  return {L"Button", id, text, x, y, 50, 14, kChild | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
          0,         0};
}
DialogItem edit(WORD id, short x, short y, short cx, DWORD style) {
  return {L"Edit", id, L"", x, y, cx, 12, style, 0, 0};
}

DialogItem control(const wchar_t* className, WORD id, short x, short y, short cx, short cy, DWORD style,
                   const wchar_t* text = L"") {
  return {className, id, text, x, y, cx, cy, kChild | style, 0, 0};
}

// A page inside the main window's tab control.
DialogTemplate childPage(short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}

DialogTemplate modal(short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = kModalStyle;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}

}  // namespace

void AddTavrinDialogs(platform::res::ResourceTable& table, WORD language) {
  // 117: the access code.
  table.dialog(117, language,
               modal(200, 78,
                     {label(1416, 10, 8, 180, 10), label(1417, 10, 28, 52, 10), edit(1418, 66, 26, 120, kCodeField),
                      button(IDOK, 40, 54, L"OK", true), button(IDCANCEL, 110, 54, L"Cancel")}));
  // 291: a new access code and its confirmation.
  table.dialog(291, language,
               modal(220, 96,
                     {label(309, 10, 8, 200, 10), label(310, 10, 28, 90, 10), edit(311, 104, 26, 104, kCodeField),
                      label(312, 10, 46, 90, 10), edit(313, 104, 44, 104, kCodeField),
                      button(IDOK, 50, 72, L"OK", true), button(IDCANCEL, 120, 72, L"Cancel")}));
  // 107: the Job Log tab.
  table.dialog(
      107, language,
      childPage(322, 89,
                {control(WC_LISTVIEWW, 1225, 2, 0, 315, 82, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER)}));
  // 108: the User Tools tab.
  table.dialog(
      108, language,
      childPage(322, 89,
                {control(L"Button", 1226, 6, 4, 196, 48, BS_GROUPBOX, L"List/Test Print"),
                 control(L"Static", 1227, 14, 16, 120, 10, SS_LEFT, L"List/Test Print"),
                 control(L"ComboBox", 1228, 14, 28, 120, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
                 control(L"Button", 1229, 142, 27, 52, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Print"),
                 control(L"Button", 1230, 212, 8, 100, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Printer Configuration"),
                 control(L"Button", 1529, 212, 28, 100, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Scan"),
                 control(L"Button", 1528, 212, 48, 100, 14, BS_PUSHBUTTON | WS_TABSTOP, L"IP Address")}));
  // 317: IP Address Setting.
  std::vector<DialogItem> ipItems;
  const WORD labelIds[] = {1528, 1529, 1530, 1531};
  const WORD fieldIds[] = {1532, 1533, 1534, 1535};
  for (short i = 0; i < 4; ++i) {
    ipItems.push_back(label(labelIds[i], 21, static_cast<short>(8 + 16 * i), 134, 12));
    ipItems.push_back(
        i == 0 ? edit(fieldIds[i], 158, 8, 100, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL)
               : control(WC_IPADDRESSW, fieldIds[i], 158, static_cast<short>(8 + 16 * i), 100, 12, WS_TABSTOP));
  }
  ipItems.push_back(label(1536, 21, 73, 225, 49));
  ipItems.push_back(button(IDOK, 58, 127, L"OK", true));
  ipItems.push_back(button(IDCANCEL, 135, 127, L"Cancel"));
  for (auto& item : ipItems) {
    if (item.id == IDOK || item.id == IDCANCEL) item.cx = 63;
  }
  table.dialog(317, language, modal(263, 153, std::move(ipItems)));
  // 101: About.
  table.dialog(101, language,
               modal(220, 120,
                     {control(L"Static", 0, 8, 8, 20, 20, SS_ICON, L"#348"),
                      control(L"ListBox", 1206, 36, 8, 176, 48, WS_BORDER | WS_VSCROLL),
                      control(L"Button", 1208, 36, 62, 176, 30, BS_OWNERDRAW | WS_DISABLED),
                      button(IDOK, 85, 100, L"OK", true)}));
  // 102: the Status tab: the categories and one list per category.
  std::vector<DialogItem> statusItems{control(
      WC_TREEVIEWW, 1200, 2, 0, 80, 82, WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT)};
  for (WORD list : {1426, 1425, 1203, 1202, 1204, 1201}) {
    statusItems.push_back(
        control(WC_LISTVIEWW, list, 85, 0, 231, 82, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER));
  }
  table.dialog(102, language, childPage(323, 92, std::move(statusItems)));
  // 103: the main window.
  DialogTemplate main = modal(
      340, 232,
      {control(L"Button", 1213, 7, 7, 100, 88, BS_OWNERDRAW | WS_DISABLED),
       control(L"Edit", 1214, 112, 7, 221, 62, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL),
       control(L"Static", 1576, 112, 78, 30, 10, SS_LEFT, L"Refresh:"),
       control(L"ComboBox", 1338, 144, 76, 40, 80, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
       control(L"Button", 1574, 258, 75, 75, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Connect Printer"),
       control(WC_TABCONTROLW, 1217, 7, 100, 326, 106, WS_TABSTOP),
       control(L"Button", 1210, 7, 212, 62, 14, BS_PUSHBUTTON | WS_TABSTOP, L"About..."),
       control(L"Button", 1211, 74, 212, 62, 14, BS_PUSHBUTTON | WS_TABSTOP, L"NetORVAN..."),
       control(L"Button", 1577, 206, 212, 62, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Minimize"),
       control(L"Button", 1533, 271, 212, 62, 14, BS_PUSHBUTTON | WS_TABSTOP, L"Close")});
  main.style |= WS_MINIMIZEBOX;
  for (auto& item : main.items) {
    if (item.id == 1211) item.style = (item.style & ~WS_VISIBLE) | WS_DISABLED;
  }
  table.dialog(103, language, main);
  // 106: Printer Driver Selection.
  table.dialog(106, language,
               modal(276, 102,
                     {label(1223, 15, 12, 201, 12),
                      control(L"ComboBox", 1224, 37, 23, 205, 52, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
                      label(1575, 31, 40, 56, 13, L"IP Address:"),
                      edit(1565, 38, 54, 205, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL),
                      {L"Button", IDOK, L"OK", 18, 76, 74, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0},
                      {L"Button", IDCANCEL, L"Cancel", 96, 76, 74, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0},
                      {L"Button", 1219, L"Search Network Printer", 176, 76, 94, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON,
                       0, 0}}));
  // 337: "Executing... Please wait.", which the user cannot close or move.
  DialogTemplate executing = modal(160, 40, {label(1638, 10, 14, 140, 10, L"Executing... Please wait.")});
  executing.style |= WS_DISABLED;
  executing.items[0].style = kChild | SS_CENTER;
  table.dialog(337, language, executing);
}
