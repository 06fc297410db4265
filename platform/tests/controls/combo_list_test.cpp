// The list a combo box drops: a pop-up window of its own below the combo box
// (above it where the screen ends), its items with the current one
// highlighted, scrolled when long; chosen from with a click or Enter, closed
// by Escape, a press elsewhere or the focus leaving, with the notices a
// program hears from a real combo box. Driven by the scripted user, whose
// mouse and keys are the on-screen front end's too.
#include <platform/dialog_builder.h>
#include <platform/draw.h>
#include <platform/resources.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;

constexpr int kComboDialog = 4810;
enum Id : WORD { kLabel = 10, kPaper, kSizes, kTyped, kName };
constexpr int kSizeCount = 50;
// The sizes' combo box is given the height of thirty items dropped below it.
constexpr short kSizesHeight = 258;

platform::res::ResourceTable comboDialog() {
  using namespace platform::res;
  DialogTemplate dialog =
      modal(220, 90,
            {label(kLabel, 7, 9, 40, L"Paper:"), dropList(kPaper, 50, 7, 100, 80),
             dropList(kSizes, 50, 27, 100, kSizesHeight), comboBox(kTyped, 50, 47, 100, 80, CBS_DROPDOWN),
             editField(kName, 163, 7, 50), defaultButton(IDOK, 163, 70, 50, L"OK")});
  dialog.style |= WS_VISIBLE;
  dialog.caption = L"Combo boxes";
  ResourceTable table;
  table.dialog(kComboDialog, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), dialog);
  return table;
}

std::vector<std::string>* notices = nullptr;
bool nameRefusesToBeLeft = false;  // the name field takes the focus back when it loses it
// What the dialog does at a notice of a control (id, code) once noted.
std::function<void(HWND dialog, WORD id, WORD code)> onNotice;

INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (notices && message == WM_COMMAND)
    notices->push_back(std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  if (message == WM_COMMAND && LOWORD(wParam) == kName && HIWORD(wParam) == EN_KILLFOCUS && nameRefusesToBeLeft)
    SetFocus(GetDlgItem(dialog, kName));
  if (message == WM_COMMAND && onNotice) onNotice(dialog, LOWORD(wParam), HIWORD(wParam));
  return FALSE;
}

std::string notice(int id, WORD code) { return std::to_string(id) + " " + std::to_string(code); }

class ComboListTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override {
    nameRefusesToBeLeft = false;
    onNotice = nullptr;
    DestroyWindow(dialog);
    notices = nullptr;
  }

  // The dialog made and filled, the paper list's second item current and the focus in it.
  void Open() {
    notices = &seen;
    dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kComboDialog), nullptr, &dialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    for (LPCWSTR paper : {L"Letter", L"A4", L"Legal"}) {
      SendDlgItemMessageW(dialog, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      SendDlgItemMessageW(dialog, kTyped, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
    }
    for (int i = 1; i <= kSizeCount; ++i) {
      const std::wstring size = L"Size " + std::to_wstring(i);
      SendDlgItemMessageW(dialog, kSizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size.c_str()));
    }
    SendDlgItemMessageW(dialog, kPaper, CB_SETCURSEL, 1, 0);
    SetFocus(GetDlgItem(dialog, kPaper));
    ui::waitIdle();
    seen.clear();
  }

  HWND item(int id) const { return GetDlgItem(dialog, id); }

  // The list a combo box dropped; null when none is open.
  static HWND droppedList() {
    for (HWND window : platform::topLevelWindows())
      if (platform::windowClassName(window) == L"ComboLBox" && IsWindowVisible(window)) return window;
    return nullptr;
  }

  // Where a control lies on the screen the user sees: the dialog's picture
  // holds a frame and caption bar round its client area.
  RECT shown(HWND control) const {
    HDC picture = ui::render(dialog);
    const SIZE size = platform::surfaceSize(picture);
    DeleteDC(picture);
    RECT client{}, r{};
    GetClientRect(dialog, &client);
    GetWindowRect(control, &r);
    const LONG border = (size.cx - client.right) / 2, top = size.cy - client.bottom - border;
    return {r.left + border, r.top + top, r.right + border, r.bottom + top};
  }

  static RECT windowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
  }

  static int itemHeight(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0)); }

  // The centre of row `row` (from the first shown) of the open list.
  static POINT rowCentre(HWND combo, int row) { return {8, 1 + row * itemHeight(combo) + itemHeight(combo) / 2}; }

  static bool clickAt(HWND window, POINT at) {
    return ui::mouse(window, ui::Mouse::Press, at) && ui::mouse(window, ui::Mouse::Release, at);
  }

  static std::wstring textOf(HWND hwnd) {
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    return text;
  }

  bool dropped(int id) const { return SendDlgItemMessageW(dialog, id, CB_GETDROPPEDSTATE, 0, 0) != 0; }

  platform::res::Registration resources{nullptr, comboDialog()};
  HWND dialog = nullptr;
  std::vector<std::string> seen;
};

