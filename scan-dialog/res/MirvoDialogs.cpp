#include "MirvoResources.h"
#include "resource.h"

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
  table.dialog(
      kMainDialog, language,
      Dialog(kModal | WS_MINIMIZEBOX, 420, 290,
             {Frame(kSettingsFrame, 6, 4, 180, 258), Control(WC_TABCONTROLW, kTabs, 12, 16, 168, 240, WS_TABSTOP),
              Frame(kPreviewFrame, 192, 4, 222, 258),
              Control(L"Button", kUnitButton, 196, 12, 14, 12, BS_BITMAP | BS_PUSHBUTTON),
              Button(kScanButton, 12, 270, 50, true), Button(kPreviewButton, 68, 270, 50),
              Button(kExitButton, 124, 270, 50), Button(kClearButton, 364, 270, 50)}));
  // The General page.
  table.dialog(kGeneralPage, language,
               Dialog(kPage, 166, 238,
                      {Frame(kScanForFrame, 2, 0, 162, 30),
                       Label(kSourceLabel, 6, 12, 36),
                       Combo(kSourceCombo, 44, 10, 116),
                       Frame(kConfigFrame, 2, 32, 162, 80),
                       Control(L"ListBox", kConfigList, 6, 42, 154, 48,
                               WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT),
                       Button(kSaveAsButton, 50, 94, 52),
                       Button(kDeleteButton, 108, 94, 52),
                       Label(kModeLabel, 6, 120, 50),
                       Combo(kModeCombo, 60, 118, 100),
                       Label(kResolutionLabel, 6, 138, 50),
                       Combo(kResolutionCombo, 60, 136, 100),
                       Control(L"Edit", kDpiEdit, 60, 136, 30, 12, ES_NUMBER),
                       Label(kSizeLabel, 6, 156, 50),
                       Combo(kSizeCombo, 60, 154, 100),
                       Combo(kUnitCombo, 60, 172, 100),
                       Control(L"Static", kWidthPicture, 6, 192, 10, 10, SS_BITMAP, L"#2014"),
                       Edit(kWidthEdit, 18, 190, 50),
                       Control(L"Static", kHeightPicture, 80, 192, 10, 10, SS_BITMAP, L"#2013"),
                       Edit(kHeightEdit, 92, 190, 50),
                       Control(L"Button", kDuplexCheck, 6, 208, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
                       Combo(kDuplexCombo, 6, 220, 154)}));
  // The Options page.
  table.dialog(
      kOptionsPage, language,
      Dialog(kPage, 166, 238,
             {Frame(kImageOptionFrame, 2, 0, 162, 110), Label(kScanToLabel, 6, 12, 150), Edit(kScanToEdit, 6, 24, 154),
              Button(kBrowseButton, 110, 40, 50), Label(kPrefixLabel, 6, 58, 150), Edit(kPrefixEdit, 6, 70, 154),
              Label(kFormatLabel, 6, 90, 40), Combo(kFormatCombo, 50, 88, 110)}));
  // The configuration name.
  table.dialog(kConfigNameDialog, language,
               Dialog(kModal, 220, 70,
                      {Label(kConfigNameLabel, 8, 8, 204), Edit(kConfigNameEdit, 8, 22, 204),
                       Button(kConfigSaveButton, 100, 48, 52, true), Button(kConfigCancelButton, 160, 48, 52)}));
  // Progress of a page.
  table.dialog(kProgressDialog, language,
               Dialog(kModal, 220, 66,
                      {Label(kProgressText, 8, 8, 204, 16), Control(PROGRESS_CLASSW, kProgressBar, 8, 28, 204, 10, 0),
                       Button(kProgressCancel, 84, 46, 52)}));
  // Warming up.
  table.dialog(kWakeUpDialog, language,
               Dialog(kModal, 220, 66,
                      {Control(L"Static", kWakeUpIcon, 8, 8, 20, 20, SS_ICON), Label(kWakeUpText, 34, 12, 178),
                       Control(PROGRESS_CLASSW, kWakeUpBar, 8, 32, 204, 10, 0), Button(kWakeUpCancel, 84, 48, 52)}));
}

}  // namespace mirvo::res
