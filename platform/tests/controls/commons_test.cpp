// IP address control, up-down, trackbar, progress bar and buttons.
#include "controls_fixture.h"

#include <platform/resources.h>
#include <win/paint.h>
#include <win/resources.h>

namespace controls_test {
namespace {

// Each test gets a fresh SysIPAddress32 control made by the fixture's create in SetUp; the tests
// read it back through IPM_GETADDRESS and through its text.
class IpAddressTest : public ControlsTest {
 protected:
  // The out value starts as all ones, so a test can tell whether the control wrote it; the
  // message's result is the count of non-blank fields (0 when blank, 3 with one field empty) and
  // goes to `filled` only when a pointer is given.
  DWORD address(LRESULT* filled = nullptr) {
    DWORD value = 0xFFFFFFFF;
    const LRESULT n = SendMessageW(ip_, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    if (filled) *filled = n;
    return value;
  }
  void SetUp() override {
    ControlsTest::SetUp();
    ip_ = create(L"SysIPAddress32", 0, {10, 10, 160, 32});
  }
  HWND ip_ = nullptr;
};

TEST_F(IpAddressTest, BlankControlReadsZeros) {
  LRESULT filled = -1;
  EXPECT_EQ(address(&filled), 0u);
  EXPECT_EQ(filled, 0);
  EXPECT_TRUE(SendMessageW(ip_, IPM_ISBLANK, 0, 0));
  // A blank control still shows every field as 0.
  EXPECT_EQ(textOf(ip_), L"0.0.0.0");
}

TEST_F(IpAddressTest, SetGetAndClear) {
  SendMessageW(ip_, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 1, 20));
  LRESULT filled = 0;
  // The fields pack first-to-high byte: 192 = 0xC0, 168 = 0xA8, 1 = 0x01, 20 = 0x14, giving
  // 0xC0A80114.
  EXPECT_EQ(address(&filled), 0xC0A80114u);
  EXPECT_EQ(filled, 4);
  EXPECT_EQ(textOf(ip_), L"192.168.1.20");
  EXPECT_EQ(platform::windowText(ip_), L"192.168.1.20");
  EXPECT_FALSE(SendMessageW(ip_, IPM_ISBLANK, 0, 0));
  SendMessageW(ip_, IPM_CLEARADDRESS, 0, 0);
  EXPECT_TRUE(SendMessageW(ip_, IPM_ISBLANK, 0, 0));
  // The empty second field reads as 0 in the address (0x0A000304) but is not counted, so only 3
  // fields are filled.
  SetWindowTextW(ip_, L"10..3.4");
  EXPECT_EQ(address(&filled), 0x0A000304u);
  EXPECT_EQ(filled, 3);
}

TEST_F(IpAddressTest, TypingFillsFieldsClampsAndReportsFieldChanges) {
  focusQuietly(ip_);
  // "10" fills the first field and "." moves on; 300 exceeds a field's limit and is clamped to
  // 255, while the fields not yet typed show 0.
  type(ip_, L"10.300");  // a field holds no more than 255
  EXPECT_EQ(textOf(ip_), L"10.255.0.0");
  type(ip_, L"1.2");
  // Moving the focus away ends the last field too, so four field-change notices are expected; the
  // second one carries the clamped 255.
  SetFocus(parent_);
  LRESULT filled = 0;
  EXPECT_EQ(address(&filled), MAKEIPADDRESS(10, 255, 1, 2));
  EXPECT_EQ(filled, 4);
  ASSERT_EQ(fieldChanges.size(), 4u);
  EXPECT_EQ(fieldChanges[1].iField, 1);
  EXPECT_EQ(fieldChanges[1].iValue, 255);
  // The backspace erases the last field's "2", which then shows as 0.
  type(ip_, L"\b");
  EXPECT_EQ(textOf(ip_), L"10.255.1.0");
}

TEST_F(IpAddressTest, ParentMayChangeAFieldAsItIsLeft) {
  // The parent rewrites iValue in IPN_FIELDCHANGED; the control takes the rewritten value, so "99"
  // left with "." shows as 7.
  answer = [](NMHDR& header) -> LRESULT {
    if (header.code == IPN_FIELDCHANGED) reinterpret_cast<NMIPADDRESS&>(header).iValue = 7;
    return 0;
  };
  SetFocus(ip_);
  type(ip_, L"99.");
  EXPECT_EQ(textOf(ip_), L"7.0.0.0");
}

class UpDownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    spin_ = create(L"msctls_updown32", 0, {200, 10, 216, 40});
  }
  // The 16 by 30 control's upper half is its up arrow (y = 4) and its lower half its down arrow (y
  // = 26).
  void clickUp() { click(spin_, 8, 4); }
  void clickDown() { click(spin_, 8, 26); }
  HWND spin_ = nullptr;
};

