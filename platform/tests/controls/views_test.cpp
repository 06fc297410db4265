// List view, tree view and tab control: items, states and the notices the
// programs rely on.
#include "controls_fixture.h"

#include <cstring>

namespace controls_test {
namespace {

// List view fixture: a single-selection report view with full-row selection, the columns Item
// (150) and Data (120), and rows row0..row2 whose data is 1000 + index.
class ListViewTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    list_ = create(L"SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER, {10, 10, 290, 160});
    // With wParam 0, every extended style is set to lParam, not only some of them.
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    insertColumn(0, L"Item", 150);
    insertColumn(1, L"Data", 120);
    for (int i = 0; i < 3; ++i) insertRow(i, (L"row" + std::to_wstring(i)).c_str(), 1000 + i);
  }

  void insertColumn(int index, LPCWSTR text, int width) {
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, LVCFMT_LEFT, width, const_cast<LPWSTR>(text), 0, 0, 0, 0};
    // A failing ASSERT here only leaves this helper; the caller goes on.
    ASSERT_EQ(SendMessageW(list_, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column)), index);
  }

  void insertRow(int index, LPCWSTR text, LPARAM data) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = data;
    ASSERT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), index);
  }

  void setState(int row, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    // wParam names the row, and only the bits in stateMask are changed to those in state.
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }

  // Reads one cell into a zeroed 64-character buffer, so a failed call yields an empty string and
  // longer text is cut.
  std::wstring cell(int row, int subItem) {
    wchar_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  int selected() {
    // Starting from -1 searches from the first row; the answer is -1 when no row is selected.
    return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }

  HWND list_ = nullptr;
};

TEST_F(ListViewTest, ItemsAndSubItemsHoldTextImageAndData) {
  LVITEMW sub{};
  sub.mask = LVIF_TEXT | LVIF_IMAGE;
  sub.iItem = 1;
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(L"value");
  sub.iImage = 3;
  // Sets text and image on sub-item 1 of row 1; its first column keeps row1.
  EXPECT_TRUE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(cell(1, 1), L"value");
  EXPECT_EQ(cell(1, 0), L"row1");
  // A sub-item never set reads as empty.
  EXPECT_EQ(cell(2, 1), L"");
  LVITEMW got{};
  got.mask = LVIF_PARAM | LVIF_IMAGE;
  got.iItem = 1;
  got.iSubItem = 1;
  // Asked through a sub-item, the parameter is still the row's 1001, while the image is the
  // sub-item's 3.
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.lParam, 1001);
  EXPECT_EQ(got.iImage, 3);
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
  // Row 0 is removed; row 7 does not exist, so that delete fails.
  EXPECT_FALSE(SendMessageW(list_, LVM_DELETEITEM, 7, 0));  // a missing row is ignored
  // Deleting row 0 shifts the rows up, so the old row 1 with "value" is now row 0.
  EXPECT_EQ(cell(0, 1), L"value");
  LVFINDINFOW find{LVFI_PARAM, nullptr, 1002, {}, 0};
  // The search for data 1002 finds the former row 2, now at index 1.
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  EXPECT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, ColumnsHaveTextsAndWidths) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 120);
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, 80);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  wchar_t text[16] = {};
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 0, text, 16, 0, 0, 0};
  ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(text, L"Item");
  EXPECT_EQ(column.cx, 150);
  // LVSCW_AUTOSIZE fits the column to its contents, which here is narrower than 150 yet wider than
  // 12.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  EXPECT_GT(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 12);
  EXPECT_LT(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 150);
  int wrong[2] = {1, 7};
  // An order naming column 7, which does not exist, is refused.
  EXPECT_FALSE(SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(wrong)));
  int order[2] = {1, 0};
  EXPECT_TRUE(SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
  int read[2] = {};
  EXPECT_TRUE(SendMessageW(list_, LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(read)));
  EXPECT_EQ(read[0], 1);
  // The dump's first line lists the columns in display order with their widths, Data now first.
  EXPECT_EQ(dump(list_).front(),
            L"columns: Data (80) Item (" + std::to_wstring(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0)) + L")");
}

