// Fennix's dialog templates and pictures, registered as its module's own.
// The templates carry no texts: each dialog sets them from the UI-text INI.
#include "resource.h"

#include <platform/dialog_builder.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

namespace {

using namespace platform::res;

// Every dialog and bitmap is registered under this one language.
constexpr WORD kLanguage = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

DialogTemplate contactEditor(bool readings) {
  // With readings, the template grows by 32 units. The company row moves down 16 and the later
  // rows 32, which frees rows at 25 and 59 for the reading fields and raises the height from 133
  // to 165.
  const short shift = readings ? 32 : 0;
  std::vector<DialogItem> items = {
      label(IDC_NAME_LABEL, 7, 9, 60),
      editField(IDC_NAME, 70, 7, 150),
      label(IDC_COMPANY_LABEL, 7, 27 + shift / 2, 60),
      comboBox(IDC_COMPANY, 70, 25 + shift / 2, 150, 80, CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL),
      label(IDC_DEPARTMENT_LABEL, 7, 45 + shift, 60),
      comboBox(IDC_DEPARTMENT, 70, 43 + shift, 150, 80, CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL),
      label(IDC_TELEPHONE_LABEL, 7, 63 + shift, 60),
      editField(IDC_TELEPHONE, 70, 61 + shift, 150, ES_UPPERCASE),
      label(IDC_FAX_LABEL, 7, 81 + shift, 60),
      editField(IDC_FAX, 70, 79 + shift, 150, ES_UPPERCASE),
      label(IDC_REQUIRED_NOTE, 7, 97 + shift, 213),
      defaultButton(IDOK, 110, 112 + shift, 54),
      pushButton(IDCANCEL, 166, 112 + shift, 54),
  };
  // The reading rows are added after the buttons in the item list, so they come last in template
  // order.
  if (readings) {
    items.push_back(label(IDC_NAME_READING_LABEL, 7, 25, 60));
    items.push_back(editField(IDC_NAME_READING, 70, 23, 150));
    items.push_back(label(IDC_COMPANY_READING_LABEL, 7, 59, 60));
    items.push_back(editField(IDC_COMPANY_READING, 70, 57, 150));
  }
  return modal(227, static_cast<short>(133 + shift), std::move(items));
}

DialogTemplate coverEditor() {
  std::vector<DialogItem> items = {button(IDC_COVER_ENABLE, 7, 5, 200, BS_AUTOCHECKBOX)};
  // Places a label two units below its edit's top and the edit 57 units to the right. For example,
  // pair(…, 12, 32) gives a label at (12, 34) and an edit at (69, 32), the same column as the
  // honorific list.
  auto pair = [&](WORD labelId, WORD editId, short x, short y) {
    items.push_back(label(labelId, x, static_cast<short>(y + 2), 55));
    items.push_back(editField(editId, static_cast<short>(x + 57), y, 110));
  };
  // The recipient group spans y 20 to 102 and holds three pairs and the honorific row; the sender
  // group below it holds five pairs.
  items.push_back(groupBox(IDC_TO_FRAME, 7, 20, 180, 82));
  pair(IDC_TO_COMPANY_LABEL, IDC_TO_COMPANY, 12, 32);
  pair(IDC_TO_DEPARTMENT_LABEL, IDC_TO_DEPARTMENT, 12, 48);
  pair(IDC_TO_NAME_LABEL, IDC_TO_NAME, 12, 64);
  items.push_back(label(IDC_HONORIFIC_LABEL, 12, 82, 55));
  items.push_back(dropList(IDC_HONORIFIC, 69, 80, 110, 80));
  items.push_back(groupBox(IDC_FROM_FRAME, 7, 106, 180, 96));
  pair(IDC_FROM_COMPANY_LABEL, IDC_FROM_COMPANY, 12, 118);
  pair(IDC_FROM_DEPARTMENT_LABEL, IDC_FROM_DEPARTMENT, 12, 134);
  pair(IDC_FROM_NAME_LABEL, IDC_FROM_NAME, 12, 150);
  pair(IDC_FROM_PHONE_LABEL, IDC_FROM_PHONE, 12, 166);
  pair(IDC_FROM_FAX_LABEL, IDC_FROM_FAX, 12, 182);
  items.push_back(groupBox(IDC_SUBJECT_FRAME, 194, 20, 170, 30));
  items.push_back(editField(IDC_SUBJECT_TEXT, 200, 32, 158));
  items.push_back(groupBox(IDC_COMMENT_FRAME, 194, 54, 170, 70));
  // The comment box is multiline and takes Enter as a line break instead of pressing the default
  // button.
  items.push_back(control(L"Edit", IDC_COMMENT, 200, 66, 158, 52,
                          WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL));
  items.push_back(groupBox(IDC_PICTURE_FRAME, 194, 128, 170, 30));
  items.push_back(editField(IDC_PICTURE, 200, 140, 136));
  // The browse button sits just right of the 136-unit picture edit, which ends at 336.
  items.push_back(pushButton(IDC_BROWSE, 338, 139, 20));
  items.push_back(groupBox(IDC_TEMPLATE_FRAME, 194, 162, 170, 40));
  items.push_back(dropList(IDC_TEMPLATE, 200, 176, 158, 80));
  items.push_back(pushButton(IDC_PREVIEW, 7, 210, 60));
  items.push_back(pushButton(IDC_CLEAR_ALL, 71, 210, 60));
  items.push_back(defaultButton(IDOK, 250, 210, 54));
  items.push_back(pushButton(IDCANCEL, 310, 210, 54));
  return modal(371, 231, std::move(items));
}

// A 16 x 16 picture per image, side by side, in the given colours on a
// magenta ground (the transparent colour of the lists' images).
std::vector<BYTE> imageStrip(std::vector<COLORREF> colours) {
  const int count = static_cast<int>(colours.size());
  // Each image is 16 pixels wide, so x / 16 picks the image and x % 16 the column inside it.
  return platform::res::makePackedDib(16 * count, 16, 24, {}, [colours](int x, int y) -> DWORD {
    const int local = x % 16;
    // A 10 x 10 square from 3 to 12 on both axes carries the colour; everything else is magenta.
    const bool inside = local >= 3 && local < 13 && y >= 3 && y < 13;
    return inside ? colours[static_cast<size_t>(x / 16)] : RGB(255, 0, 255);
  });
}

// The arrow of the add buttons, pointing right, on magenta.
std::vector<BYTE> addArrow() {
  return platform::res::makePackedDib(16, 16, 24, {}, [](int x, int y) -> DWORD {
    // dy grows from 1 in rows 7 and 8 to 8 in rows 0 and 15. The filled columns therefore run from
    // 2 up to 12 in the middle rows but only to 5 at the edges, giving a triangle with its point
    // on the right.
    const int dy = y < 8 ? 8 - y : y - 7;
    return x >= 2 && x < 14 - dy ? RGB(0, 96, 0) : RGB(255, 0, 255);
  });
}

platform::res::ResourceTable buildTable() {
  platform::res::ResourceTable table;
  // The recipient tree shows buttons, lines from the root and the selection while unfocused,
  // without tooltips.
  constexpr DWORD kTreeStyle =
      WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS;
  // The recipients dialog has a tab control on the left for the two pages below, with job details
  // and the recipient tree on the right.
  table.dialog(
      IDD_RECIPIENTS, kLanguage,
      modal(384, 222,
            {label(IDC_TABS_LABEL, 7, 5, 200), control(L"SysTabControl32", IDC_TABS, 7, 16, 220, 180, WS_TABSTOP),
             groupBox(IDC_JOB_FRAME, 234, 5, 143, 50), label(IDC_PAPER_TEXT, 240, 16, 132),
             label(IDC_ORIENTATION_TEXT, 240, 28, 132), label(IDC_RESOLUTION_TEXT, 240, 40, 132),
             label(IDC_TREE_LABEL, 234, 60, 143),
             control(L"SysTreeView32", IDC_RECIPIENT_TREE, 234, 71, 143, 100, kTreeStyle),
             label(IDC_COUNT, 234, 177, 80), pushButton(IDC_DELETE, 323, 175, 54),
             pushButton(IDC_RECIPIENTS_OK, 263, 202, 54), pushButton(IDC_RECIPIENTS_CANCEL, 323, 202, 54)}));
  // Both tab pages are 214 x 162, a little under the 220 x 180 tab control in the recipients
  // dialog.
  table.dialog(IDD_ADDRESS_TAB, kLanguage,
               childPage(214, 162,
                         {label(IDC_SUBJECT_LABEL, 4, 6, 50), dropList(IDC_SUBJECT, 56, 4, 110, 80),
                          label(IDC_BOOK_LABEL, 4, 22, 200),
                          control(L"SysListView32", IDC_BOOK_LIST, 4, 33, 206, 106,
                                  WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
                          pushButton(IDC_BOOK_ADD, 140, 144, 70)}));
  table.dialog(IDD_DIRECT_TAB, kLanguage,
               childPage(214, 162,
                         {label(IDC_NUMBER_LABEL, 4, 6, 200), editField(IDC_NUMBER, 4, 18, 130),
                          pushButton(IDC_NUMBER_ADD, 140, 17, 70), pushButton(IDC_NUMBER_SAVE, 140, 35, 70),
                          pushButton(IDC_EDIT_COVER, 4, 144, 100)}));
  table.dialog(IDD_CONTACT, kLanguage, contactEditor(false));
  table.dialog(IDD_CONTACT_READINGS, kLanguage, contactEditor(true));
  table.dialog(IDD_COVER, kLanguage, coverEditor());
  // The preview is a group-box frame with OK and Cancel below it.
  table.dialog(IDD_COVER_PREVIEW, kLanguage,
               modal(165, 240,
                     {groupBox(IDC_SHEET, 5, 0, 155, 215), defaultButton(IDOK, 50, 220, 50),
                      pushButton(IDCANCEL, 106, 220, 50)}));
  // Two images for the list and three for the tree, so imageStrip makes the strips 32 and 48
  // pixels wide.
  table.bitmap(IDB_LIST_IMAGES, kLanguage, imageStrip({RGB(0, 0, 160), RGB(160, 96, 0)}));
  table.bitmap(IDB_TREE_IMAGES, kLanguage, imageStrip({RGB(0, 0, 160), RGB(160, 96, 0), RGB(0, 128, 0)}));
  table.bitmap(IDB_ADD_ARROW, kLanguage, addArrow());
  return table;
}

// It is built at namespace scope, so buildTable is handed over during static initialisation.
const platform::res::ModuleResources resources(buildTable);

}  // namespace