TEST_F(UpDownTest, UpArrowAtTheDefaultRangeGivesANegativeDelta) {
  // UDM_GETRANGE packs the upper limit in the low word and the lower in the high word, so the
  // default runs from 100 down to 0; with that reversed range the up arrow steps toward smaller
  // numbers, reported as a delta of -1.
  EXPECT_EQ(SendMessageW(spin_, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
  clickUp();
  clickDown();
  ASSERT_EQ(upDowns.size(), 2u);
  EXPECT_EQ(upDowns[0].iDelta, -1);
  EXPECT_EQ(upDowns[1].iDelta, 1);
  // iPos is the position before the step, here 0.
  EXPECT_EQ(upDowns[0].iPos, 0);
  // The scripted user's choice of item 0 or 1 is a click on the up or down arrow.
  EXPECT_TRUE(choose(spin_, 0));
  EXPECT_TRUE(choose(spin_, 1));
  // Only two items exist (up and down), so choosing 2 fails and adds no notice: the count goes
  // from 2 to 4.
  EXPECT_FALSE(choose(spin_, 2));
  ASSERT_EQ(upDowns.size(), 4u);
  EXPECT_EQ(upDowns[2].iDelta, -1);
  EXPECT_EQ(upDowns[3].iDelta, 1);
}

TEST_F(UpDownTest, ForwardRangeGivesAPositiveDeltaAndClampsOrWraps) {
  // A forward range 0 to 2: the clicks go 0, 1, 2, and the third is refused by the limit yet still
  // notified with delta 1 at position 2.
  SendMessageW(spin_, UDM_SETRANGE32, 0, 2);
  clickUp();
  clickUp();
  clickUp();  // stays at the top, but is still announced
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 2);
  ASSERT_EQ(upDowns.size(), 3u);
  EXPECT_EQ(upDowns[2].iDelta, 1);
  EXPECT_EQ(upDowns[2].iPos, 2);
  HWND wrapping = create(L"msctls_updown32", UDS_WRAP, {220, 10, 236, 40}, L"", 101);
  SendMessageW(wrapping, UDM_SETRANGE32, 0, 2);
  SendMessageW(wrapping, UDM_SETPOS32, 0, 2);
  // With UDS_WRAP, stepping up past the top (2) wraps to the bottom (0).
  click(wrapping, 8, 4);
  EXPECT_EQ(SendMessageW(wrapping, UDM_GETPOS32, 0, 0), 0);
}

TEST_F(UpDownTest, ParentMayRefuseTheStep) {
  SendMessageW(spin_, UDM_SETRANGE32, 0, 10);
  // A nonzero answer to UDN_DELTAPOS refuses the step: the position stays 0 and no
  // SB_THUMBPOSITION scroll message reaches the parent.
  answer = [](NMHDR& header) -> LRESULT { return header.code == UDN_DELTAPOS; };
  clickUp();
  EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), vscroll(SB_THUMBPOSITION)), 0);
}

TEST_F(UpDownTest, BuddyShowsThePositionAndIsReadBack) {
  HWND edit = create(L"Edit", WS_BORDER, {10, 10, 110, 32}, L"", 200);
  // UDS_AUTOBUDDY takes the sibling created just before (the edit), and UDS_ALIGNRIGHT places the
  // spin against the buddy's right edge.
  HWND spin = create(L"msctls_updown32", UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, {0, 0, 16, 22}, L"", 201);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  RECT buddy{}, self{};
  GetWindowRect(edit, &buddy);
  GetWindowRect(spin, &self);
  EXPECT_EQ(self.left, buddy.right) << "aligned at the buddy's right edge";
  SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin, UDM_SETPOS32, 0, 1234);
  // UDS_SETBUDDYINT writes the position into the buddy, grouped with a thousands separator.
  EXPECT_EQ(textOf(edit), L"1,234");
  SetWindowTextW(edit, L"40");
  // The click on the up half first reads the buddy's "40" back, then steps to 41; a step from the
  // stored 1234 would give another text.
  click(spin, 8, 2);
  EXPECT_EQ(textOf(edit), L"41");
  SetWindowTextW(edit, L"oops");
  BOOL failed = FALSE;
  // When the buddy's text is no number, UDM_GETPOS32 sets the BOOL its lParam points to.
  SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
  EXPECT_TRUE(failed);
}

class RangeTest : public ControlsTest {};

