// The scroll bar: its range, page and position, what it tells its parent for
// each part the user presses, drags or keys, and how it draws.
#include "controls_fixture.h"

#include <platform/clock.h>

#include <algorithm>

namespace controls_test {
namespace {

// Fixture helpers for the scroll bar tests: horizontal() builds a bar with a known geometry and
// empty logs, info() reads every field back, setInfo() writes only the fields named in its mask,
// and pixel() samples one rendered pixel.
class ScrollBarTest : public ControlsTest {
 protected:
  // A horizontal bar of 200 x 20: arrows of 20 at each end, a thumb of 20
  // (no page), so the thumb of position p of 0..100 starts at 20 + 1.4 p.
  HWND horizontal(int position = 50, DWORD style = 0) {
    HWND bar = create(L"ScrollBar", SBS_HORZ | style, {10, 10, 210, 30});
    // For SBM_SETRANGE, wParam is the minimum and lParam the maximum, so the range is 0..100 and
    // the thumb formula above holds for positions 0 to 100.
    SendMessageW(bar, SBM_SETRANGE, 0, 100);
    SendMessageW(bar, SBM_SETPOS, position, TRUE);
    // Clears both logs after setup, so a test's expectations start from empty whatever creating
    // and positioning the bar recorded.
    events.clear();
    scrollPositions.clear();
    return bar;
  }

  static SCROLLINFO info(HWND bar) {
    // SIF_ALL asks for range, page, position and track position at once; all of them start at
    // zero, so a failed call still returns a defined structure.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // An EXPECT failure is only recorded; the structure is still returned so the test can go on
    // checking.
    EXPECT_TRUE(SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)));
    return si;
  }

  static void setInfo(HWND bar, UINT mask, int low, int high, UINT page, int position) {
    // Passing TRUE as wParam asks the bar to redraw; fields outside the mask keep their values,
    // which the SIF_PAGE and SIF_RANGE cases of the first test rely on.
    SCROLLINFO si{sizeof si, mask, low, high, page, position, 0};
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  }

  static COLORREF pixel(HWND bar, int x, int y) {
    // Each call renders the bar afresh into a device context that is deleted after one pixel is
    // read, so a sample always reflects the bar's current state.
    HDC hdc = render(bar);
    const COLORREF colour = GetPixel(hdc, x, y);
    DeleteDC(hdc);
    return colour;
  }
};

TEST_F(ScrollBarTest, RangePositionAndPageKeepThePositionInside) {
  HWND bar = create(L"ScrollBar", SBS_HORZ);
  int low = -1, high = -1;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0) << "a new bar has nothing to scroll";
  // A bar whose range is 0..0 has no position to choose.
  EXPECT_FALSE(choose(bar, 0));

  SendMessageW(bar, SBM_SETRANGE, 0, 100);
  // SBM_SETPOS answers with the position it replaced; 150 is then clamped to the maximum, so
  // GETPOS gives 100.
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 80, TRUE), 0) << "the previous position";
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 150, TRUE), 80);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 100);
  // Shrinking the range to 0..50 pulls the position from 100 down to 50, and the call answers with
  // the old position; widening to 0..60 moves nothing and answers 0.
  EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 50), 100) << "the position moved: the previous one";
  EXPECT_EQ(SendMessageW(bar, SBM_SETRANGEREDRAW, 0, 60), 0) << "the position stayed";
  // -5 is clamped up to the minimum 0, and the call reports the 50 it replaced.
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, -5, TRUE), 50);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 0);

  // A page of 20 shows units 80..99 at the last position.
  setInfo(bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 95);
  SCROLLINFO si = info(bar);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(si.nPage, 20u);
  // The highest position is max - page + 1 = 99 - 20 + 1 = 80, so the requested 95 becomes 80;
  // while nothing is dragged, the track position equals the position.
  EXPECT_EQ(si.nPos, 80);
  EXPECT_EQ(si.nTrackPos, 80);
  // Only the fields named change; a page beyond the range is the whole range.
  setInfo(bar, SIF_PAGE, 7, 7, 500, 7);
  si = info(bar);
  EXPECT_EQ(si.nPage, 100u);
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(si.nPos, 0);
  // The maximum 10 lies below the minimum 40, so it is raised to 40.
  setInfo(bar, SIF_RANGE, 40, 10, 0, 0);
  si = info(bar);
  EXPECT_EQ(si.nMin, 40);
  EXPECT_EQ(si.nMax, 40) << "a reversed range is empty";

  // With a size four bytes too large, SETSCROLLINFO still answers 40, the only position the 40..40
  // range allows, and GETSCROLLINFO fails for the same structure.
  SCROLLINFO wrong{sizeof(SCROLLINFO) + 4, SIF_ALL, 0, 10, 0, 5, 0};
  EXPECT_EQ(SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&wrong)), 40);
  EXPECT_FALSE(SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&wrong)));
  // A mask naming no field makes GETSCROLLINFO fail even when the size is right.
  SCROLLINFO nothing{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&nothing)));
}