TEST_F(ListViewTest, ProgramStateChangesAreAnnouncedWithOldAndNewState) {
  // Selecting and focusing row 1 records two notices; the second is the ITEMCHANGED, with the old
  // and new state and the row's data.
  setState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(listChanges.size(), 2u);
  EXPECT_EQ(listChanges[1].hdr.code, LVN_ITEMCHANGED);
  EXPECT_EQ(listChanges[1].iItem, 1);
  EXPECT_EQ(listChanges[1].uOldState, 0u);
  EXPECT_EQ(listChanges[1].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(listChanges[1].uChanged, LVIF_STATE);
  EXPECT_EQ(listChanges[1].lParam, 1001);
  EXPECT_EQ(selected(), 1);
  listChanges.clear();
  // Single selection: the old row loses it first.
  setState(2, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<std::pair<int, UINT>> changed;
  for (const auto& c : listChanges) {
    // Only ITEMCHANGED notices are kept for the order check.
    if (c.hdr.code == LVN_ITEMCHANGED) changed.emplace_back(c.iItem, c.uNewState);
  }
  EXPECT_EQ(changed, (std::vector<std::pair<int, UINT>>{{1, LVIS_FOCUSED}, {2, LVIS_SELECTED}}));
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  listChanges.clear();
  setState(2, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notice
  EXPECT_TRUE(listChanges.empty());
}

TEST_F(ListViewTest, ParentMayRefuseAChange) {
  // A nonzero answer to LVN_ITEMCHANGING refuses the change: nothing is selected, and no
  // ITEMCHANGED follows.
  answer = [](NMHDR& header) -> LRESULT { return header.code == LVN_ITEMCHANGING; };
  setState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(std::count(events.begin(), events.end(), notice(LVN_ITEMCHANGED)), 0);
}

TEST_F(ListViewTest, UserClicksSelectDoubleClicksActivateHeaderClicksSort) {
  RECT row{};
  // LVIR_BOUNDS is passed in the left field to ask for the whole row.
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row)));
  // The final true makes this a double click, so NM_CLICK and NM_DBLCLK are both expected; x = 200
  // is in the Data column, which selects the row only because of full-row selection.
  click(list_, 200, (row.top + row.bottom) / 2, true);  // full-row selection: the second column hits
  EXPECT_EQ(selected(), 2);
  EXPECT_NE(std::find(events.begin(), events.end(), notice(NM_CLICK)), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), notice(NM_DBLCLK)), events.end());
  events.clear();
  // y = 5 is in the header, so the only notice is the column click.
  click(list_, 200, 5);
  EXPECT_EQ(events, (std::vector<std::string>{notice(LVN_COLUMNCLICK)}));
  events.clear();
  // Up from row 2 selects row 1, and LVN_KEYDOWN is the first notice.
  SendMessageW(list_, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(selected(), 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), notice(LVN_KEYDOWN));
}

