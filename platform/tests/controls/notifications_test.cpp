// Which notices a control sends for a program's change and for the user's:
// one table, one case per control and kind of change.
#include "controls_fixture.h"

#include <functional>

namespace controls_test {
namespace {

// One row of the notice table, whose cases range over edits, combo and list boxes, buttons, tabs,
// trees, list views, trackbars, scroll bars, up-downs and the IP address control.
struct NoticeCase {
  // Becomes the test's name once each character that is not a letter or digit is replaced by an
  // underscore.
  const char* name;
  // className and style are passed to create, so each case gets a fresh control of that kind.
  LPCWSTR className;
  DWORD style;
  std::function<void(HWND)> prepare;  // before the focus is given and the events cleared
  // act receives the fixture as well, so a case can call choose or move the focus to parent_.
  std::function<void(ControlsTest&, HWND)> act;
  // Compared with the whole of events, so the order and count matter, and an empty list means no
  // notice may be sent.
  std::vector<std::string> expected;
};

// One helper serves combo and list boxes by taking the adding message; with no sort style, the
// items stay at 0, 1 and 2.
void addThree(HWND hwnd, UINT message) {
  for (LPCWSTR text : {L"one", L"two", L"three"}) SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(text));
}

void addTabs(HWND hwnd) {
  for (int i = 0; i < 3; ++i) {
    // With TCIF_TEXT as the mask, only pszText is read, and each of the three tabs goes in at
    // index i, so they end up in order.
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(L"Tab"), 0, -1, 0};
    SendMessageW(hwnd, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

// Appends text as the last child of parent, the root by default, and returns the new item's
// handle, which TVM_INSERTITEMW returns as its LRESULT.
HTREEITEM addTreeItem(HWND hwnd, LPCWSTR text, HTREEITEM parent = TVI_ROOT) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageW(hwnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void addRows(HWND hwnd) {
  // Gives the report view one 100-wide column, then three rows at 0 to 2, each with the text
  // "row".
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(L"Name"), 0, 0, 0, 0};
  SendMessageW(hwnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(L"row");
    SendMessageW(hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// The stateMask limits LVM_SETITEMSTATE to the selected bit, so only that state of row changes.
void selectRow(HWND hwnd, int row) {
  LVITEMW state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  SendMessageW(hwnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

// A function-local static is built on its first call, which here is cases().size() during test
// registration, so the table exists before any test or name lookup reads it.
const std::vector<NoticeCase>& cases() {
  static const std::vector<NoticeCase> all = {
      // Edits: every change of the text, the program's too.
      {"edit: program sets the text",
       L"Edit",
       WS_BORDER,
       nullptr,
       [](ControlsTest&, HWND h) { SetWindowTextW(h, L"abc"); },
       {command(EN_UPDATE), command(EN_CHANGE)}},
      {"edit: program sets the same text again",
       L"Edit",
       0,
       [](HWND h) { SetWindowTextW(h, L"abc"); },
       [](ControlsTest&, HWND h) { SetWindowTextW(h, L"abc"); },
       {command(EN_UPDATE), command(EN_CHANGE)}},
      {"edit: user types",
       L"Edit",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { ControlsTest::type(h, L"x"); },
       {command(EN_UPDATE), command(EN_CHANGE)}},
      {"edit: program replaces the selection",
       L"Edit",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"q")); },
       {command(EN_UPDATE), command(EN_CHANGE)}},
      {"edit: focus moves away",
       L"Edit",
       0,
       nullptr,
       [](ControlsTest& t, HWND) { SetFocus(t.parent_); },
       {command(EN_KILLFOCUS)}},
      // Combo boxes: the program's selection is silent.
      {"combo: program selects",
       L"ComboBox",
       CBS_DROPDOWNLIST,
       [](HWND h) { addThree(h, CB_ADDSTRING); },
       [](ControlsTest&, HWND h) { SendMessageW(h, CB_SETCURSEL, 1, 0); },
       {}},
      {"combo: program selects by text",
       L"ComboBox",
       CBS_DROPDOWNLIST,
       [](HWND h) { addThree(h, CB_ADDSTRING); },
       [](ControlsTest&, HWND h) {
         // "tw" is a prefix of "two", so index 1 is selected, and a program's selection by text is
         // expected to send nothing.
         SendMessageW(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"tw"));
       },
       {}},
      {"combo: user chooses",
       L"ComboBox",
       CBS_DROPDOWNLIST,
       [](HWND h) { addThree(h, CB_ADDSTRING); },
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 2)); },
       {command(CBN_DROPDOWN), command(CBN_SELCHANGE), command(CBN_SELENDOK), command(CBN_CLOSEUP)}},
      {"combo: user presses the down arrow",
       L"ComboBox",
       CBS_DROPDOWNLIST,
       [](HWND h) { addThree(h, CB_ADDSTRING); },
       [](ControlsTest&, HWND h) { SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0); },
       {command(CBN_SELCHANGE)}},
      {"combo with edit: program selects",
       L"ComboBox",
       CBS_DROPDOWN,
       [](HWND h) { addThree(h, CB_ADDSTRING); },
       [](ControlsTest&, HWND h) { SendMessageW(h, CB_SETCURSEL, 0, 0); },
       {}},
      {"combo with edit: program sets the text",
       L"ComboBox",
       CBS_DROPDOWN,
       nullptr,
       [](ControlsTest&, HWND h) { SetWindowTextW(h, L"typed"); },
       {}},
      {"combo with edit: user types",
       L"ComboBox",
       CBS_DROPDOWN,
       nullptr,
       [](ControlsTest&, HWND h) { ControlsTest::type(GetDlgItem(h, COMBOBOX_EDIT_ID), L"k"); },
       {command(CBN_EDITUPDATE), command(CBN_EDITCHANGE)}},
      // List boxes: the user's choice notifies only with LBS_NOTIFY.
      {"list box: program selects",
       L"ListBox",
       LBS_NOTIFY,
       [](HWND h) { addThree(h, LB_ADDSTRING); },
       [](ControlsTest&, HWND h) { SendMessageW(h, LB_SETCURSEL, 1, 0); },
       {}},
      {"list box: user chooses",
       L"ListBox",
       LBS_NOTIFY,
       [](HWND h) { addThree(h, LB_ADDSTRING); },
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 1)); },
       {command(LBN_SELCHANGE)}},
      {"list box without LBS_NOTIFY: user chooses",
       L"ListBox",
       0,
       [](HWND h) { addThree(h, LB_ADDSTRING); },
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 1)); },
       {}},
      // Buttons: BN_CLICKED for clicks only.
      {"check box: program checks",
       L"Button",
       BS_AUTOCHECKBOX,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0); },
       {}},
      {"check box: user clicks",
       L"Button",
       BS_AUTOCHECKBOX,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, BM_CLICK, 0, 0); },
       {command(BN_CLICKED)}},
      {"push button: user presses space",
       L"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](ControlsTest&, HWND h) {
         // BN_CLICKED is expected only after the space key goes down and then comes up again.
         SendMessageW(h, WM_KEYDOWN, VK_SPACE, 0);
         SendMessageW(h, WM_KEYUP, VK_SPACE, 0);
       },
       {command(BN_CLICKED)}},
      // Tab control: the user's click, synchronously; nothing for the program.
      {"tab: program selects",
       L"SysTabControl32",
       0,
       addTabs,
       [](ControlsTest&, HWND h) { SendMessageW(h, TCM_SETCURSEL, 2, 0); },
       {}},
      {"tab: user chooses",
       L"SysTabControl32",
       0,
       addTabs,
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 1)); },
       {notice(TCN_SELCHANGING), notice(TCN_SELCHANGE)}},
      {"tab: user chooses the current tab",
       L"SysTabControl32",
       0,
       addTabs,
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 0)); },
       {}},
      // Tree view: the caret's change is announced; the drop highlight and
      // deletions are silent.
      {"tree: program moves the drop highlight",
       L"SysTreeView32",
       0,
       [](HWND h) { addTreeItem(h, L"a"); },
       [](ControlsTest&, HWND h) {
         // TVGN_ROOT yields the first root item, "a", and marking it as the drop target leaves the
         // selection alone, so no notice is expected.
         SendMessageW(h, TVM_SELECTITEM, TVGN_DROPHILITE, SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       },
       {}},
      {"tree: program deletes the selected item",
       L"SysTreeView32",
       0,
       [](HWND h) { SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(addTreeItem(h, L"a"))); },
       [](ControlsTest&, HWND h) { SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); },
       {}},
      {"tree: program deletes the selected item of several",
       L"SysTreeView32",
       0,
       [](HWND h) {
         // "a" is made the caret item before "b" is added; this case deletes only the selected
         // item and, unlike the single-item case above that deletes through TVI_ROOT, expects the
         // selection-change pair.
         SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(addTreeItem(h, L"a")));
         addTreeItem(h, L"b");
       },
       [](ControlsTest&, HWND h) {
         // TVGN_CARET yields the selected item's handle, which TVM_DELETEITEM takes in lParam.
         SendMessageW(h, TVM_DELETEITEM, 0, SendMessageW(h, TVM_GETNEXTITEM, TVGN_CARET, 0));
       },
       {notice(TVN_SELCHANGING), notice(TVN_SELCHANGED)}},
      {"tree: program selects",
       L"SysTreeView32",
       0,
       [](HWND h) { addTreeItem(h, L"a"); },
       [](ControlsTest&, HWND h) {
         // Unlike a program's selection in a combo or list box, a program's TVGN_CARET selection
         // is expected to send the selection-change pair.
         SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       },
       {notice(TVN_SELCHANGING), notice(TVN_SELCHANGED)}},
      {"tree: user chooses",
       L"SysTreeView32",
       0,
       [](HWND h) {
         // Two root items make index 1 in choose mean "b", and the user's choice adds NM_CLICK
         // after the pair.
         addTreeItem(h, L"a");
         addTreeItem(h, L"b");
       },
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 1)); },
       {notice(TVN_SELCHANGING), notice(TVN_SELCHANGED), notice(NM_CLICK)}},
      // List view: every state change, the program's too.
      {"list view: program selects",
       L"SysListView32",
       LVS_REPORT,
       addRows,
       [](ControlsTest&, HWND h) { selectRow(h, 1); },
       {notice(LVN_ITEMCHANGING), notice(LVN_ITEMCHANGED)}},
      {"list view: program changes the text",
       L"SysListView32",
       LVS_REPORT,
       addRows,
       [](ControlsTest&, HWND h) {
         // LVM_SETITEMTEXTW takes the row from wParam and the column from iSubItem, here row 0 and
         // column 0; the program's text change is expected to send nothing.
         LVITEMW item{};
         item.iSubItem = 0;
         item.pszText = const_cast<LPWSTR>(L"new");
         SendMessageW(h, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
       },
       {}},
      {"list view: user chooses",
       L"SysListView32",
       LVS_REPORT,
       addRows,
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 2)); },
       {notice(LVN_ITEMCHANGING), notice(LVN_ITEMCHANGED), notice(NM_CLICK)}},
      // Trackbar and up-down: scroll notices for the user only.
      {"trackbar: program moves the thumb",
       L"msctls_trackbar32",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, TBM_SETPOS, TRUE, 40); },
       {}},
      {"trackbar: user drags the thumb",
       L"msctls_trackbar32",
       0,
       nullptr,
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 40)); },
       {hscroll(TB_THUMBTRACK), hscroll(TB_THUMBPOSITION), hscroll(TB_ENDTRACK)}},
      {"scroll bar: program sets the position",
       L"ScrollBar",
       SBS_HORZ,
       [](HWND h) { SendMessageW(h, SBM_SETRANGE, 0, 100); },
       [](ControlsTest&, HWND h) { SendMessageW(h, SBM_SETPOS, 40, TRUE); },
       {}},
      {"scroll bar: user drags the thumb",
       L"ScrollBar",
       SBS_HORZ,
       [](HWND h) { SendMessageW(h, SBM_SETRANGE, 0, 100); },
       [](ControlsTest& t, HWND h) { EXPECT_TRUE(t.choose(h, 40)); },
       {hscroll(SB_THUMBTRACK), hscroll(SB_THUMBPOSITION), hscroll(SB_ENDSCROLL)}},
      {"scroll bar: user clicks an arrow",
       L"ScrollBar",
       SBS_VERT,
       [](HWND h) { SendMessageW(h, SBM_SETRANGE, 0, 100); },
       [](ControlsTest&, HWND h) { ControlsTest::click(h, 5, 35); },
       {vscroll(SB_LINEDOWN), vscroll(SB_ENDSCROLL)}},
      {"up-down: program sets the position",
       L"msctls_updown32",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, UDM_SETPOS32, 0, 50); },
       {}},
      {"up-down: user clicks down",
       L"msctls_updown32",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { ControlsTest::click(h, 5, 25); },
       {notice(UDN_DELTAPOS), vscroll(SB_THUMBPOSITION), vscroll(SB_ENDSCROLL)}},
      // IP address control: a program's address is a change of its text.
      {"ip address: program sets the address",
       L"SysIPAddress32",
       0,
       nullptr,
       [](ControlsTest&, HWND h) { SendMessageW(h, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 0, 0, 1)); },
       {command(EN_CHANGE)}},
  };
  // Returned by reference, so every caller indexes the same rows in the same order.
  return all;
}