TEST_F(ScrollBarTest, EachPartAsksItsParentAndTheBarWaitsToBeMoved) {
  struct Press {
    int x;
    WORD code;
  };
  const Press presses[] = {
      {5, SB_LINELEFT}, {195, SB_LINERIGHT}, {50, SB_PAGELEFT}, {150, SB_PAGERIGHT},  // the thumb is at 90..110
  };
  // At position 50 the thumb starts at 20 + 1.4 * 50 = 90. So x = 5 is on the left arrow, 195 on
  // the right one, 50 in the channel left of the thumb and 150 in the channel right of it.
  HWND bar = horizontal(50);
  for (const Press& p : presses) {
    SCOPED_TRACE(p.x);
    events.clear();
    click(bar, p.x, 10);
    // Each press sends its code and then SB_ENDSCROLL; the position stays 50 because the bar only
    // tells its parent and waits for the parent to move it.
    EXPECT_EQ(events, (std::vector<std::string>{hscroll(p.code), hscroll(SB_ENDSCROLL)}));
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 50);
  }
}

TEST_F(ScrollBarTest, DraggedThumbFollowsTheMouseUntilReleased) {
  HWND bar = horizontal(50);
  SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(95, 10));  // 5 pixels into the thumb
  // Keeping the 5-pixel grab offset, the thumb starts at 160 = 20 + 1.4 * 100, which is position
  // 100; only the track position moves.
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(165, 10));   // the thumb at the end
  EXPECT_EQ(info(bar).nTrackPos, 100);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 50);
  // The thumb would start at 161, past the end, so it stays clamped at 100 and no new THUMBTRACK
  // is sent.
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(166, 10));  // nothing new
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(60, 10));   // thumb at 55: 35 of 140 pixels
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
  EXPECT_EQ(events, (std::vector<std::string>{hscroll(SB_THUMBTRACK), hscroll(SB_THUMBTRACK), hscroll(SB_THUMBPOSITION),
                                              hscroll(SB_ENDSCROLL)}));
  // The logged high words are the track positions 100 and 25, then 25 for THUMBPOSITION on release
  // and 0 for ENDSCROLL.
  EXPECT_EQ(scrollPositions, (std::vector<WORD>{100, 25, 25, 0}));
  // Nobody set the position to 25, so once released the track position falls back to the unchanged
  // 50.
  EXPECT_EQ(info(bar).nTrackPos, 50) << "after the drag the track is the position";
}

TEST_F(ScrollBarTest, ScriptedUserDragsToAPositionTheBarCanTake) {
  HWND bar = create(L"ScrollBar", SBS_VERT, {10, 10, 30, 210});
  // With a page of 20 over 0..99, the highest position is 99 - 20 + 1 = 80.
  setInfo(bar, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0);
  focusQuietly(bar);
  // Positions outside 0..80 are refused before any notice is sent, which the empty log below
  // checks.
  EXPECT_FALSE(choose(bar, 81)) << "beyond the last page";
  EXPECT_FALSE(choose(bar, -1));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(choose(bar, 80));
  // A scripted choice acts as a drag: one track to the target, then the release and the end.
  EXPECT_EQ(events,
            (std::vector<std::string>{vscroll(SB_THUMBTRACK), vscroll(SB_THUMBPOSITION), vscroll(SB_ENDSCROLL)}));
  EXPECT_EQ(scrollPositions, (std::vector<WORD>{80, 80, 0}));
  // The position is still 0 because the default parent does not act on the notices.
  EXPECT_EQ(dump(bar), (std::vector<std::wstring>{L"position 0 (0..99) page 20"}));
}

