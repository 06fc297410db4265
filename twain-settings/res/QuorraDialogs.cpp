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
            {L"ComboBox", IDC_MODE_LIST, L"", 72, 138, 148, 80, kDropList | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0},
            label(IDC_RESOLUTION_LABEL, 10, 158, 60),
            dropList(IDC_RESOLUTION_LIST, 72, 156, 90),
            field(IDC_RESOLUTION_EDIT, 166, 156, 54),
            label(IDC_SIZE_LABEL, 10, 176, 60),
            dropList(IDC_SIZE_LIST, 72, 174, 90),
            dropList(IDC_UNIT_LIST, 166, 174, 54),
            button(IDC_WIDTH_SYMBOL, 72, 192, 14, BS_OWNERDRAW),
            field(IDC_WIDTH_EDIT, 88, 192, 40),
            button(IDC_HEIGHT_SYMBOL, 134, 192, 14, BS_OWNERDRAW),
            field(IDC_HEIGHT_EDIT, 150, 192, 40),
            label(IDC_TASK_LABEL, 10, 212, 80),
            {L"SysTabControl32", IDC_SCAN_TASKS, L"", 10, 224, 150, 16, kChild | WS_TABSTOP, 0, 0},
            button(IDC_REMOVE_TASK, 166, 224, 54),
            button(IDC_AUTO_CROP, 10, 246, 150, BS_AUTOCHECKBOX),
            button(IDC_DUPLEX, 10, 266, 150, BS_AUTOCHECKBOX),
            dropList(IDC_BINDING_LIST, 22, 282, 150)}));

  constexpr DWORD kSlider = kChild | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS;
  constexpr DWORD kSpin = kChild | UDS_ARROWKEYS | UDS_ALIGNRIGHT;
  table.dialog(IDD_RESPONSE_PAGE, language,
               page(230, 330,
                    {frame(IDC_QUALITY_FRAME, 4, 2, 222, 324),
                     {L"SysTabControl32", IDC_QUALITY_TABS, L"", 10, 12, 210, 20, kChild | WS_TABSTOP, 0, 0},
                     label(IDC_GRAPH_LABEL, 10, 38, 60),
                     dropList(IDC_CHANNEL_LIST, 72, 36, 80),
                     {L"Static", IDC_GRAPH, L"", 10, 54, 210, 110, kChild | SS_BLACKFRAME, 0, 0},
                     label(IDC_X_LABEL, 10, 168, 12),
                     label(IDC_X_VALUE, 24, 168, 30),
                     label(IDC_Y_LABEL, 60, 168, 12),
                     label(IDC_Y_VALUE, 74, 168, 30),
                     button(IDC_RESET, 170, 166, 50),
                     label(IDC_ITEM1_LABEL, 10, 188, 70),
                     field(IDC_ITEM1_EDIT, 150, 186, 40),
                     {L"msctls_updown32", IDC_ITEM1_SPIN, L"", 190, 186, 10, 12, kSpin, 0, 0},
                     {L"msctls_trackbar32", IDC_ITEM1_SLIDER, L"", 10, 202, 210, 16, kSlider, 0, 0},
                     label(IDC_ITEM2_LABEL, 10, 224, 70),
                     field(IDC_ITEM2_EDIT, 150, 222, 40),
                     {L"msctls_updown32", IDC_ITEM2_SPIN, L"", 190, 222, 10, 12, kSpin, 0, 0},
                     {L"msctls_trackbar32", IDC_ITEM2_SLIDER, L"", 10, 238, 210, 16, kSlider, 0, 0},
                     label(IDC_BLURRED_LABEL, 10, 256, 40),
                     label(IDC_SHARP_LABEL, 180, 256, 40),
                     button(IDC_FAST_TRANSFER, 10, 272, 100, BS_AUTOCHECKBOX),
                     button(IDC_MOIRE, 10, 288, 100, BS_AUTOCHECKBOX),
                     button(IDC_MOIRE_MAGAZINE, 20, 304, 60, BS_AUTORADIOBUTTON),
                     button(IDC_MOIRE_NEWSPAPER, 84, 304, 60, BS_AUTORADIOBUTTON),
                     button(IDC_MOIRE_PHOTO, 148, 304, 60, BS_AUTORADIOBUTTON)}));

  DialogTemplate address;
  address.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  address.cx = 220;
  address.cy = 70;
  address.items = {label(IDC_ADDRESS_LABEL, 8, 10, 50), field(IDC_ADDRESS_EDIT, 60, 8, 152),
                   label(IDC_ADDRESS_RESULT, 8, 28, 204), button(IDC_ADDRESS_OK, 102, 48, 50, BS_DEFPUSHBUTTON),
                   button(IDC_ADDRESS_CANCEL, 162, 48, 50)};
  table.dialog(IDD_ADD_SCANNER_IP, language, address);

  DialogTemplate notice;
  notice.style = WS_POPUP | WS_BORDER | DS_SETFONT;
  notice.cx = 200;
  notice.cy = 30;
  notice.items = {label(IDC_SEARCH_TEXT, 8, 10, 184)};
  table.dialog(IDD_SEARCH_NOTICE, language, notice);

  DialogTemplate naming;
  naming.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  naming.cx = 220;
  naming.cy = 64;
  naming.items = {label(IDC_NAME_LABEL, 8, 8, 200), field(IDC_NAME_EDIT, 8, 20, 204),
                  button(IDC_NAME_SAVE, 102, 42, 50, BS_DEFPUSHBUTTON), button(IDC_NAME_CANCEL, 162, 42, 50)};
  table.dialog(IDD_SCAN_CONFIG, language, naming);
}