// Each instance receives an index into cases() and looks up its row there.
class NoticeTableTest : public ControlsTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NoticeTableTest, SendsExactlyTheTabledNotices) {
  const NoticeCase& c = cases()[GetParam()];
  // Adds the case name to any failure message from this test.
  SCOPED_TRACE(c.name);
  HWND hwnd = create(c.className, c.style, {10, 10, 170, 50});
  ASSERT_NE(hwnd, nullptr);
  // Setup comes before the focus is given, so anything setup sends is not expected to appear in
  // events.
  if (c.prepare) c.prepare(hwnd);
  focusQuietly(hwnd);
  // Passing *this lets the action use fixture members such as choose and parent_.
  c.act(*this, hwnd);
  // Any extra, missing or reordered notice fails the case.
  EXPECT_EQ(events, c.expected);
}

// One instance for each row, from 0 up to the table's size.
INSTANTIATE_TEST_SUITE_P(Controls, NoticeTableTest, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = cases()[info.param].name;
                           for (char& ch : name) {
                             // Names may hold only letters, digits and underscores, so "edit:
                             // program sets the text" becomes "edit__program_sets_the_text"; the
                             // cast keeps negative char values out of isalnum.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace controls_test

namespace controls_test {
namespace {

// A program's message without its record is refused with the class's error
// value, never followed.
struct NullRecordCase {
  // The message is sent with wParam and lParam both 0, so the record that each listed message
  // reads through lParam is null.
  LPCWSTR className;
  DWORD style;
  UINT message;
  // The value the class reports for failure with this message: -1, 0, FALSE, CB_ERR or LB_ERR.
  LRESULT expected;
};

class NullRecordTest : public ControlsTest, public ::testing::WithParamInterface<NullRecordCase> {};

TEST_P(NullRecordTest, IsRefused) {
  const NullRecordCase& c = GetParam();
  HWND hwnd = create(c.className, c.style);
  // Both parameters are 0, which leaves the message without its record.
  EXPECT_EQ(SendMessageW(hwnd, c.message, 0, 0), c.expected);
  // The control must still exist after refusing the message.
  EXPECT_TRUE(IsWindow(hwnd));
}

// Each row pairs a message whose lParam normally points to a record or a callback with the failure
// value its class returns for it.
INSTANTIATE_TEST_SUITE_P(Controls, NullRecordTest,
                         ::testing::Values(NullRecordCase{L"SysListView32", LVS_REPORT, LVM_INSERTITEMW, -1},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_INSERTCOLUMNW, -1},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_GETITEMW, FALSE},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_SETITEMW, FALSE},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_SETITEMSTATE, FALSE},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_HITTEST, -1},
                                           NullRecordCase{L"SysListView32", LVS_REPORT, LVM_SORTITEMS, FALSE},
                                           NullRecordCase{L"SysTreeView32", 0, TVM_INSERTITEMW, 0},
                                           NullRecordCase{L"SysTreeView32", 0, TVM_GETITEMW, FALSE},
                                           NullRecordCase{L"SysTreeView32", 0, TVM_SETITEMW, FALSE},
                                           NullRecordCase{L"SysTreeView32", 0, TVM_GETITEMRECT, FALSE},
                                           NullRecordCase{L"SysTabControl32", 0, TCM_INSERTITEMW, -1},
                                           NullRecordCase{L"SysTabControl32", 0, TCM_GETITEMRECT, FALSE},
                                           NullRecordCase{L"SysTabControl32", 0, TCM_HITTEST, -1},
                                           NullRecordCase{L"tooltips_class32", 0, TTM_ADDTOOLW, FALSE},
                                           NullRecordCase{L"ComboBox", CBS_DROPDOWNLIST, CB_GETLBTEXT, CB_ERR},
                                           NullRecordCase{L"ListBox", 0, LB_GETTEXT, LB_ERR},
                                           NullRecordCase{L"SysIPAddress32", 0, IPM_GETADDRESS, 0},
                                           NullRecordCase{L"ScrollBar", SBS_HORZ, SBM_SETSCROLLINFO, 0},
                                           NullRecordCase{L"ScrollBar", SBS_HORZ, SBM_GETSCROLLINFO, FALSE}));

}  // namespace
}  // namespace controls_test