TEST_F(ScrollBarTest, KeysOfTheFocusedBar) {
  HWND bar = horizontal(50, WS_TABSTOP);
  // Answering DLGC_WANTARROWS makes a dialog hand the arrow keys to the bar.
  EXPECT_EQ(SendMessageW(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  // x = 5 is the left arrow; the press also produces scroll notices, which the loop clears before
  // each key.
  click(bar, 5, 10);
  EXPECT_EQ(GetFocus(), bar) << "a tab stop takes the focus when pressed";
  struct Key {
    int vk;
    WORD code;
  };
  // Left and up both map to SB_LINEUP, whose value equals SB_LINELEFT, so hscroll() prints the
  // same code for either key.
  const Key keys[] = {{VK_LEFT, SB_LINEUP},  {VK_UP, SB_LINEUP},     {VK_RIGHT, SB_LINEDOWN}, {VK_DOWN, SB_LINEDOWN},
                      {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},       {VK_END, SB_BOTTOM}};
  for (const Key& k : keys) {
    events.clear();
    SendMessageW(bar, WM_KEYDOWN, k.vk, 0);
    SendMessageW(bar, WM_KEYUP, k.vk, 0);
    // The two messages together give the key's code followed by SB_ENDSCROLL.
    EXPECT_EQ(events, (std::vector<std::string>{hscroll(k.code), hscroll(SB_ENDSCROLL)})) << k.vk;
  }
  events.clear();
  // A key with no scroll meaning sends nothing.
  SendMessageW(bar, WM_KEYDOWN, 'A', 0);
  SendMessageW(bar, WM_KEYUP, 'A', 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(ScrollBarTest, DisabledBarTakesNoInputAndShowsNoThumb) {
  HWND bar = horizontal(50);
  // At position 50 the thumb covers 90..110, so x = 100 samples the thumb and x = 50 samples the
  // channel.
  const COLORREF thumb = pixel(bar, 100, 10);
  const COLORREF channel = pixel(bar, 50, 10);
  EXPECT_NE(thumb, channel);
  EnableWindow(bar, FALSE);
  click(bar, 5, 10);
  click(bar, 100, 10);
  EXPECT_FALSE(choose(bar, 10));
  EXPECT_TRUE(events.empty());
  // Disabled, the bar paints the channel where the thumb was.
  EXPECT_EQ(pixel(bar, 100, 10), channel);
}

TEST_F(ScrollBarTest, ThumbIsDrawnAtThePositionAndWhileDraggedAtTheMouse) {
  HWND bar = horizontal(0);
  const COLORREF thumb = pixel(bar, 30, 10);  // the thumb of position 0 is at 20..40
  const COLORREF channel = pixel(bar, 100, 10);
  // The thumb is painted in the button face colour.
  EXPECT_EQ(thumb, GetSysColor(COLOR_BTNFACE));
  EXPECT_NE(channel, thumb);
  // Position 100 puts the thumb at 20 + 1.4 * 100 = 160.
  SendMessageW(bar, SBM_SETPOS, 100, TRUE);  // now at 160..180
  EXPECT_EQ(pixel(bar, 30, 10), channel);
  EXPECT_EQ(pixel(bar, 170, 10), thumb);

  // The press lands 10 pixels into the thumb; moving to 100 therefore puts the thumb at 90..110,
  // about position 50.
  SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(170, 10));
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(100, 10));  // thumb at 90..110
  EXPECT_EQ(pixel(bar, 100, 10), thumb);
  EXPECT_EQ(pixel(bar, 170, 10), channel);
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(100, 10));
  EXPECT_EQ(pixel(bar, 170, 10), thumb) << "released, the thumb is back where the parent left it";

  // A page makes the thumb as long as the part it shows: 50 of 101 units.
  setInfo(bar, SIF_PAGE | SIF_POS, 0, 0, 50, 0);
  EXPECT_EQ(pixel(bar, 95, 10), thumb);
  EXPECT_EQ(pixel(bar, 105, 10), channel);
}

// Virtual time stands still for the test and moves when it says.
class SteppedClock {
 public:
  // Stepping is on for as long as one object lives; the destructor turns it off when the test
  // ends, including when an ASSERT leaves it early.
  SteppedClock() { platform::clock::setStepping(true); }
  ~SteppedClock() { platform::clock::setStepping(false); }
  // Moves time on and handles what came due.
  static void advance(platform::clock::Ms ms) {
    platform::clock::advance(ms);
    // Pumping until idle lets timers that came due run before advance() returns, so the notice
    // counts can be checked right after.
    platform::pumpUntilIdle();
  }
};

TEST_F(ScrollBarTest, HeldArrowRepeatsWhileTheMouseStaysOnIt) {
  SteppedClock clock;
  HWND bar = horizontal(50);
  // x = 195 is the right arrow; the press sends one SB_LINERIGHT at once.
  SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(195, 10));
  const auto lines = [&] { return std::count(events.begin(), events.end(), hscroll(SB_LINERIGHT)); };
  EXPECT_EQ(lines(), 1);
  clock.advance(399);
  EXPECT_EQ(lines(), 1) << "a pause before the first repeat";
  clock.advance(1);
  // The first repeat comes 400 ms after the press, and later ones every 50 ms: two more after 100
  // ms.
  EXPECT_EQ(lines(), 2);
  clock.advance(50);
  clock.advance(50);
  EXPECT_EQ(lines(), 4);
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(100, 10));  // off the arrow
  clock.advance(100);
  // With the mouse off the arrow, 100 ms bring no repeat.
  EXPECT_EQ(lines(), 4);
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(190, 10));  // back on it
  clock.advance(50);
  // Once the mouse is back on the arrow, the next 50 ms bring a repeat again.
  EXPECT_EQ(lines(), 5);
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(190, 10));
  // Releasing ends the sequence with SB_ENDSCROLL, and no repeat follows.
  EXPECT_EQ(events.back(), hscroll(SB_ENDSCROLL));
  clock.advance(1000);
  EXPECT_EQ(lines(), 5) << "released, it stops";
}