TEST_F(RangeTest, TrackbarRangeKeysAndTics) {
  HWND bar = create(L"msctls_trackbar32", TBS_AUTOTICKS, {10, 10, 210, 40});
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
  SendMessageW(bar, TBM_SETTICFREQ, 5, 0);
  // With range 0 to 20 and a tic every 5, the count of 5 covers 0, 5, 10, 15 and 20, the ends
  // included.
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 5);
  SendMessageW(bar, TBM_SETPOS, TRUE, 50);
  // A position beyond the range is clamped to its top, 20.
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
  events.clear();
  SendMessageW(bar, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(bar, WM_KEYUP, VK_LEFT, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 19);
  EXPECT_EQ(events, (std::vector<std::string>{hscroll(TB_LINEUP), hscroll(TB_ENDTRACK)}));
  // 21 lies past the range's top of 20, so the choice fails.
  EXPECT_FALSE(choose(bar, 21));
}

TEST_F(RangeTest, TrackbarPagesTowardAClickAndFollowsADraggedThumb) {
  // At the default range 0 to 100 over 200 pixels, each unit is 2 pixels: position 50 puts the
  // thumb at x = 108, so a click at x = 20 lies left of it.
  HWND bar = create(L"msctls_trackbar32", 0, {10, 10, 226, 40});  // a channel of 200 pixels from x = 8
  SendMessageW(bar, TBM_SETPOS, TRUE, 50);
  events.clear();
  click(bar, 20, 15);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 30);  // one page of 20 toward the click
  EXPECT_EQ(events, (std::vector<std::string>{hscroll(TB_PAGEUP), hscroll(TB_ENDTRACK)}));
  events.clear();
  // Position 30 puts the thumb at 8 + 60; releasing at 8 + 160 maps to 160 / 2 = 80, and the move
  // in between is reported as TB_THUMBTRACK.
  SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(8 + 60, 15));  // on the thumb at 30
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(8 + 150, 15));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8 + 160, 15));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 80);
  EXPECT_EQ(events,
            (std::vector<std::string>{hscroll(TB_THUMBTRACK), hscroll(TB_THUMBPOSITION), hscroll(TB_ENDTRACK)}));
}

TEST_F(RangeTest, ProgressClampsAndStepsRoundTheRange) {
  HWND bar = create(L"msctls_progress32", 0);
  // PBM_SETRANGE32 returns the previous range packed as low 0 and high 100; PBM_SETPOS returns the
  // previous position and clamps 70 to the new top of 50.
  EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE32, 0, 50), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 70, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
  SendMessageW(bar, PBM_SETSTEP, 20, 0);
  SendMessageW(bar, PBM_SETPOS, 40, 0);
  // PBM_STEPIT returns the previous 40; 40 + 20 = 60 passes the top of 50 and wraps round to 60 -
  // 50 = 10.
  EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 40);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iHigh, 50);
}

TEST_F(RangeTest, TooltipKeepsItsToolsAndTheirTexts) {
  platform::res::ResourceTable table;
  // The first tool's text is the string resource 50400, looked up for the null module registered
  // here.
  table.strings(0x0409, {{50400, L"Adjusts the gamma"}});
  platform::res::Registration resources(nullptr, std::move(table));
  HWND tab = create(L"SysTabControl32", 0, {10, 10, 210, 110});
  HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(tips, nullptr);
  SendMessageW(tips, TTM_ACTIVATE, TRUE, 0);
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
  TTTOOLINFOW tool{sizeof(TTTOOLINFOW), 0, tab, 1, {0, 0, 40, 20}, nullptr, MAKEINTRESOURCEW(50400), 0, nullptr};
  EXPECT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  tool.uId = 2;
  tool.lpszText = const_cast<LPWSTR>(L"Brightness");
  EXPECT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  // Tools keep the order they were added in, and the dump shows each one's uId as its data.
  EXPECT_EQ(dump(tips), (std::vector<std::wstring>{L"[0] Adjusts the gamma (data 1)", L"[1] Brightness (data 2)"}));
  tool.lpszText = const_cast<LPWSTR>(L"Contrast");
  SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  wchar_t text[80] = {};
  TTTOOLINFOW query{sizeof(TTTOOLINFOW), 0, tab, 2, {}, nullptr, text, 0, nullptr};
  SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&query));
  EXPECT_STREQ(text, L"Contrast");
  // The query names the tool by window and uId 2, so only "Brightness", now "Contrast", is
  // removed.
  SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&query));
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageW(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0)), tips);
  DestroyWindow(tips);
}

class ButtonTest : public ControlsTest {};

