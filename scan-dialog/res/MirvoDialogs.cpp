/*
 * Builds the templates of Mirvo's six dialogs and adds each to the resource table under its IDD
 * number and the given language: the main scan dialog, its General and Options pages, the
 * configuration-name prompt, the page-progress box and the warming-up box. On the General page the
 * resolution drop list and the DPI edit share one position. The width and height pictures name
 * their bitmaps as "#" followed by IDB_WIDTH or IDB_HEIGHT, which AddPictures registers.
 */
#include "MirvoResources.h"
#include "resource.h"

#include <string>

#include <platform/dialog_builder.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

namespace mirvo::res {

// Called from BuildTable beside AddStrings and AddPictures; every call adds the same dialogs for
// the one language given.
void AddDialogs(platform::res::ResourceTable& table, WORD language) {
  using namespace platform::res;
  // The main dialog: settings tabs on the left, rulers and preview on the right.
  // The tab control holds a page's whole template (238 high) below its row
  // of tabs, where the dialog places its pages (21 pixels down, 24 less high).
  DialogTemplate main = modal(
      420, 304,
      {groupBox(IDC_SETTINGS_FRAME, 6, 4, 180, 272), control(WC_TABCONTROLW, IDC_TABS, 12, 16, 168, 254, WS_TABSTOP),
       groupBox(IDC_PREVIEW_FRAME, 192, 4, 222, 272),
       control(L"Button", IDC_UNIT_BUTTON, 196, 12, 14, 12, BS_BITMAP | BS_PUSHBUTTON),
       defaultButton(IDC_SCAN_BUTTON, 12, 284, 50), pushButton(IDC_PREVIEW_BUTTON, 68, 284, 50),
       pushButton(IDC_EXIT_BUTTON, 124, 284, 50), pushButton(IDC_CLEAR_BUTTON, 364, 284, 50)});
  // The minimize box is added to whatever style modal builds.
  main.style |= WS_MINIMIZEBOX;
  // IDD_SCAN_DIALOG is the number the idle benchmark matches to find the open dialog.
  table.dialog(IDD_SCAN_DIALOG, language, main);
  // The General page.
  table.dialog(
      IDD_GENERAL_PAGE, language,
      childPage(166, 238,
                {groupBox(IDC_SCAN_FOR_FRAME, 2, 0, 162, 30),
                 label(IDC_SOURCE_LABEL, 6, 12, 36),
                 dropList(IDC_SOURCE_COMBO, 44, 10, 116, 100),
                 groupBox(IDC_CONFIG_FRAME, 2, 32, 162, 80),
                 control(L"ListBox", IDC_CONFIG_LIST, 6, 42, 154, 48,
                         WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT),
                 pushButton(IDC_SAVE_AS_BUTTON, 50, 94, 52),
                 pushButton(IDC_DELETE_BUTTON, 108, 94, 52),
                 label(IDC_MODE_LABEL, 6, 120, 50),
                 dropList(IDC_MODE_COMBO, 60, 118, 100, 100),
                 label(IDC_RESOLUTION_LABEL, 6, 138, 50),
                 dropList(IDC_RESOLUTION_COMBO, 60, 136, 100, 100),
                 control(L"Edit", IDC_DPI_EDIT, 60, 136, 30, 12, ES_NUMBER),
                 label(IDC_SIZE_LABEL, 6, 156, 50),
                 dropList(IDC_SIZE_COMBO, 60, 154, 100, 100),
                 dropList(IDC_UNIT_COMBO, 60, 172, 100, 100),
                 control(L"Static", IDC_WIDTH_PICTURE, 6, 192, 10, 10, SS_BITMAP, L"#" + std::to_wstring(IDB_WIDTH)),
                 editField(IDC_WIDTH_EDIT, 18, 190, 50),
                 control(L"Static", IDC_HEIGHT_PICTURE, 80, 192, 10, 10, SS_BITMAP, L"#" + std::to_wstring(IDB_HEIGHT)),
                 editField(IDC_HEIGHT_EDIT, 92, 190, 50),
                 checkBox(IDC_DUPLEX_CHECK, 6, 208, 60),
                 dropList(IDC_DUPLEX_COMBO, 6, 220, 154, 100)}));
  // The Options page.
  table.dialog(IDD_OPTIONS_PAGE, language,
               childPage(166, 238,
                         {groupBox(IDC_IMAGE_OPTION_FRAME, 2, 0, 162, 110), label(IDC_SCAN_TO_LABEL, 6, 12, 150),
                          editField(IDC_SCAN_TO_EDIT, 6, 24, 154), pushButton(IDC_BROWSE_BUTTON, 110, 40, 50),
                          label(IDC_PREFIX_LABEL, 6, 58, 150), editField(IDC_PREFIX_EDIT, 6, 70, 154),
                          label(IDC_FORMAT_LABEL, 6, 90, 40), dropList(IDC_FORMAT_COMBO, 50, 88, 110, 100)}));
  // The configuration name.
  table.dialog(
      IDD_CONFIG_NAME, language,
      modal(220, 70,
            {label(IDC_CONFIG_NAME_LABEL, 8, 8, 204), editField(IDC_CONFIG_NAME_EDIT, 8, 22, 204),
             defaultButton(IDC_CONFIG_SAVE_BUTTON, 100, 48, 52), pushButton(IDC_CONFIG_CANCEL_BUTTON, 160, 48, 52)}));
  // Progress of a page.
  table.dialog(
      IDD_PROGRESS, language,
      modal(220, 66,
            {label(IDC_PROGRESS_TEXT, 8, 8, 204, 16), control(PROGRESS_CLASSW, IDC_PROGRESS_BAR, 8, 28, 204, 10, 0),
             pushButton(IDC_PROGRESS_CANCEL, 84, 46, 52)}));
  // Warming up.
  table.dialog(IDD_WAKE_UP, language,
               modal(220, 66,
                     {control(L"Static", IDC_WAKE_UP_ICON, 8, 8, 20, 20, SS_ICON), label(IDC_WAKE_UP_TEXT, 34, 12, 178),
                      control(PROGRESS_CLASSW, IDC_WAKE_UP_BAR, 8, 32, 204, 10, 0),
                      pushButton(IDC_WAKE_UP_CANCEL, 84, 48, 52)}));
}

}  // namespace mirvo::res