// A window that moves its scroll bar as the notices ask, as a program does.
LRESULT followingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_HSCROLL) return DefWindowProcW(hwnd, message, wParam, lParam);
  HWND bar = reinterpret_cast<HWND>(lParam);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  SendMessageW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
  int position = si.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT:
      position -= 1;
      break;
    case SB_LINERIGHT:
      position += 1;
      break;
    case SB_PAGELEFT:
      position -= static_cast<int>(si.nPage);
      break;
    case SB_PAGERIGHT:
      position += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
      position = si.nTrackPos;
      break;
    case SB_LEFT:
      position = si.nMin;
      break;
    case SB_RIGHT:
      // SB_RIGHT has the value of SB_BOTTOM, so the End key lands here; nMax is then clamped by
      // SETPOS.
      position = si.nMax;
      break;
    default:
      return 0;
  }
  SendMessageW(bar, SBM_SETPOS, position, TRUE);
  return 0;
}

TEST_F(ScrollBarTest, ParentThatFollowsTheNoticesMovesTheBar) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = followingProc;
  wc.lpszClassName = L"ScrollBarTestFollower";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"ScrollBarTestFollower", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HWND bar = CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 0, 0, 200, 20, window,
                             reinterpret_cast<HMENU>(1015), nullptr, nullptr);
  // A page of 10 over 0..109 makes the highest position 109 - 10 + 1 = 100.
  setInfo(bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 109, 10, 50);

  EXPECT_TRUE(platform::ui::userChoose(bar, 30));
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 30);
  // Page Down adds the page: 30 + 10 = 40.
  EXPECT_TRUE(platform::ui::pressKey(bar, VK_NEXT));
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 40);
  // End asks for nMax, 109, which SBM_SETPOS cuts to 100.
  EXPECT_TRUE(platform::ui::pressKey(bar, VK_END));
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 100) << "the maximum, kept within the last page";
  EXPECT_TRUE(platform::ui::click(bar));  // the channel left of the thumb
  // A page left from 100 gives 90.
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 90);
  // x = 5 is the left arrow, one line: 90 - 1 = 89.
  click(bar, 5, 10);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 89);

  // The channel held down pages until the thumb reaches the mouse: the
  // thumb (14 pixels) of position p starts at 20 + 1.46 p, so at 90 it has
  // passed x = 150.
  SteppedClock clock;
  SendMessageW(bar, SBM_SETPOS, 0, TRUE);
  SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(150, 10));
  // The press pages at once from 0 to 10; after that, each repeat adds 10 only while the thumb has
  // not reached x = 150. At 90 it starts near 151, so the twenty later intervals stop there.
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 10);
  clock.advance(400);
  for (int i = 0; i < 20; ++i) clock.advance(50);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 90);
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
  // Destroying the parent also destroys the bar, its child.
  DestroyWindow(window);
}

}  // namespace
}  // namespace controls_test