TEST_F(ComboListTest, AClickOnTheArrowDropsTheListBelowAndAClickOnAnItemChoosesIt) {
  HWND paper = item(kPaper);
  RECT combo{};
  GetClientRect(paper, &combo);
  ASSERT_TRUE(clickAt(paper, {combo.right - 8, combo.bottom / 2}));
  ASSERT_TRUE(dropped(kPaper));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetWindow(list, GW_OWNER), dialog);
  EXPECT_EQ(GetFocus(), paper);  // the combo box keeps the focus
  EXPECT_EQ(GetCapture(), list);

  // Right below the combo box as the screen shows it, as wide, three rows high.
  const RECT field = shown(paper), place = windowRect(list);
  EXPECT_EQ(place.left, field.left);
  EXPECT_EQ(place.top, field.bottom);
  EXPECT_EQ(place.right - place.left, field.right - field.left);
  EXPECT_EQ(place.bottom - place.top, 3 * itemHeight(paper) + 2);

  // The items, the current one highlighted: in the dump and in the picture.
  EXPECT_EQ(ui::dump(list), L"ComboLBox \"\"\n    [0] Letter\n    [1] A4 selected\n    [2] Legal\n");
  HDC picture = ui::render(list);
  const POINT current = rowCentre(paper, 1), other = rowCentre(paper, 2);
  EXPECT_EQ(GetPixel(picture, place.right - place.left - 4, current.y), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(picture, place.right - place.left - 4, other.y), GetSysColor(COLOR_WINDOW));
  int ink = 0;  // the dark text of the row below, on white
  for (int x = 1; x < 40; ++x)
    for (int y = other.y - 4; y <= other.y + 4; ++y) ink += GetRValue(GetPixel(picture, x, y)) < 96;
  EXPECT_GT(ink, 10);
  DeleteDC(picture);

  // A click on Legal chooses it and closes the list.
  ASSERT_TRUE(clickAt(list, other));
  EXPECT_EQ(textOf(paper), L"Legal");
  EXPECT_EQ(SendMessageW(paper, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(dropped(kPaper));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_DROPDOWN), notice(kPaper, CBN_SELCHANGE),
                                            notice(kPaper, CBN_SELENDOK), notice(kPaper, CBN_CLOSEUP)}));
}

