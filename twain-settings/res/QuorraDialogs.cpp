/*
 * Builds five dialog templates into a resource table under one language: two 230 x 330 child pages
 * for settings and image quality, a modal address dialog, a captionless search notice and a modal
 * naming dialog. Each table.dialog call pairs a resource id with a template whose controls carry
 * position and size in dialog units. The templates hold only layout and styles; window texts are
 * set when the dialogs open.
 */
#include "QuorraDialogs.h"

#include "resource.h"

#include <platform/dialog_builder.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

// On the settings page, two frames stack inside the 330-unit height. The upper frame, rows 2 to
// 122, picks the scanner, source and saved configuration; the lower one, rows 126 to 326, holds
// the scan conditions. Rows end near 220: the scanner list at 62, 110 wide, ends at 172, and the
// refresh button starts at 176. The mode list is owner-drawn but keeps its strings, and the parent
// window paints the two owner-drawn size symbol buttons.
void AddQuorraDialogs(platform::res::ResourceTable& table, WORD language) {
  using namespace platform::res;
  // Window texts come from the string table when the dialogs open.
  table.dialog(
      IDD_SETTING_PAGE, language,
      childPage(230, 330,
                {groupBox(IDC_PAGE_FRAME, 4, 2, 222, 120),
                 label(IDC_SCANNER_LABEL, 10, 14, 50),
                 dropList(IDC_SCANNER_LIST, 62, 12, 110, 80),
                 pushButton(IDC_REFRESH, 176, 11, 44),
                 label(IDC_SOURCE_LABEL, 10, 32, 50),
                 dropList(IDC_SOURCE_LIST, 62, 30, 110, 80),
                 control(L"SysListView32", IDC_CONFIG_LIST, 10, 48, 210, 50,
                         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER),
                 pushButton(IDC_SAVE_AS, 10, 102, 100),
                 pushButton(IDC_DELETE, 120, 102, 100),
                 groupBox(IDC_CONDITIONS_FRAME, 4, 126, 222, 200),
                 label(IDC_MODE_LABEL, 10, 140, 60),
                 dropList(IDC_MODE_LIST, 72, 138, 148, 80, CBS_OWNERDRAWFIXED | CBS_HASSTRINGS),
                 label(IDC_RESOLUTION_LABEL, 10, 158, 60),
                 dropList(IDC_RESOLUTION_LIST, 72, 156, 90, 80),
                 editField(IDC_RESOLUTION_EDIT, 166, 156, 54),
                 label(IDC_SIZE_LABEL, 10, 176, 60),
                 dropList(IDC_SIZE_LIST, 72, 174, 90, 80),
                 dropList(IDC_UNIT_LIST, 166, 174, 54, 80),
                 button(IDC_WIDTH_SYMBOL, 72, 192, 14, BS_OWNERDRAW),
                 editField(IDC_WIDTH_EDIT, 88, 192, 40),
                 button(IDC_HEIGHT_SYMBOL, 134, 192, 14, BS_OWNERDRAW),
                 editField(IDC_HEIGHT_EDIT, 150, 192, 40),
                 label(IDC_TASK_LABEL, 10, 212, 80),
                 control(L"SysTabControl32", IDC_SCAN_TASKS, 10, 224, 150, 16, WS_TABSTOP),
                 pushButton(IDC_REMOVE_TASK, 166, 224, 54),
                 button(IDC_AUTO_CROP, 10, 246, 150, BS_AUTOCHECKBOX),
                 button(IDC_DUPLEX, 10, 266, 150, BS_AUTOCHECKBOX),
                 dropList(IDC_BINDING_LIST, 22, 282, 150, 80)}));

  // The image-quality page is one frame from row 2 to 326. Each of its two items has an edit field
  // from 150 to 190, a spin control placed at 190 where the field ends, and a trackbar below. The
  // three moiré radio buttons are indented at 20, 84 and 148, each 60 wide with 4 units between
  // them.
  table.dialog(
      IDD_RESPONSE_PAGE, language,
      childPage(230, 330,
                {groupBox(IDC_QUALITY_FRAME, 4, 2, 222, 324),
                 control(L"SysTabControl32", IDC_QUALITY_TABS, 10, 12, 210, 20, WS_TABSTOP),
                 label(IDC_GRAPH_LABEL, 10, 38, 60),
                 dropList(IDC_CHANNEL_LIST, 72, 36, 80, 80),
                 control(L"Static", IDC_GRAPH, 10, 54, 210, 110, SS_BLACKFRAME),
                 label(IDC_X_LABEL, 10, 168, 12),
                 label(IDC_X_VALUE, 24, 168, 30),
                 label(IDC_Y_LABEL, 60, 168, 12),
                 label(IDC_Y_VALUE, 74, 168, 30),
                 pushButton(IDC_RESET, 170, 166, 50),
                 label(IDC_ITEM1_LABEL, 10, 188, 70),
                 editField(IDC_ITEM1_EDIT, 150, 186, 40),
                 spin(IDC_ITEM1_SPIN, 190, 186, UDS_ARROWKEYS | UDS_ALIGNRIGHT),
                 control(TRACKBAR_CLASSW, IDC_ITEM1_SLIDER, 10, 202, 210, 16, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP),
                 label(IDC_ITEM2_LABEL, 10, 224, 70),
                 editField(IDC_ITEM2_EDIT, 150, 222, 40),
                 spin(IDC_ITEM2_SPIN, 190, 222, UDS_ARROWKEYS | UDS_ALIGNRIGHT),
                 control(TRACKBAR_CLASSW, IDC_ITEM2_SLIDER, 10, 238, 210, 16, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP),
                 label(IDC_BLURRED_LABEL, 10, 256, 40),
                 label(IDC_SHARP_LABEL, 180, 256, 40),
                 button(IDC_FAST_TRANSFER, 10, 272, 100, BS_AUTOCHECKBOX),
                 button(IDC_MOIRE, 10, 288, 100, BS_AUTOCHECKBOX),
                 button(IDC_MOIRE_MAGAZINE, 20, 304, 60, BS_AUTORADIOBUTTON),
                 button(IDC_MOIRE_NEWSPAPER, 84, 304, 60, BS_AUTORADIOBUTTON),
                 button(IDC_MOIRE_PHOTO, 148, 304, 60, BS_AUTORADIOBUTTON)}));

  // Both buttons end on the edit field's right edge: 102 + 50 is 152, then a 10-unit gap, then 162
  // + 50 is 212. This matches 60 + 152 for the edit field and 8 + 204 for the result line.
  table.dialog(IDD_ADD_SCANNER_IP, language,
               modal(220, 70,
                     {label(IDC_ADDRESS_LABEL, 8, 10, 50), editField(IDC_ADDRESS_EDIT, 60, 8, 152),
                      label(IDC_ADDRESS_RESULT, 8, 28, 204), defaultButton(IDC_ADDRESS_OK, 102, 48, 50),
                      pushButton(IDC_ADDRESS_CANCEL, 162, 48, 50)}));

  // The notice is built by hand rather than with modal(), so it is a bare bordered popup with no
  // caption or system menu.
  DialogTemplate notice;
  notice.style = WS_POPUP | WS_BORDER | DS_SETFONT;
  notice.cx = 200;
  notice.cy = 30;
  // A label 184 wide leaves 8 units on each side of the 200-unit width.
  notice.items = {label(IDC_SEARCH_TEXT, 8, 10, 184)};
  table.dialog(IDD_SEARCH_NOTICE, language, notice);

  // The label and edit field span 8 to 212, and the save and cancel buttons keep the same 102 and
  // 162 positions as the address dialog.
  table.dialog(IDD_SCAN_CONFIG, language,
               modal(220, 64,
                     {label(IDC_NAME_LABEL, 8, 8, 200), editField(IDC_NAME_EDIT, 8, 20, 204),
                      defaultButton(IDC_NAME_SAVE, 102, 42, 50), pushButton(IDC_NAME_CANCEL, 162, 42, 50)}));
}
