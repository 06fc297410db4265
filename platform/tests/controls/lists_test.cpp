// Combo and list boxes: sorted insertion, finding, item data, the edit
// field of a drop-down combo box, multiple selection.
#include "controls_fixture.h"

namespace controls_test {
namespace {

// ListsTest adds two helpers to ControlsTest for filling combo and list boxes and reading a combo
// box's items.
class ListsTest : public ControlsTest {
 protected:
  // itemsOf reads every item of a combo box in index order, sizing each buffer from
  // CB_GETLBTEXTLEN.
  static std::vector<std::wstring> itemsOf(HWND combo) {
    std::vector<std::wstring> items;
    const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      std::wstring text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)), L'\0');
      // The extra slot holds the terminating null that CB_GETLBTEXT writes after the text.
      std::vector<wchar_t> buffer(text.size() + 1);
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
      items.emplace_back(buffer.data());
    }
    return items;
  }
  // add sends a string-adding message and returns its result, the new item's index or an error;
  // CB_ADDSTRING by default, LB_ADDSTRING for list boxes.
  static LRESULT add(HWND hwnd, LPCWSTR text, UINT message = CB_ADDSTRING) {
    return SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(text));
  }
};

TEST_F(ListsTest, SortedComboInsertsIgnoringCase) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST | CBS_SORT);
  EXPECT_EQ(add(combo, L"banana"), 0);
  EXPECT_EQ(add(combo, L"Cherry"), 1);
  // Sorting ignores case: "apple" goes before "banana" at 0, pushing "banana" and "Cherry" down.
  EXPECT_EQ(add(combo, L"apple"), 0);
  EXPECT_EQ(add(combo, L"Banana"), 2);  // after the equal text
  // CB_INSERTSTRING puts the item where it is told, sorted or not.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"zebra")), 0);
  // "zebra" at 0 shifts the others down, so the sorted items follow it at 1 to 4.
  EXPECT_EQ(itemsOf(combo), (std::vector<std::wstring>{L"zebra", L"apple", L"banana", L"Banana", L"Cherry"}));
}

TEST_F(ListsTest, UnsortedComboKeepsOrderAndFindsByPrefixOrWhole) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST);
  for (LPCWSTR text : {L"Letter", L"Legal", L"A4", L"letter wide"}) add(combo, text);
  auto find = [&](UINT message, int after, LPCWSTR text) {
    return SendMessageW(combo, message, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text));
  };
  // CB_FINDSTRING searches from the item after wParam (-1 means from the start) for a
  // case-insensitive prefix: from 0, "LE" finds "Legal" at 1, and from 1 it skips "A4" to reach
  // "letter wide" at 3.
  EXPECT_EQ(find(CB_FINDSTRING, -1, L"le"), 0);
  EXPECT_EQ(find(CB_FINDSTRING, 0, L"LE"), 1);
  EXPECT_EQ(find(CB_FINDSTRING, 1, L"le"), 3);
  EXPECT_EQ(find(CB_FINDSTRING, 3, L"le"), 0);  // wraps round
  EXPECT_EQ(find(CB_FINDSTRING, -1, L"B5"), CB_ERR);
  // CB_FINDSTRINGEXACT needs the whole text, still ignoring case: "letter" matches "Letter", but
  // "lett" matches nothing.
  EXPECT_EQ(find(CB_FINDSTRINGEXACT, -1, L"letter"), 0);
  EXPECT_EQ(find(CB_FINDSTRINGEXACT, 0, L"letter"), 0);  // the search ends where it began
  EXPECT_EQ(find(CB_FINDSTRINGEXACT, -1, L"lett"), CB_ERR);
  // CB_SELECTSTRING finds by prefix like CB_FINDSTRING and also selects, so "a" matches "A4" at 2,
  // which becomes the selection and the combo's text.
  EXPECT_EQ(find(CB_SELECTSTRING, -1, L"a"), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(textOf(combo), L"A4");
}

TEST_F(ListsTest, ItemDataAndDeletionKeepTheSelectionRight) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST);
  for (int i = 0; i < 4; ++i) {
    const auto at = add(combo, (L"item" + std::to_wstring(i)).c_str());
    // Each item's data is 100 plus its index, so item 2 holds 102.
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), 100 + i);
  }
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 102);
  // An index past the last item gives CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  // Deleting item 0 returns the three items left, and the selection on item 2 moves down to 1
  // along with its data 102.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 102);
  // Deleting the selected item leaves no selection.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Index 7 is out of range, and -1 clears the selection; both return CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  // After CB_RESETCONTENT there is no item, so choosing index 0 fails.
  EXPECT_FALSE(choose(combo, 0));
}