TEST_F(ComboListTest, TheListClosesWithoutAChoiceOnEscapeOnAPressElsewhereAndWhenTheFocusLeaves) {
  struct Case {
    const char* name;
    std::function<void(HWND dialog, HWND list)> close;
  };
  const Case cases[] = {
      {"Escape", [](HWND, HWND) { ui::pressKey(VK_ESCAPE); }},
      {"a press on another control, which does not get it",
       [](HWND dialog, HWND) {
         clickAt(GetDlgItem(dialog, IDOK), {5, 5});
       }},
      {"a press beyond the list and the dialog",
       [](HWND, HWND list) {
         clickAt(list, {-300, -300});
       }},
      {"a press on the combo box",
       [](HWND dialog, HWND) {
         clickAt(GetDlgItem(dialog, kPaper), {5, 5});
       }},
      {"the focus moving on", [](HWND dialog, HWND) { SetFocus(GetDlgItem(dialog, kSizes)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(item(kPaper));
    ASSERT_TRUE(ui::pressKey(VK_F4));
    HWND list = droppedList();
    ASSERT_NE(list, nullptr);
    ui::pressKey(VK_DOWN);  // moves in the list only
    seen.clear();
    c.close(dialog, list);
    EXPECT_FALSE(dropped(kPaper));
    EXPECT_EQ(droppedList(), nullptr);
    EXPECT_EQ(textOf(item(kPaper)), L"A4");
    const std::vector<std::string> closing{notice(kPaper, CBN_SELENDCANCEL), notice(kPaper, CBN_CLOSEUP)};
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 2), closing);
    // Neither the press nor Escape reached the dialog's buttons.
    for (const std::string& code : seen) {
      EXPECT_NE(code, notice(IDOK, BN_CLICKED));
      EXPECT_NE(code, notice(IDCANCEL, BN_CLICKED));
    }
  }
}

TEST_F(ComboListTest, KeysOpenTheListMoveInItAndChooseWithEnter) {
  HWND paper = item(kPaper);
  ASSERT_TRUE(ui::pressKey(VK_DOWN, ui::kAlt));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  ui::pressKey(VK_UP);
  ui::pressKey(VK_UP);  // stays on the first
  EXPECT_NE(ui::dump(list).find(L"[0] Letter selected"), std::wstring::npos) << ui::dump(list);
  EXPECT_EQ(textOf(paper), L"A4");  // moving in the list chooses nothing yet
  EXPECT_EQ(seen, std::vector<std::string>{notice(kPaper, CBN_DROPDOWN)});
  ui::pressKey(VK_RETURN);
  EXPECT_EQ(textOf(paper), L"Letter");
  EXPECT_EQ(droppedList(), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_DROPDOWN), notice(kPaper, CBN_SELCHANGE),
                                            notice(kPaper, CBN_SELENDOK), notice(kPaper, CBN_CLOSEUP)}));

  // F4 opens and closes it: with the item moved to, unchanged without a move.
  seen.clear();
  ui::pressKey(VK_F4);
  ui::pressKey(VK_F4);
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_DROPDOWN), notice(kPaper, CBN_SELENDCANCEL),
                                            notice(kPaper, CBN_CLOSEUP)}));
  seen.clear();
  ui::pressKey(VK_F4);
  ui::pressKey(VK_END);
  ui::pressKey(VK_UP, ui::kAlt);
  EXPECT_EQ(textOf(paper), L"Legal");
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_DROPDOWN), notice(kPaper, CBN_SELCHANGE),
                                            notice(kPaper, CBN_SELENDOK), notice(kPaper, CBN_CLOSEUP)}));

  // With the list closed, Enter is the dialog's again.
  seen.clear();
  ui::pressKey(VK_RETURN);
  EXPECT_EQ(seen, std::vector<std::string>{notice(IDOK, BN_CLICKED)});
}

// A CBN_SELCHANGE handler may destroy the combo box or its dialog, or put a
// new combo box of the same id in its place, after a click on an item of the
// list or Enter in it: the combo box gone tells nothing more (no
// CBN_SELENDOK or CBN_CLOSEUP, from it nor from the new one, which never
// dropped), and nothing of it is read once it is freed (the sanitizer build
// stops at such a read).
TEST_F(ComboListTest, ASelectionHandlerMayDestroyOrReplaceTheComboBox) {
  const std::pair<const char*, std::function<void(HWND)>> actions[] = {
      {"destroys the combo box", [](HWND dialog) { DestroyWindow(GetDlgItem(dialog, kPaper)); }},
      {"destroys the dialog", [](HWND dialog) { DestroyWindow(dialog); }},
      {"replaces the combo box",
       [](HWND dialog) {
         DestroyWindow(GetDlgItem(dialog, kPaper));
         CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 50, 7, 100, 80, dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPaper)), nullptr, nullptr);
       }},
  };
  for (const bool byKey : {false, true}) {
    for (const auto& [name, act] : actions) {
      SCOPED_TRACE(std::string(name) + (byKey ? " after Enter" : " after a click"));
      DestroyWindow(dialog);
      Open();
      HWND paper = item(kPaper);
      onNotice = [&act = act](HWND on, WORD id, WORD code) {
        if (id == kPaper && code == CBN_SELCHANGE) act(on);
      };
      if (byKey) {
        ASSERT_TRUE(ui::pressKey(VK_F4));
        ui::pressKey(VK_DOWN);
        ui::pressKey(VK_RETURN);
      } else {
        RECT combo{};
        GetClientRect(paper, &combo);
        ASSERT_TRUE(clickAt(paper, {combo.right - 8, combo.bottom / 2}));
        HWND list = droppedList();
        ASSERT_NE(list, nullptr);
        clickAt(list, rowCentre(paper, 2));
      }
      EXPECT_FALSE(IsWindow(paper));
      EXPECT_EQ(droppedList(), nullptr);
      EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_DROPDOWN), notice(kPaper, CBN_SELCHANGE)}));
    }
  }
}

