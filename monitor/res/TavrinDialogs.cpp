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
  return {L"Button", id, text, x, y, 50, 14, kChild | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, 0};
}
DialogItem edit(WORD id, short x, short y, short cx, DWORD style) { return {L"Edit", id, L"", x, y, cx, 12, style, 0, 0}; }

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
  // 337: "Executing... Please wait.", which the user cannot close or move.
  DialogTemplate executing = modal(160, 40, {label(1638, 10, 14, 140, 10, L"Executing... Please wait.")});
  executing.style |= WS_DISABLED;
  executing.items[0].style = kChild | SS_CENTER;
  table.dialog(337, language, executing);
}