TEST_F(ListViewTest, CheckBoxesToggleWithAClickOnTheBox) {
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  insertRow(3, L"checked row", 7);
  // The state image index is kept in the LVIS_STATEIMAGEMASK bits: 1 for unchecked, 2 for checked.
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 3, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
  listChanges.clear();
  // Six pixels in from the row's left edge is the check box.
  click(list_, row.left + 6, (row.top + row.bottom) / 2);
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 3, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  ASSERT_FALSE(listChanges.empty());
  EXPECT_EQ(listChanges[1].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(ListViewTest, DumpShowsRowsWithCellsAndSelection) {
  setState(0, LVIS_SELECTED, LVIS_SELECTED);
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(L"x");
  SendMessageW(list_, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub));
  const auto lines = dump(list_);
  // The dump is one line of columns, then one per row.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], L"[0] row0 | x (data 1000) selected");
  // Row 2's empty data cell leaves two spaces between the bar and the data.
  EXPECT_EQ(lines[3], L"[2] row2 |  (data 1002)");
}

// Tree view fixture: insert() adds an item with text and data under a parent after a given
// sibling, next() wraps TVM_GETNEXTITEM, and textOf() and stateOf() read back one item.
class TreeViewTest : public ControlsTest {
 protected:
  HTREEITEM insert(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM data = 0) {
    TVINSERTSTRUCTW request{};
    request.hParent = parent;
    request.hInsertAfter = after;
    request.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    request.item.pszText = const_cast<LPWSTR>(text);
    request.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&request)));
  }
  HTREEITEM next(UINT relation, HTREEITEM item = nullptr) {
    // For TVGN_ROOT and TVGN_CARET the item is ignored, so the default null suffices.
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  std::wstring textOf(HTREEITEM item) {
    wchar_t buffer[32] = {};
    TVITEMW get{};
    get.mask = TVIF_TEXT;
    get.hItem = item;
    get.pszText = buffer;
    get.cchTextMax = 32;
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    return buffer;
  }
  UINT stateOf(HTREEITEM item) {
    // 0xFFFF asks for every state bit at once.
    return static_cast<UINT>(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
  }
  void SetUp() override {
    ControlsTest::SetUp();
    tree_ = create(L"SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER,
                   {10, 10, 210, 210});
  }
  HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, ADoubleClickOfTheUserIsNoticed) {
  // Both views are of classes that receive double-clicks, as on Windows.
  HTREEITEM item = insert(L"Printer");
  ASSERT_NE(item, nullptr);
  // CS_DBLCLKS must be in the class style for the window to get double-click messages at all.
  EXPECT_NE(GetClassLongPtrW(tree_, GCL_STYLE) & CS_DBLCLKS, 0u);
  // The true makes this a double click on the first row.
  click(tree_, 20, 8, true);
  EXPECT_NE(std::find(events.begin(), events.end(), notice(NM_DBLCLK)), events.end());
  HWND list = create(L"SysListView32", LVS_REPORT, {10, 220, 210, 300});
  EXPECT_NE(GetClassLongPtrW(list, GCL_STYLE) & CS_DBLCLKS, 0u);
}

TEST_F(TreeViewTest, InsertsNavigatesAndSorts) {
  HTREEITEM root = insert(L"Printer");
  HTREEITEM trays = insert(L"Trays", root);
  HTREEITEM counter = insert(L"Counter", root);
  HTREEITEM cartridge = insert(L"Cartridge", root, TVI_FIRST);
  HTREEITEM network = insert(L"Network", root, trays);
  // TVI_SORT places Maintenance after Cartridge and before Trays, its alphabetical place among the
  // children already present.
  HTREEITEM sorted = insert(L"Maintenance", root, TVI_SORT);
  EXPECT_EQ(next(TVGN_ROOT), root);
  EXPECT_EQ(next(TVGN_CHILD, root), cartridge);
  std::vector<std::wstring> order;
  for (HTREEITEM i = next(TVGN_CHILD, root); i; i = next(TVGN_NEXT, i)) order.push_back(textOf(i));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"Cartridge", L"Maintenance", L"Trays", L"Network", L"Counter"}));
  EXPECT_EQ(next(TVGN_PARENT, sorted), root);
  // A top-level item has no parent, so the answer is null.
  EXPECT_EQ(next(TVGN_PARENT, root), nullptr);
  EXPECT_EQ(next(TVGN_PREVIOUS, counter), network);
  // The count includes the root with its five children.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 6);
  // Collapsed: only the root shows; expanded, its children follow it.
  EXPECT_EQ(next(TVGN_NEXTVISIBLE, root), nullptr);
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  EXPECT_TRUE(stateOf(root) & TVIS_EXPANDED);
  EXPECT_EQ(next(TVGN_NEXTVISIBLE, root), cartridge);
  // An item without children cannot be expanded.
  EXPECT_FALSE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(counter)));
  EXPECT_TRUE(events.empty()) << "a program's expansion is silent";
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(trays)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 5);
  // With Trays deleted, Network follows Maintenance.
  EXPECT_EQ(textOf(next(TVGN_NEXT, sorted)), L"Network");
}

TEST_F(TreeViewTest, SelectionNoticesCarryOldAndNewItemsAndMayBeRefused) {
  HTREEITEM a = insert(L"a", TVI_ROOT, TVI_LAST, 11);
  HTREEITEM b = insert(L"b", TVI_ROOT, TVI_LAST, 22);
  // Selects a without notices reaching the test, since treeChanges is cleared just after.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  treeChanges.clear();
  // Choosing the second row acts as a click, so two notices are recorded, the second being
  // SELCHANGED with action TVC_BYMOUSE.
  EXPECT_TRUE(choose(tree_, 1));
  ASSERT_EQ(treeChanges.size(), 2u);
  EXPECT_EQ(treeChanges[1].hdr.code, TVN_SELCHANGED);
  EXPECT_EQ(treeChanges[1].action, TVC_BYMOUSE);
  EXPECT_EQ(treeChanges[1].itemOld.hItem, a);
  EXPECT_EQ(treeChanges[1].itemNew.hItem, b);
  EXPECT_EQ(treeChanges[1].itemNew.lParam, 22);
  EXPECT_EQ(next(TVGN_CARET), b);
  EXPECT_TRUE(stateOf(b) & TVIS_SELECTED);
  // A nonzero answer to TVN_SELCHANGING refuses the selection; the caret stays on b.
  answer = [](NMHDR& header) -> LRESULT { return header.code == TVN_SELCHANGING; };
  EXPECT_FALSE(choose(tree_, 0));
  EXPECT_EQ(next(TVGN_CARET), b);
}