// Presses the keys one after the other.
void pressKeys(std::initializer_list<int> keys) {
  for (const int key : keys) ui::pressKey(key);
}

// A handler of any of the combo box's notices may destroy the combo box or
// its dialog, however the list opens and closes (a click on an item or
// beyond the list, Enter, F4, Alt+Down, Escape): the combo box gone tells
// nothing more, no list or capture is left behind, and nothing of it is
// read once it is freed (the sanitizer build stops at such a read).
TEST_F(ComboListTest, AHandlerOfAnyNoticeMayDestroyTheComboBoxOrItsDialog) {
  const std::pair<const char*, std::function<void(HWND)>> actions[] = {
      {"destroys the combo box", [](HWND dialog) { DestroyWindow(GetDlgItem(dialog, kPaper)); }},
      {"destroys the dialog", [](HWND dialog) { DestroyWindow(dialog); }},
  };
  const std::pair<const char*, std::function<void(HWND paper)>> ways[] = {
      {"a click on an item",
       [](HWND paper) {
         RECT combo{};
         GetClientRect(paper, &combo);
         clickAt(paper, {combo.right - 8, combo.bottom / 2});
         if (HWND list = droppedList()) clickAt(list, rowCentre(paper, 2));
       }},
      {"a press beyond the list",
       [](HWND paper) {
         RECT combo{};
         GetClientRect(paper, &combo);
         clickAt(paper, {combo.right - 8, combo.bottom / 2});
         if (HWND list = droppedList()) clickAt(list, {-300, -300});
       }},
      {"Enter",
       [](HWND) {
         pressKeys({VK_F4, VK_DOWN, VK_RETURN});
       }},
      {"F4",
       [](HWND) {
         pressKeys({VK_F4, VK_DOWN, VK_F4});
       }},
      {"Alt+Down",
       [](HWND) {
         ui::pressKey(VK_DOWN, ui::kAlt);
         ui::pressKey(VK_DOWN);
         ui::pressKey(VK_DOWN, ui::kAlt);
       }},
      {"Escape",
       [](HWND) {
         pressKeys({VK_F4, VK_DOWN, VK_ESCAPE});
       }},
  };
  for (const WORD code : {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELENDCANCEL, CBN_CLOSEUP}) {
    for (const auto& [name, act] : actions) {
      for (const auto& [way, closeBy] : ways) {
        SCOPED_TRACE(std::string(name) + " at notice " + std::to_string(code) + " after " + way);
        DestroyWindow(dialog);
        Open();
        HWND paper = item(kPaper);
        onNotice = [&act = act, code](HWND on, WORD id, WORD notified) {
          if (id == kPaper && notified == code) act(on);
        };
        closeBy(paper);
        onNotice = nullptr;
        EXPECT_EQ(droppedList(), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        if (IsWindow(paper)) continue;  // this way of closing never sent the notice
        std::vector<std::string> ofPaper;
        for (const std::string& heard : seen)
          if (heard.starts_with(std::to_string(kPaper) + " ")) ofPaper.push_back(heard);
        ASSERT_FALSE(ofPaper.empty());
        EXPECT_EQ(ofPaper.back(), notice(kPaper, code)) << "a notice came from the combo box gone";
      }
    }
  }
}

// A CBN_DROPDOWN handler that asks its combo box to drop its list
// (CB_SHOWDROPDOWN) finds the drop under way: the list drops once.
TEST_F(ComboListTest, ADropDownHandlerThatAsksForTheListGetsItOnce) {
  onNotice = [](HWND on, WORD id, WORD code) {
    if (id == kPaper && code == CBN_DROPDOWN) SendDlgItemMessageW(on, kPaper, CB_SHOWDROPDOWN, TRUE, 0);
  };
  ASSERT_TRUE(ui::pressKey(VK_F4));
  EXPECT_TRUE(dropped(kPaper));
  EXPECT_NE(droppedList(), nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{notice(kPaper, CBN_DROPDOWN)});
}

// WM_CANCELMODE (the on-screen front end's, when the user moves the window
// away from its list) closes the list without a choice.
TEST_F(ComboListTest, CancelModeClosesTheListWithoutAChoice) {
  ASSERT_TRUE(ui::pressKey(VK_F4));
  ui::pressKey(VK_DOWN);
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  seen.clear();
  SendMessageW(list, WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(dropped(kPaper));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(textOf(item(kPaper)), L"A4");
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kPaper, CBN_SELENDCANCEL), notice(kPaper, CBN_CLOSEUP)}));
}

