#include "MirvoResources.h"
#include "resource.h"

#include <string>

#include <platform/resources.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

namespace mirvo::res {

namespace {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

DialogItem Control(const wchar_t* className, int id, short x, short y, short cx, short cy, DWORD style,
                   const wchar_t* text = L"") {
  return {className, static_cast<WORD>(id), text, x, y, cx, cy, kChild | style, 0, 0};
}
DialogItem Button(int id, short x, short y, short cx, bool isDefault = false) {
  return Control(L"Button", id, x, y, cx, 14, WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
}
DialogItem Label(int id, short x, short y, short cx, short cy = 10) {
  return Control(L"Static", id, x, y, cx, cy, SS_LEFT);
}
DialogItem Combo(int id, short x, short y, short cx) {
  return Control(L"ComboBox", id, x, y, cx, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
}
DialogItem Edit(int id, short x, short y, short cx, DWORD style = 0) {
  return Control(L"Edit", id, x, y, cx, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | style);
}
DialogItem Frame(int id, short x, short y, short cx, short cy) {
  return Control(L"Button", id, x, y, cx, cy, BS_GROUPBOX);
}

DialogTemplate Dialog(DWORD style, short cx, short cy, std::vector<DialogItem> items) {
  DialogTemplate dialog;
  dialog.style = style | DS_SETFONT;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.items = std::move(items);
  return dialog;
}
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;

}  // namespace

void AddDialogs(platform::res::ResourceTable& table, WORD language) {
  // The main dialog: settings tabs on the left, rulers and preview on the right.
  table.dialog(IDD_SCAN_DIALOG, language,
               Dialog(kModal | WS_MINIMIZEBOX, 420, 290,
                      {Frame(IDC_SETTINGS_FRAME, 6, 4, 180, 258),
                       Control(WC_TABCONTROLW, IDC_TABS, 12, 16, 168, 240, WS_TABSTOP),
                       Frame(IDC_PREVIEW_FRAME, 192, 4, 222, 258),
                       Control(L"Button", IDC_UNIT_BUTTON, 196, 12, 14, 12, BS_BITMAP | BS_PUSHBUTTON),
                       Button(IDC_SCAN_BUTTON, 12, 270, 50, true), Button(IDC_PREVIEW_BUTTON, 68, 270, 50),
                       Button(IDC_EXIT_BUTTON, 124, 270, 50), Button(IDC_CLEAR_BUTTON, 364, 270, 50)}));
  // The General page.
  table.dialog(IDD_GENERAL_PAGE, language,
               Dialog(kPage, 166, 238,
                      {Frame(IDC_SCAN_FOR_FRAME, 2, 0, 162, 30),
                       Label(IDC_SOURCE_LABEL, 6, 12, 36),
                       Combo(IDC_SOURCE_COMBO, 44, 10, 116),
                       Frame(IDC_CONFIG_FRAME, 2, 32, 162, 80),
                       Control(L"ListBox", IDC_CONFIG_LIST, 6, 42, 154, 48,
                               WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT),
                       Button(IDC_SAVE_AS_BUTTON, 50, 94, 52),
                       Button(IDC_DELETE_BUTTON, 108, 94, 52),
                       Label(IDC_MODE_LABEL, 6, 120, 50),
                       Combo(IDC_MODE_COMBO, 60, 118, 100),
                       Label(IDC_RESOLUTION_LABEL, 6, 138, 50),
                       Combo(IDC_RESOLUTION_COMBO, 60, 136, 100),
                       Control(L"Edit", IDC_DPI_EDIT, 60, 136, 30, 12, ES_NUMBER),
                       Label(IDC_SIZE_LABEL, 6, 156, 50),
                       Combo(IDC_SIZE_COMBO, 60, 154, 100),
                       Combo(IDC_UNIT_COMBO, 60, 172, 100),
                       Control(L"Static", IDC_WIDTH_PICTURE, 6, 192, 10, 10, SS_BITMAP,
                               (L"#" + std::to_wstring(IDB_WIDTH)).c_str()),
                       Edit(IDC_WIDTH_EDIT, 18, 190, 50),
                       Control(L"Static", IDC_HEIGHT_PICTURE, 80, 192, 10, 10, SS_BITMAP,
                               (L"#" + std::to_wstring(IDB_HEIGHT)).c_str()),
                       Edit(IDC_HEIGHT_EDIT, 92, 190, 50),
                       Control(L"Button", IDC_DUPLEX_CHECK, 6, 208, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
                       Combo(IDC_DUPLEX_COMBO, 6, 220, 154)}));
  // The Options page.
  table.dialog(IDD_OPTIONS_PAGE, language,
               Dialog(kPage, 166, 238,
                      {Frame(IDC_IMAGE_OPTION_FRAME, 2, 0, 162, 110), Label(IDC_SCAN_TO_LABEL, 6, 12, 150),
                       Edit(IDC_SCAN_TO_EDIT, 6, 24, 154), Button(IDC_BROWSE_BUTTON, 110, 40, 50),
                       Label(IDC_PREFIX_LABEL, 6, 58, 150), Edit(IDC_PREFIX_EDIT, 6, 70, 154),
                       Label(IDC_FORMAT_LABEL, 6, 90, 40), Combo(IDC_FORMAT_COMBO, 50, 88, 110)}));
  // The configuration name.
  table.dialog(
      IDD_CONFIG_NAME, language,
      Dialog(kModal, 220, 70,
             {Label(IDC_CONFIG_NAME_LABEL, 8, 8, 204), Edit(IDC_CONFIG_NAME_EDIT, 8, 22, 204),
              Button(IDC_CONFIG_SAVE_BUTTON, 100, 48, 52, true), Button(IDC_CONFIG_CANCEL_BUTTON, 160, 48, 52)}));
  // Progress of a page.
  table.dialog(
      IDD_PROGRESS, language,
      Dialog(kModal, 220, 66,
             {Label(IDC_PROGRESS_TEXT, 8, 8, 204, 16), Control(PROGRESS_CLASSW, IDC_PROGRESS_BAR, 8, 28, 204, 10, 0),
              Button(IDC_PROGRESS_CANCEL, 84, 46, 52)}));
  // Warming up.
  table.dialog(
      IDD_WAKE_UP, language,
      Dialog(kModal, 220, 66,
             {Control(L"Static", IDC_WAKE_UP_ICON, 8, 8, 20, 20, SS_ICON), Label(IDC_WAKE_UP_TEXT, 34, 12, 178),
              Control(PROGRESS_CLASSW, IDC_WAKE_UP_BAR, 8, 32, 204, 10, 0), Button(IDC_WAKE_UP_CANCEL, 84, 48, 52)}));
}

}  // namespace mirvo::res