TEST_F(TreeViewTest, DeletingTheSelectionSelectsANeighbourOrTheParent) {
  HTREEITEM group = insert(L"group");
  HTREEITEM first = insert(L"first", group);
  HTREEITEM second = insert(L"second", group);
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(second));
  // Deleting the selected last child selects its previous sibling.
  EXPECT_EQ(next(TVGN_CARET), first);
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(first));
  // With no sibling left, the parent is selected.
  EXPECT_EQ(next(TVGN_CARET), group);
  treeChanges.clear();
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(group));
  EXPECT_EQ(next(TVGN_CARET), nullptr);
  ASSERT_EQ(treeChanges.size(), 2u);
  // Deleting the last item records two notices, and the first one names no new item.
  EXPECT_EQ(treeChanges[0].itemNew.hItem, nullptr) << "the tree is empty: nothing will be selected";
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, DropHighlightIsSeparateFromTheSelection) {
  HTREEITEM a = insert(L"a");
  HTREEITEM b = insert(L"b");
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  events.clear();
  // The drop highlight is set without any notice and leaves both the caret and the selected state
  // alone.
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(b));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(next(TVGN_DROPHILITE), b);
  EXPECT_EQ(next(TVGN_CARET), a);
  EXPECT_TRUE(stateOf(b) & TVIS_DROPHILITED);
  EXPECT_FALSE(stateOf(b) & TVIS_SELECTED);
  EXPECT_EQ(dump(tree_), (std::vector<std::wstring>{L"[0] a selected (level 0)", L"[1] b (level 0) drop-highlighted"}));
  // Deleting TVI_ROOT removes every item, which clears the drop highlight and the caret without
  // notices.
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(next(TVGN_DROPHILITE), nullptr);
  EXPECT_EQ(next(TVGN_CARET), nullptr);
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeViewTest, ArrowKeysMoveTheSelectionAmongTheItemsShown) {
  HTREEITEM a = insert(L"a");
  HTREEITEM b = insert(L"b");
  insert(L"hidden child", a);
  SendMessageW(tree_, WM_KEYDOWN, VK_DOWN, 0);  // nothing selected yet: the first item
  EXPECT_EQ(next(TVGN_CARET), a);
  SendMessageW(tree_, WM_KEYDOWN, VK_DOWN, 0);  // the collapsed child is passed over
  EXPECT_EQ(next(TVGN_CARET), b);
  ASSERT_FALSE(treeChanges.empty());
  // A selection made by key is reported with TVC_BYKEYBOARD.
  EXPECT_EQ(treeChanges.back().action, TVC_BYKEYBOARD);
  SendMessageW(tree_, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(next(TVGN_CARET), a);
}

TEST_F(TreeViewTest, UserExpandsWithTheButtonOrTheKeyboard) {
  HTREEITEM group = insert(L"group");
  insert(L"member", group);
  RECT r{};
  std::memcpy(&r, &group, sizeof group);  // the item goes in the rectangle, as the message wants
  // With TRUE, the rectangle covers only the item's text, so ten pixels to its left is the button.
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  TVHITTESTINFO hit{{r.left - 10, (r.top + r.bottom) / 2}, 0, nullptr};
  SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.hItem, group);
  EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  // Clicking the button expands the group and reports both the expanding and the expanded notice.
  click(tree_, hit.pt.x, hit.pt.y);
  EXPECT_TRUE(stateOf(group) & TVIS_EXPANDED);
  EXPECT_NE(std::find(events.begin(), events.end(), notice(TVN_ITEMEXPANDINGW)), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), notice(TVN_ITEMEXPANDEDW)), events.end());
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group));
  events.clear();
  SendMessageW(tree_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_FALSE(stateOf(group) & TVIS_EXPANDED);
  // Left on a selected expanded item collapses it, reporting the key first and then the two
  // expansion notices.
  EXPECT_EQ(events,
            (std::vector<std::string>{notice(TVN_KEYDOWN), notice(TVN_ITEMEXPANDINGW), notice(TVN_ITEMEXPANDEDW)}));
}

// Tab control fixture with three tabs: Status, Job Log and User Tools.
class TabTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    tab_ = create(L"SysTabControl32", 0, {10, 10, 310, 210});
    for (LPCWSTR title : {L"Status", L"Job Log", L"User Tools"}) {
      // The fields are the mask, state, state mask, text, text length, image (-1 for none) and
      // parameter.
      TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(title), 0, -1, 0};
      // Inserting at the current count appends each tab after the last.
      SendMessageW(tab_, TCM_INSERTITEMW, SendMessageW(tab_, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
  }
  HWND tab_ = nullptr;
};