TEST_F(ComboListTest, ALongListShowsThirtyItemsAndScrolls) {
  HWND sizes = item(kSizes);
  SendMessageW(sizes, CB_SETCURSEL, 44, 0);
  ASSERT_TRUE(ui::click(sizes));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  const RECT place = windowRect(list);
  EXPECT_EQ(place.bottom - place.top, 30 * itemHeight(sizes) + 2);
  // The current item is scrolled into view, the last row.
  HWND bar = GetWindow(list, GW_CHILD);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(platform::windowClassName(bar), L"ScrollBar");
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.nMax, kSizeCount - 1);
  EXPECT_EQ(info.nPage, 30u);
  EXPECT_EQ(info.nPos, 15);

  // The scroll bar's up arrow scrolls one row back; the first row shown is then Size 15.
  RECT barArea{};
  GetClientRect(bar, &barArea);
  RECT barPlace = windowRect(bar);
  const POINT upArrow{barPlace.left - place.left + barArea.right / 2, barPlace.top - place.top + 3};
  ASSERT_TRUE(clickAt(list, upArrow));
  SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.nPos, 14);
  EXPECT_TRUE(IsWindow(list));  // a press on its scroll bar keeps it open
  ASSERT_TRUE(clickAt(list, rowCentre(sizes, 0)));
  EXPECT_EQ(textOf(sizes), L"Size 15");

  // Keys scroll too: End shows the last item, chosen with Enter.
  ui::pressKey(VK_F4);
  ui::pressKey(VK_END);
  ui::pressKey(VK_RETURN);
  EXPECT_EQ(textOf(sizes), L"Size 50");
}

// As on Windows, the height a program moves a drop-down combo box to is its
// height with the list dropped: the combo box stays as tall as its field
// (the dialog shows below it), and its list is what remains of that height.
TEST_F(ComboListTest, AComboMovedToItsListsHeightShowsItsFieldAndDropsThatHigh) {
  HWND sizes = item(kSizes);
  const int field = itemHeight(sizes) + 8;
  POINT corner{windowRect(sizes).left, windowRect(sizes).top};
  ScreenToClient(dialog, &corner);
  MoveWindow(sizes, corner.x, corner.y, 100, 120, TRUE);
  EXPECT_EQ(windowRect(sizes).bottom - windowRect(sizes).top, field);
  EXPECT_EQ(windowRect(sizes).right - windowRect(sizes).left, 100);

  // In the dialog's picture: the combo box's white field, then the dialog's
  // face (down to the next combo box).
  const RECT dialogPlace = windowRect(dialog), combo = shown(sizes);
  const POINT inField{combo.left - dialogPlace.left + 20, combo.top - dialogPlace.top + field / 2};
  HDC picture = ui::render(dialog);
  EXPECT_EQ(GetPixel(picture, inField.x, inField.y), GetSysColor(COLOR_WINDOW));
  for (int below : {field + 2, field + 9})
    EXPECT_EQ(GetPixel(picture, inField.x, combo.top - dialogPlace.top + below), GetSysColor(COLOR_BTNFACE)) << below;
  DeleteDC(picture);

  // The list: as many rows as the rest of the 120 pixels holds.
  ASSERT_TRUE(ui::click(sizes));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  const int rows = (120 - field - 2) / itemHeight(sizes);
  EXPECT_EQ(windowRect(list).bottom - windowRect(list).top, rows * itemHeight(sizes) + 2);
  EXPECT_EQ(windowRect(list).top, combo.bottom);
  ui::pressKey(VK_ESCAPE);

  // A move that keeps the field's height keeps the list's.
  MoveWindow(sizes, corner.x + 10, corner.y, 100, field, TRUE);
  ASSERT_TRUE(ui::click(sizes));
  list = droppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(windowRect(list).bottom - windowRect(list).top, rows * itemHeight(sizes) + 2);
}