TEST_F(ButtonTest, AutoRadioButtonsClearTheOthersOfTheirGroupOnly) {
  // WS_GROUP starts a group at A and again at C, so A and B share one group and C stands alone.
  HWND a = create(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 100, 30}, L"A", 1);
  HWND b = create(L"Button", BS_AUTORADIOBUTTON, {10, 30, 100, 50}, L"B", 2);
  HWND c = create(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, {10, 50, 100, 70}, L"C", 3);
  CheckRadioButton(parent_, 1, 2, 1);
  CheckDlgButton(parent_, 3, BST_CHECKED);
  // Clicking B clears A in its group and leaves C's check untouched.
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 1), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(parent_, 2), BST_CHECKED);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(a, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST_F(ButtonTest, ThreeStateCyclesAndManualCheckBoxOnlyNotifies) {
  HWND three = create(L"Button", BS_AUTO3STATE, {10, 10, 100, 30}, L"3", 1);
  std::vector<LRESULT> states;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(three, BM_CLICK, 0, 0);
    states.push_back(SendMessageW(three, BM_GETCHECK, 0, 0));
  }
  // BS_AUTO3STATE cycles from unchecked to checked, to indeterminate and back to unchecked.
  EXPECT_EQ(states, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  HWND manual = create(L"Button", BS_CHECKBOX, {10, 30, 100, 50}, L"M", 2);
  events.clear();
  // A plain BS_CHECKBOX does not check itself on a click; it only sends BN_CLICKED.
  SendMessageW(manual, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(events, (std::vector<std::string>{command(BN_CLICKED)}));
}

TEST_F(ButtonTest, DisabledButtonIgnoresClicksAndAReleaseOutsideCancels) {
  HWND button = create(L"Button", BS_PUSHBUTTON, {10, 10, 100, 40}, L"OK", 1);
  EnableWindow(button, FALSE);
  events.clear();
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_TRUE(events.empty());
  EnableWindow(button, TRUE);
  focusQuietly(button);
  SendMessageW(button, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The release at x = 500 falls outside the button, so the press ends without a BN_CLICKED.
  SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDrawWithItsState) {
  // The button spans 80 by 30 pixels, which is the rcItem expected in its own client coordinates.
  HWND button = create(L"Button", BS_OWNERDRAW, {10, 10, 90, 40}, L"Face", 77);
  SetFocus(button);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  HDC hdc = render(button);
  ASSERT_EQ(drawItems.size(), 1u);
  const DRAWITEMSTRUCT& item = drawItems[0];
  EXPECT_EQ(item.CtlType, ODT_BUTTON);
  EXPECT_EQ(item.CtlID, 77u);
  EXPECT_EQ(item.hwndItem, button);
  EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
  // The pushed state from BM_SETSTATE is reported as ODS_SELECTED, and the focus as ODS_FOCUS.
  EXPECT_EQ(item.itemState, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(item.rcItem.right, 80);
  EXPECT_EQ(item.rcItem.bottom, 30);
  // The button's picture is expected to carry kOwnerDrawColor at this point, inside what the
  // parent drew.
  EXPECT_EQ(GetPixel(hdc, 40, 15), kOwnerDrawColor);
  DeleteDC(hdc);
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  EnableWindow(button, FALSE);
  DeleteDC(render(button));
  ASSERT_EQ(drawItems.size(), 2u);
  // Once the button is released and disabled, its state is expected to be ODS_DISABLED alone.
  EXPECT_EQ(drawItems[1].itemState, ODS_DISABLED);
}

TEST_F(ButtonTest, PaintsWhenInvalidAndValidatesItself) {
  HWND button = create(L"Button", BS_OWNERDRAW, {10, 10, 90, 40}, L"Face", 78);
  InvalidateRect(button, nullptr, TRUE);
  EXPECT_TRUE(platform::ui::isInvalid(button));
  // UpdateWindow paints through one WM_DRAWITEM, and the paint leaves the button valid.
  UpdateWindow(button);
  EXPECT_FALSE(platform::ui::isInvalid(button));
  ASSERT_EQ(drawItems.size(), 1u);
  EXPECT_EQ(drawItems[0].CtlID, 78u);
}

TEST_F(ButtonTest, ImagesAreKeptByType) {
  HWND button = create(L"Button", BS_PUSHBUTTON | BS_BITMAP);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  // wParam 0 is IMAGE_BITMAP; the result is the previous image of that type, none here.
  EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(button, BM_GETIMAGE, 0, 0)), bitmap);
  // Type 1 (IMAGE_ICON) keeps its own image, so asking for it after setting a bitmap gives none.
  EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, 1, 0), 0);
  DestroyWindow(button);
  DeleteObject(bitmap);
}

}  // namespace
}  // namespace controls_test
