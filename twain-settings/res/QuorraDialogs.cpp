#include "QuorraDialogs.h"

#include "resource.h"

#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

namespace {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kField = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Window texts come from the string table when the dialogs open.
DialogItem label(WORD id, short x, short y, short cx) { return {L"Static", id, L"", x, y, cx, 10, kChild, 0, 0}; }
DialogItem frame(WORD id, short x, short y, short cx, short cy) {
  return {L"Button", id, L"", x, y, cx, cy, kChild | BS_GROUPBOX, 0, 0};
}
DialogItem button(WORD id, short x, short y, short cx, DWORD style = BS_PUSHBUTTON) {
  return {L"Button", id, L"", x, y, cx, 14, kChild | WS_TABSTOP | style, 0, 0};
}
DialogItem dropList(WORD id, short x, short y, short cx) {
  return {L"ComboBox", id, L"", x, y, cx, 80, kDropList, 0, 0};
}
DialogItem field(WORD id, short x, short y, short cx) { return {L"Edit", id, L"", x, y, cx, 12, kField, 0, 0}; }

DialogTemplate page(short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}

}  // namespace

void AddQuorraDialogs(platform::res::ResourceTable& table, WORD language) {
  table.dialog(
      IDD_SETTING_PAGE, language,
      page(230, 330,
           {frame(IDC_PAGE_FRAME, 4, 2, 222, 120),
            label(IDC_SCANNER_LABEL, 10, 14, 50),
            dropList(IDC_SCANNER_LIST, 62, 12, 110),
            button(IDC_REFRESH, 176, 11, 44),
            label(IDC_SOURCE_LABEL, 10, 32, 50),
            dropList(IDC_SOURCE_LIST, 62, 30, 110),
            {L"SysListView32", IDC_CONFIG_LIST, L"", 10, 48, 210, 50,
             kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, 0,
             0},
            button(IDC_SAVE_AS, 10, 102, 100),
            button(IDC_DELETE, 120, 102, 100),
            frame(IDC_CONDITIONS_FRAME, 4, 126, 222, 200),
            label(IDC_MODE_LABEL, 10, 140, 60),
            dropList(IDC_MODE_LIST, 72, 138, 148),
            label(IDC_RESOLUTION_LABEL, 10, 158, 60),
            dropList(IDC_RESOLUTION_LIST, 72, 156, 90),
            field(IDC_RESOLUTION_EDIT, 166, 156, 54),
            label(IDC_SIZE_LABEL, 10, 176, 60),
            dropList(IDC_SIZE_LIST, 72, 174, 90),
            dropList(IDC_UNIT_LIST, 166, 174, 54),
            button(IDC_WIDTH_SYMBOL, 72, 192, 14),
            field(IDC_WIDTH_EDIT, 88, 192, 40),
            button(IDC_HEIGHT_SYMBOL, 134, 192, 14),
            field(IDC_HEIGHT_EDIT, 150, 192, 40),
            label(IDC_TASK_LABEL, 10, 212, 80),
            {L"SysTabControl32", IDC_SCAN_TASKS, L"", 10, 224, 150, 16, kChild | WS_TABSTOP, 0, 0},
            button(IDC_REMOVE_TASK, 166, 224, 54),
            button(IDC_AUTO_CROP, 10, 246, 150, BS_AUTOCHECKBOX),
            button(IDC_DUPLEX, 10, 266, 150, BS_AUTOCHECKBOX),
            dropList(IDC_BINDING_LIST, 22, 282, 150)}));

  DialogTemplate naming;
  naming.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  naming.cx = 220;
  naming.cy = 64;
  naming.items = {label(IDC_NAME_LABEL, 8, 8, 200), field(IDC_NAME_EDIT, 8, 20, 204),
                  button(IDC_NAME_SAVE, 102, 42, 50, BS_DEFPUSHBUTTON), button(IDC_NAME_CANCEL, 162, 42, 50)};
  table.dialog(IDD_SCAN_CONFIG, language, naming);
}