TEST_F(ListsTest, DropDownComboHasAnEditFieldThatShowsTheSelection) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWN | CBS_SORT, {10, 10, 170, 150});
  // A CBS_DROPDOWN combo holds a child edit under COMBOBOX_EDIT_ID, and the test stops here
  // without it.
  HWND edit = GetDlgItem(combo, COMBOBOX_EDIT_ID);
  ASSERT_NE(edit, nullptr);
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_LT(r.bottom - r.top, 40) << "the window is as tall as its selection field";
  HFONT large = platform::createDialogFont(L"MS Shell Dlg", 20);
  SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
  RECT larger{};
  GetWindowRect(combo, &larger);
  EXPECT_GT(larger.bottom - larger.top, r.bottom - r.top) << "a larger font makes a taller field";
  // The default font goes back in before the large font is deleted, so the combo never keeps a
  // deleted font.
  SendMessageW(combo, WM_SETFONT, 0, TRUE);
  DeleteObject(large);
  add(combo, L"9100");
  add(combo, L"515");
  // "515" sorts before "9100", so index 1 is "9100", and selecting it fills the edit field and the
  // combo's text.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(textOf(edit), L"9100");
  EXPECT_EQ(textOf(combo), L"9100");
  SendMessageW(combo, CB_LIMITTEXT, 5, 0);
  SetFocus(combo);
  // Focus given to the combo passes to its edit field.
  EXPECT_EQ(GetFocus(), edit);
  // MAKELPARAM(0, -1) selects from 0 to the end, so the typing replaces "9100", and the limit of 5
  // set through CB_LIMITTEXT cuts "1234567" to "12345".
  SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  type(edit, L"1234567");
  EXPECT_EQ(textOf(combo), L"12345");
  // Choosing item 0 replaces the typed text with "515".
  EXPECT_TRUE(choose(combo, 0));
  EXPECT_EQ(textOf(combo), L"515");
}

TEST_F(ListsTest, ListBoxSortsSelectsAndReportsItsItems) {
  HWND list = create(L"ListBox", LBS_STANDARD, {10, 10, 170, 110});
  for (LPCWSTR text : {L"gamma", L"Alpha", L"beta"}) add(list, text, LB_ADDSTRING);
  wchar_t buffer[32] = {};
  // LBS_STANDARD sorts without regard to case, so "Alpha" is first, and LB_GETTEXT returns its
  // length, 5.
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
  EXPECT_STREQ(buffer, L"Alpha");
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 2, 0), 5);
  // "BE" finds "beta" at 1 by prefix, ignoring case.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"BE")), 1);
  SendMessageW(list, LB_SETITEMDATA, 1, 42);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(dump(list), (std::vector<std::wstring>{L"[0] Alpha", L"[1] beta (data 42) selected", L"[2] gamma"}));
  // A single-selection list box answers LB_GETSELCOUNT with LB_ERR.
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
  // A click on the third row chooses it.
  const auto height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  // The y value aims below two rows, within the third; with a row height of 16 it is 32 + 2 + 8 =
  // 42.
  click(list, 20, static_cast<int>(2 * height + 2 + height / 2));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // LBS_STANDARD includes LBS_NOTIFY, so the click raises LBN_SELCHANGE.
  EXPECT_NE(std::find(events.begin(), events.end(), command(LBN_SELCHANGE)), events.end());
}

TEST_F(ListsTest, MultipleSelectionListBoxTogglesItems) {
  HWND list = create(L"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, {10, 10, 170, 110});
  for (LPCWSTR text : {L"a", L"b", L"c"}) add(list, text, LB_ADDSTRING);
  // LB_SETCURSEL does not apply to a multiple-selection list box and returns LB_ERR.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(choose(list, 0));
  EXPECT_TRUE(choose(list, 2));
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
  int selected[3] = {};
  // LB_GETSELITEMS writes up to 3 selected indexes in ascending order and returns how many it
  // wrote.
  EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(selected[1], 2);
  // Each choice toggles its item, so choosing 0 again deselects it.
  EXPECT_TRUE(choose(list, 0));
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 0);
  // An index of -1 applies LB_SETSEL to every item, so all three become selected.
  SendMessageW(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 3);
}

TEST_F(ListsTest, DisabledControlsRefuseTheUsersChoice) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST);
  add(combo, L"one");
  EnableWindow(combo, FALSE);
  // Events from setup are cleared, so any notice from the refused choice would show.
  events.clear();
  EXPECT_FALSE(choose(combo, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(events.empty());
}

TEST_F(ListsTest, ClicksOpenAndCloseTheListAndLosingTheFocusClosesIt) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST);
  add(combo, L"one");
  focusQuietly(combo);
  // Each click on the closed combo opens the list, and each click on the open one closes it.
  click(combo, 10, 5);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  click(combo, 10, 5);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // The list opened by CB_SHOWDROPDOWN closes when the focus moves to parent_, sending the same
  // three notices as a close by click, followed by CBN_KILLFOCUS.
  SetFocus(parent_);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Closed by the user without a choice: CBN_SELENDCANCEL first.
  EXPECT_EQ(events, (std::vector<std::string>{command(CBN_DROPDOWN), command(CBN_SELENDCANCEL), command(CBN_CLOSEUP),
                                              command(CBN_DROPDOWN), command(CBN_SELENDCANCEL), command(CBN_CLOSEUP),
                                              command(CBN_KILLFOCUS)}));
}

TEST_F(ListsTest, ComboDumpsItsItems) {
  HWND combo = create(L"ComboBox", CBS_DROPDOWNLIST);
  add(combo, L"Letter");
  SendMessageW(combo, CB_SETITEMDATA, 0, 1);
  add(combo, L"A4");
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // dump lists each item as its index and text, adding the data only where it was set and marking
  // the selection.
  EXPECT_EQ(dump(combo), (std::vector<std::wstring>{L"[0] Letter (data 1) selected", L"[1] A4"}));
}

}  // namespace
}  // namespace controls_test