TEST_F(ComboListTest, NoListDropsWhenAFieldKeepsTheFocus) {
  SetFocus(item(kName));
  nameRefusesToBeLeft = true;
  EXPECT_TRUE(ui::click(item(kPaper)));
  EXPECT_EQ(GetFocus(), item(kName));
  EXPECT_FALSE(dropped(kPaper));
  EXPECT_EQ(droppedList(), nullptr);
  EXPECT_FALSE(ui::userChoose(item(kPaper), 0));
  EXPECT_EQ(textOf(item(kPaper)), L"A4");
  // Once the field lets the focus go, the list drops.
  nameRefusesToBeLeft = false;
  EXPECT_TRUE(ui::click(item(kPaper)));
  EXPECT_TRUE(dropped(kPaper));
}

TEST_F(ComboListTest, ALongListOpenedAtItsTopHasItsScrollBarSetUp) {
  ASSERT_TRUE(ui::click(item(kSizes)));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  HWND bar = GetWindow(list, GW_CHILD);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.nMax, kSizeCount - 1);
  EXPECT_EQ(info.nPage, 30u);
  EXPECT_EQ(info.nPos, 0);
}

TEST_F(ComboListTest, WhereTheScreenEndsBelowTheListOpensAbove) {
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  RECT r = windowRect(dialog);
  SetWindowPos(dialog, nullptr, r.left, screen - (r.bottom - r.top) - 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND sizes = item(kSizes);
  ASSERT_TRUE(ui::click(sizes));
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  const RECT place = windowRect(list), field = shown(sizes);
  EXPECT_EQ(place.bottom, field.top);
  EXPECT_EQ(place.bottom - place.top, 30 * itemHeight(sizes) + 2);
  EXPECT_GE(place.top, 0);
}

TEST_F(ComboListTest, AnEditComboTakesTheChosenTextAndTheKeysOfItsList) {
  HWND typed = item(kTyped);
  HWND edit = GetDlgItem(typed, COMBOBOX_EDIT_ID);
  ASSERT_TRUE(ui::type(edit, L"B5"));
  seen.clear();
  ASSERT_TRUE(ui::pressKey(VK_F4));  // from the edit field, which keeps the focus
  HWND list = droppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  ui::pressKey(VK_DOWN);
  ui::pressKey(VK_DOWN);
  ui::pressKey(VK_RETURN);
  EXPECT_EQ(textOf(typed), L"A4");
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kTyped, CBN_DROPDOWN), notice(kTyped, CBN_SELCHANGE),
                                            notice(kTyped, CBN_SELENDOK), notice(kTyped, CBN_CLOSEUP)}));
  // The scripted user's choice opens the list and clicks the item.
  seen.clear();
  EXPECT_TRUE(ui::userChoose(typed, 2));
  EXPECT_EQ(textOf(typed), L"Legal");
  EXPECT_EQ(seen, (std::vector<std::string>{notice(kTyped, CBN_DROPDOWN), notice(kTyped, CBN_SELCHANGE),
                                            notice(kTyped, CBN_SELENDOK), notice(kTyped, CBN_CLOSEUP)}));
}

}  // namespace