TEST_F(TabTest, FirstTabIsSelectedAndProgramSelectionIsSilent) {
  EXPECT_EQ(SendMessageW(tab_, TCM_GETITEMCOUNT, 0, 0), 3);
  // The first tab inserted is selected.
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURSEL, 0, 0), 0);
  // TCM_SETCURSEL answers with the previous selection, or -1 for a tab that does not exist;
  // neither call notifies.
  EXPECT_EQ(SendMessageW(tab_, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(tab_, TCM_SETCURSEL, 5, 0), -1);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(SendMessageW(tab_, TCM_DELETEITEM, 0, 0));
  // Removing tab 0 shifts the others down, so the selected tab 2 becomes 1.
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURSEL, 0, 0), 1);
  wchar_t title[16] = {};
  TCITEMW item{TCIF_TEXT, 0, 0, title, 16, 0, 0};
  EXPECT_TRUE(SendMessageW(tab_, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(title, L"Job Log");
}

TEST_F(TabTest, ClickOnATabNotifiesBeforeItReturns) {
  int selectionSeenInNotice = -1;
  answer = [&](NMHDR& header) -> LRESULT {
    // Reading the selection during TCN_SELCHANGE shows it already changed to the clicked tab.
    if (header.code == TCN_SELCHANGE) selectionSeenInNotice = static_cast<int>(SendMessageW(tab_, TCM_GETCURSEL, 0, 0));
    return 0;
  };
  RECT second{};
  ASSERT_TRUE(SendMessageW(tab_, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  click(tab_, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
  EXPECT_EQ(selectionSeenInNotice, 1);
  // The click also moves the focus to the second tab.
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURFOCUS, 0, 0), 1);
}

// A tab control subclassed as a program does: its click handler calls the
// default handling and reads the selection afterwards.
std::vector<std::string> subclassLog;
WNDPROC tabDefault = nullptr;
LRESULT subclassedTab(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Everything except the button press goes straight to the saved procedure.
  if (message != WM_LBUTTONDOWN) return CallWindowProcW(tabDefault, hwnd, message, wParam, lParam);
  subclassLog.push_back("button down");
  const LRESULT result = CallWindowProcW(tabDefault, hwnd, message, wParam, lParam);
  subclassLog.push_back("default done, tab " + std::to_string(SendMessageW(hwnd, TCM_GETCURSEL, 0, 0)));
  return result;
}

TEST_F(TabTest, UsersChoiceIsAClickThatASubclassSeesAndThatNotifiesWithinIt) {
  subclassLog.clear();
  // SetWindowLongPtrW returns the procedure it replaced, which subclassedTab forwards to.
  tabDefault =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tab_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassedTab)));
  answer = [](NMHDR& header) -> LRESULT {
    if (header.code == TCN_SELCHANGE) subclassLog.push_back("selection changed");
    return 0;
  };
  EXPECT_TRUE(choose(tab_, 1));
  // The selection notice comes between the subclass's two log entries, so it is sent inside the
  // default handling of the button press, and the new tab is already selected when that handling
  // returns.
  EXPECT_EQ(subclassLog, (std::vector<std::string>{"button down", "selection changed", "default done, tab 1"}));
}

TEST_F(TabTest, SelChangingCanRefuseTheChange) {
  // A nonzero answer to TCN_SELCHANGING refuses the switch, so SELCHANGE never follows.
  answer = [](NMHDR& header) -> LRESULT { return header.code == TCN_SELCHANGING; };
  EXPECT_FALSE(choose(tab_, 2));
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(events, (std::vector<std::string>{notice(TCN_SELCHANGING)}));
  answer = nullptr;
  EXPECT_TRUE(choose(tab_, 2));
  EXPECT_EQ(SendMessageW(tab_, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(dump(tab_), (std::vector<std::wstring>{L"[0] Status", L"[1] Job Log", L"[2] User Tools selected"}));
}

TEST_F(TabTest, ItemRectsLineUpAndTheDisplayAreaLiesBelow) {
  RECT first{}, second{};
  SendMessageW(tab_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(tab_, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(first.right, second.left);
  EXPECT_EQ(first.top, second.top);
  EXPECT_GT(first.bottom - first.top, 10);
  RECT area{0, 0, 300, 200};
  // With FALSE, the window rectangle is turned into the display area, which lies at or below the
  // bottom of the tab row.
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(area.top, first.bottom);
  TCHITTESTINFO hit{{(second.left + second.right) / 2, (second.top + second.bottom) / 2}, 0};
  // The centre of the second tab hits index 1.
  EXPECT_EQ(SendMessageW(tab_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
}

}  // namespace
}  // namespace controls_test
