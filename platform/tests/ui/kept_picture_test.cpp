// The picture the on-screen front end keeps of a top-level window, drawn
// again only where something may look different: after any sequence of
// changes it holds the pixels a fresh picture of the window has.
#include "../../src/ui/ui_internal.h"
#include "../../src/user/look_changes.h"

#include <gtest/gtest.h>
#include <platform/draw.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/gdi.h>
#include <win/paint.h>

#include <array>
#include <atomic>
#include <climits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ui = platform::ui;

namespace {

// A window of 4 × 4 cells, each painted in a colour of its own: a kSetCell
// message changes one cell, a tick of timer N (WM_TIMER) turns cell N red
// and invalidates that cell alone, as the scan dialog's preview flashes.
constexpr UINT kSetCell = WM_APP + 1;  // wParam: cell index, lParam: COLORREF
constexpr int kCells = 4;

std::map<HWND, std::vector<COLORREF>>& cellsOf() {
  static std::map<HWND, std::vector<COLORREF>> cells;
  return cells;
}

RECT cellRect(HWND hwnd, int cell) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG w = client.right / kCells, h = client.bottom / kCells;
  const LONG x = (cell % kCells) * w, y = (cell / kCells) * h;
  return {x, y, x + w, y + h};
}

LRESULT CALLBACK cellsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      cellsOf()[hwnd].assign(kCells * kCells, RGB(200, 200, 255));
      return 0;
    case WM_NCDESTROY:
      cellsOf().erase(hwnd);
      return 0;
    case kSetCell:
    case WM_TIMER: {
      const auto cell = wParam % (kCells * kCells);
      cellsOf()[hwnd][cell] = message == WM_TIMER ? RGB(255, 0, 0) : static_cast<COLORREF>(lParam);
      const RECT r = cellRect(hwnd, static_cast<int>(cell));
      InvalidateRect(hwnd, &r, FALSE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      const auto& cells = cellsOf()[hwnd];
      for (int i = 0; i < kCells * kCells; ++i) {
        const RECT r = cellRect(hwnd, i);
        HBRUSH brush = CreateSolidBrush(cells[static_cast<std::size_t>(i)]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
      RECT client{};
      GetClientRect(hwnd, &client);
      MoveToEx(dc, 0, 0, nullptr);
      LineTo(dc, client.right, client.bottom);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LPCWSTR cellsClass() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = cellsProc;
    wc.lpszClassName = L"KeptPictureCells";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    return RegisterClassW(&wc) != 0;
  }();
  return registered ? L"KeptPictureCells" : nullptr;
}

std::vector<std::uint32_t> freshPixels(HWND window) {
  HDC fresh = ui::render(window);
  std::vector<std::uint32_t> pixels = platform::surfacePixels(fresh);
  DeleteDC(fresh);
  return pixels;
}

bool isEmpty(const platform::RectUnion& r) { return r.empty(); }

class KeptPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = CreateWindowExW(0, cellsClass(), L"Kept", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 320,
                           240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(top_);
    Pump();
  }

  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  HWND Child(LPCWSTR cls, DWORD style, RECT r, HWND parent = nullptr) {
    return CreateWindowExW(0, cls, L"Text", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent ? parent : top_, nullptr, nullptr, nullptr);
  }

  HWND top_ = nullptr;
  ui::detail::KeptPicture kept_;
};

TEST_F(KeptPictureTest, AWindowUnchangedIsNotDrawnAgainAndAFlashedCellAloneIs) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  Child(L"Button", BS_PUSHBUTTON, {210, 10, 300, 40});
  EXPECT_FALSE(isEmpty(kept_.update(top_)));
  Pump();
  EXPECT_TRUE(isEmpty(kept_.update(top_))) << "nothing changed";

  SendMessageW(cells, WM_TIMER, 5, 0);
  Pump();
  const RECT cell = cellRect(cells, 5);
  const POINT client = ui::detail::pictureLayout(top_).client;
  const RECT redrawn = kept_.update(top_).bounds();
  EXPECT_EQ(redrawn.left, client.x + 40 + cell.left);
  EXPECT_EQ(redrawn.top, client.y + 40 + cell.top);
  EXPECT_EQ(redrawn.right, client.x + 40 + cell.right);
  EXPECT_EQ(redrawn.bottom, client.y + 40 + cell.bottom);
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));

  // Questions change nothing; any other message of the layer's may change
  // the whole window.
  wchar_t text[16];
  GetWindowTextW(top_, text, 16);
  SendMessageW(cells, WM_GETFONT, 0, 0);
  EXPECT_TRUE(isEmpty(kept_.update(top_)));
  SendMessageW(cells, WM_SETFONT, 0, 0);
  const RECT whole = kept_.update(top_).bounds();
  EXPECT_EQ(whole.right - whole.left, 160);
  EXPECT_EQ(whole.bottom - whole.top, 160);
}

// A message of the program's own (WM_USER and up) to its window changes
// nothing by itself: its handler invalidates what it changes, as the cells'
// handler does. One of a control's own messages changes the control, which
// is drawn again.
TEST_F(KeptPictureTest, AProgramsOwnMessageDrawsNothingAgainAndAControlsOwnMessageDrawsTheControl) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  HWND bar = Child(PROGRESS_CLASSW, 0, {210, 60, 300, 80});
  kept_.update(top_);
  Pump();
  EXPECT_TRUE(isEmpty(kept_.update(top_)));
  SendMessageW(cells, WM_USER + 7, 0, 0);
  SendMessageW(cells, WM_APP + 2, 0, 0);
  SendMessageW(top_, WM_USER + 7, 0, 0);
  EXPECT_TRUE(isEmpty(kept_.update(top_)));

  SendMessageW(cells, kSetCell, 3, RGB(0, 128, 0));
  EXPECT_FALSE(isEmpty(kept_.update(top_)));
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));

  SendMessageW(bar, PBM_SETPOS, 60, 0);
  const POINT client = ui::detail::pictureLayout(top_).client;
  const RECT redrawn = kept_.update(top_).bounds();
  const RECT barThere{client.x + 210, client.y + 60, client.x + 300, client.y + 80};
  EXPECT_TRUE(EqualRect(&redrawn, &barThere));
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
}

// A frame's four edges invalidated, as a flash of it does: those edges alone
// are drawn again, not the rectangle they bound, and the picture is the
// fresh one.
TEST_F(KeptPictureTest, AFramesEdgesInvalidatedAreDrawnAgainAlone) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  kept_.update(top_);
  Pump();
  kept_.update(top_);
  const RECT r{20, 30, 120, 90};
  for (const RECT& edge : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                           RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
    InvalidateRect(cells, &edge, FALSE);
  const platform::RectUnion redrawn = kept_.update(top_);
  const POINT at{ui::detail::pictureLayout(top_).client.x + 40, ui::detail::pictureLayout(top_).client.y + 40};
  ASSERT_EQ(redrawn.rects().size(), 4u);
  const RECT top{at.x + r.left, at.y + r.top, at.x + r.right, at.y + r.top + 1};
  EXPECT_TRUE(EqualRect(&redrawn.rects()[0], &top));
  long drawn = 0;
  for (const RECT& part : redrawn.rects()) drawn += (part.right - part.left) * (part.bottom - part.top);
  EXPECT_EQ(drawn, 2 * (r.right - r.left) + 2 * (r.bottom - r.top));
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
  Pump();
}

// Random changes of every kind the window table and the windows see, on a
// captioned window with controls, overlapping siblings and a nested
// container: after each, the kept picture is the fresh one, pixel for pixel.
TEST_F(KeptPictureTest, AfterRandomChangesTheKeptPictureIsTheFreshOne) {
  std::mt19937 random(58);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto someRect = [&](LONG w, LONG h) {
    const LONG x = pick(w - 20), y = pick(h - 20);
    return RECT{x, y, x + 10 + pick(120), y + 8 + pick(60)};
  };
  HWND container = Child(cellsClass(), 0, {150, 60, 300, 200});
  std::vector<HWND> children{container, Child(cellsClass(), 0, {10, 10, 120, 100})};
  const LPCWSTR classes[] = {L"Button", L"Static", L"Edit", L"ListBox", cellsClass()};
  const DWORD styles[] = {BS_AUTOCHECKBOX, SS_LEFT, WS_BORDER, WS_BORDER | LBS_NOTIFY, 0};
  int partial = 0;
  std::ostringstream log;
  for (int step = 0; step < 400; ++step) {
    const HWND some = children[static_cast<std::size_t>(pick(static_cast<int>(children.size())))];
    switch (pick(12)) {
      case 0: {
        const int kind = pick(5);
        HWND parent = pick(3) == 0 ? container : top_;
        HWND made = Child(classes[kind], styles[kind], someRect(parent == top_ ? 300 : 140, parent == top_ ? 200 : 130),
                          parent);
        if (made) children.push_back(made);
        log << step << ": create " << kind << "\n";
        break;
      }
      case 1:
        if (some != container && children.size() > 3) {
          DestroyWindow(some);
          std::erase(children, some);
          log << step << ": destroy\n";
        }
        break;
      case 2: {
        const RECT r = someRect(300, 200);
        MoveWindow(some, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        log << step << ": move\n";
        break;
      }
      case 3:
        if (pick(2))
          SendMessageW(some, kSetCell, static_cast<WPARAM>(pick(16)), RGB(pick(256), pick(256), pick(256)));
        else
          SendMessageW(some, WM_TIMER, static_cast<WPARAM>(pick(16)), 0);
        log << step << ": cell\n";
        break;
      case 4:
        SetWindowTextW(pick(4) == 0 ? top_ : some, std::to_wstring(step).c_str());
        log << step << ": text\n";
        break;
      case 5:
        ShowWindow(some, IsWindowVisible(some) ? SW_HIDE : SW_SHOW);
        log << step << ": show/hide\n";
        break;
      case 6:
        SetWindowPos(some, pick(2) ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        log << step << ": restack\n";
        break;
      case 7:
        EnableWindow(some, !IsWindowEnabled(some));
        log << step << ": enable\n";
        break;
      case 8: {
        // Drawing outside WM_PAINT on a client DC.
        HDC dc = GetDC(some);
        const RECT r = someRect(100, 60);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(some, dc);
        log << step << ": client DC\n";
        break;
      }
      case 9:
        SendMessageW(some, BM_SETCHECK, pick(2) ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(some, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        log << step << ": control state\n";
        break;
      case 10: {
        const RECT r = someRect(120, 80);
        const int kind = pick(3);
        if (kind == 2) {
          // A frame's four edges, as a flash invalidates them.
          for (const RECT& edge :
               {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
            InvalidateRect(some, &edge, FALSE);
        } else {
          InvalidateRect(some, kind ? &r : nullptr, TRUE);
        }
        log << step << ": invalidate\n";
        break;
      }
      case 11:
        if (pick(4) == 0) {
          SetWindowPos(top_, nullptr, 0, 0, 300 + pick(80), 220 + pick(60), SWP_NOMOVE | SWP_NOZORDER);
          log << step << ": resize the window\n";
        } else {
          SetFocus(some);
          log << step << ": focus\n";
        }
        break;
    }
    if (pick(2)) Pump();
    const RECT redrawn = kept_.update(top_).bounds();
    const SIZE size = platform::surfaceSize(kept_.dc());
    partial +=
        !IsRectEmpty(&redrawn) && (redrawn.right - redrawn.left) * (redrawn.bottom - redrawn.top) < size.cx * size.cy;
    const std::vector<std::uint32_t> kept = platform::surfacePixels(kept_.dc()), fresh = freshPixels(top_);
    ASSERT_EQ(kept.size(), fresh.size()) << log.str();
    const auto differs = std::mismatch(kept.begin(), kept.end(), fresh.begin());
    ASSERT_TRUE(differs.first == kept.end()) << "at x " << (differs.first - kept.begin()) % size.cx << ", y "
                                             << (differs.first - kept.begin()) / size.cx << " after\n"
                                             << log.str();
    // What the windows were asked as they were drawn changed nothing.
    ASSERT_TRUE(isEmpty(kept_.update(top_))) << log.str();
  }
  // The changes were mostly drawn again in part, not as a whole.
  EXPECT_GT(partial, 100);
}

// A window made as small as can be, larger than any picture may be, and
// back: the kept picture is the fresh one each time, or there is none when
// no fresh one can be made either.
TEST_F(KeptPictureTest, AWindowSizedToNothingOrBeyondAnyPictureAndBackIsDrawnAsAFreshOne) {
  Child(cellsClass(), 0, {40, 40, 200, 200});
  Child(L"Button", BS_PUSHBUTTON, {210, 10, 300, 40});
  const SIZE sizes[] = {{0, 0}, {1, 1}, {200000, 200000}, {320, 240}, {60000, 3}, {0, 0}, {330, 250}};
  for (const SIZE size : sizes) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    SetWindowPos(top_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    kept_.update(top_);
    HDC fresh = ui::render(top_);
    ASSERT_EQ(kept_.dc() != nullptr, fresh != nullptr);
    if (!fresh) continue;
    EXPECT_EQ(platform::surfaceSize(kept_.dc()).cx, platform::surfaceSize(fresh).cx);
    EXPECT_EQ(platform::surfaceSize(kept_.dc()).cy, platform::surfaceSize(fresh).cy);
    EXPECT_EQ(platform::surfacePixels(kept_.dc()), platform::surfacePixels(fresh));
    DeleteDC(fresh);
  }
}

// A window that sets another's text as it paints (a label kept up to date
// by the paint of what it labels): the label, painted first, is drawn again
// with its new text by the next update, as on Windows, where setting the
// text invalidates it.
LRESULT CALLBACK labellingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) SetDlgItemTextW(GetParent(hwnd), 7, L"Painted");
  return cellsProc(hwnd, message, wParam, lParam);
}

TEST_F(KeptPictureTest, TextSetWhilePaintingIsDrawnAgain) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = labellingProc;
  wc.lpszClassName = L"KeptPictureLabelling";
  RegisterClassW(&wc);
  for (const bool labelBelow : {true, false}) {
    SCOPED_TRACE(labelBelow ? "label below" : "label above");
    HWND label = CreateWindowExW(0, L"Static", L"Text", WS_CHILD | WS_VISIBLE, 210, 60, 90, 20, top_,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    HWND painter = Child(L"KeptPictureLabelling", 0, {40, 40, 200, 200});
    ASSERT_TRUE(label && painter);
    SetWindowPos(label, labelBelow ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    kept_.update(top_);
    kept_.update(top_);
    EXPECT_TRUE(isEmpty(kept_.update(top_))) << "the label drawn again paints nothing that sets it again";
    EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
    DestroyWindow(label);
    DestroyWindow(painter);
  }
}

// What a paint is handed: the state of its DC as BeginPaint gives it.
struct HandedState {
  int bkMode;
  HGDIOBJ pen, brush, font;
  UINT textAlign;
  COLORREF text, back;
  bool operator==(const HandedState&) const = default;
};
std::vector<HandedState>& handedStates() {
  static std::vector<HandedState> states;
  return states;
}

// Writes a word at its top left in the DC's default background mode, and
// notes the state it was handed.
LRESULT CALLBACK wordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  HandedState state{};
  state.bkMode = SetBkMode(dc, OPAQUE);
  SetBkMode(dc, state.bkMode);
  state.textAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetTextAlign(dc, state.textAlign);
  state.pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, state.pen);
  state.brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, state.brush);
  state.font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(dc, state.font);
  state.text = GetTextColor(dc);
  state.back = GetBkColor(dc);
  handedStates().push_back(state);
  TextOutW(dc, 2, 2, L"Word", 4);
  EndPaint(hwnd, &paint);
  return 0;
}

// A paint is handed the same state whether the whole window is drawn (with
// its frame and caption) or a part of it, in a picture or outside one; so a
// word drawn in the default background mode looks the same after a partial
// repaint as in a fresh picture.
TEST_F(KeptPictureTest, EveryPaintIsHandedTheStateOfAFreshPaint) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = wordProc;
  wc.lpszClassName = L"KeptPictureWord";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND word = Child(L"KeptPictureWord", 0, {40, 40, 200, 120});
  ASSERT_TRUE(word);
  Pump();
  handedStates().clear();
  kept_.update(top_);  // the whole window
  const RECT part{0, 0, 60, 30};
  InvalidateRect(word, &part, FALSE);
  kept_.update(top_);  // that part alone
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
  InvalidateRect(word, &part, FALSE);
  UpdateWindow(word);  // outside a picture
  ASSERT_EQ(handedStates().size(), 4u);
  EXPECT_EQ(handedStates()[0].bkMode, OPAQUE);
  for (std::size_t i = 1; i < handedStates().size(); ++i) EXPECT_TRUE(handedStates()[i] == handedStates()[0]) << i;
  DestroyWindow(word);
}

// A picture taken on a thread other than the window's (UpdateWindow called
// on another thread's window hands the screen a fresh one) holds what the
// window's own paint draws, as one taken on its thread does.
TEST_F(KeptPictureTest, AFreshPictureTakenOnAnotherThreadHoldsWhatTheWindowsPaint) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  SendMessageW(cells, kSetCell, 3, RGB(0, 128, 0));
  Pump();
  const std::vector<std::uint32_t> own = freshPixels(top_);
  std::vector<std::uint32_t> other;
  std::atomic<bool> done = false;
  std::thread taker([&] {
    other = freshPixels(top_);
    done = true;
  });
  while (!done) Pump();  // serves what the taker sends the windows
  taker.join();
  EXPECT_EQ(other, own);
}

// Text set from another thread, while the window's thread serves it, is
// seen in the next picture.
TEST_F(KeptPictureTest, TextSetFromAnotherThreadIsDrawnAgain) {
  HWND label = Child(L"Static", SS_LEFT, {10, 10, 140, 30});
  kept_.update(top_);
  std::atomic<bool> done = false;
  std::thread setter([&] {
    SetWindowTextW(label, L"From afar");
    SetWindowTextW(top_, L"Titled afar");
    done = true;
  });
  while (!done) Pump();
  setter.join();
  kept_.update(top_);
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
}

// A window invalidated from another thread has the change noted before its
// paint can be taken from the queue: a picture taken as that paint comes
// draws the part again (noted after, it lay unseen until something else
// made the window's thread look again).
TEST_F(KeptPictureTest, APaintPostedFromAnotherThreadFindsItsChangeNoted) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  const RECT part{10, 10, 30, 30};
  constexpr int kRounds = 400;
  std::atomic<int> asked = 0;  // the rounds the invalidating thread is to have begun
  std::thread invalidating([&] {
    for (int round = 1; round <= kRounds; ++round) {
      asked.wait(round - 1);
      InvalidateRect(cells, &part, FALSE);
    }
  });
  int unnoted = 0;
  for (int round = 1; round <= kRounds; ++round) {
    Pump();
    platform::wm::takeLookChanges(top_);
    asked = round;
    asked.notify_one();
    MSG msg{};
    while (!PeekMessageW(&msg, cells, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    }
    unnoted += platform::wm::takeLookChanges(top_).empty();
    ValidateRect(cells, nullptr);
  }
  invalidating.join();
  EXPECT_EQ(unnoted, 0);
}

// Rectangles invalidated as callers may give them: reaching the far ends of
// the coordinates, beyond the window, empty, or many small ones. What is
// drawn again stays a few rectangles, and the kept picture is the fresh one.
TEST_F(KeptPictureTest, FarEmptyOrManySmallInvalidatedRectanglesLeaveTheFreshPicture) {
  HWND cells = Child(cellsClass(), 0, {40, 40, 200, 200});
  kept_.update(top_);
  Pump();
  kept_.update(top_);
  struct Case {
    const char* what;
    std::vector<RECT> invalidated;
    bool drawn;  // whether the changed cell is drawn again
  };
  const Case cases[] = {
      {"everything", {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}, true},
      {"to the far corner", {{0, 0, INT_MAX, INT_MAX}}, true},
      {"from the far corner", {{INT_MIN, INT_MIN, 160, 160}}, true},
      {"beyond the window", {{400, 400, 500, 500}, {-90, -90, -10, -10}}, false},
      {"empty", {{50, 50, 50, 90}, {90, 90, 10, 10}}, false},
      {"each pixel of the cell", {}, true},
  };
  int cell = 0;
  for (const Case& c : cases) {
    cellsOf()[cells][std::size_t(cell)] = RGB(40 * cell, 0, 255 - 30 * cell);  // changed unseen
    for (const RECT& r : c.invalidated) InvalidateRect(cells, &r, FALSE);
    const RECT changed = cellRect(cells, cell);
    if (c.invalidated.empty())
      for (LONG y = changed.top; y < changed.bottom; ++y)
        for (LONG x = changed.left; x < changed.right; ++x) {
          const RECT dot{x, y, x + 1, y + 1};
          InvalidateRect(cells, &dot, FALSE);
        }
    const platform::RectUnion redrawn = kept_.update(top_);
    EXPECT_LE(redrawn.rects().size(), platform::RectUnion::kMost) << c.what;
    if (c.drawn) {
      EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_)) << c.what;
      ++cell;
    } else {
      EXPECT_TRUE(isEmpty(redrawn)) << c.what;
    }
    Pump();
    EXPECT_TRUE(isEmpty(kept_.update(top_))) << c.what;
  }
  EXPECT_EQ(cell, 4);
}

// Cells whose colours other threads change, each invalidating the cell it
// changed (or a part, or many dots of it) from its own thread, while the
// window's thread keeps its picture; the paint draws text and shapes with
// the state it is handed and leaves that state changed. Once the threads are
// done the kept picture is the fresh one.
constexpr int kShared = 8;  // cells a side
std::array<std::atomic<COLORREF>, kShared * kShared>& sharedCells() {
  static std::array<std::atomic<COLORREF>, kShared * kShared> cells{};
  return cells;
}

LRESULT CALLBACK sharedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  for (int i = 0; i < kShared * kShared; ++i) {
    const int x = (i % kShared) * 20, y = (i / kShared) * 20;
    const RECT r{x, y, x + 20, y + 20};
    HBRUSH brush = CreateSolidBrush(sharedCells()[std::size_t(i)].load());
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    Ellipse(dc, x + 4, y + 10, x + 16, y + 19);
    TextOutW(dc, x + 1, y + 1, L"ab", 2);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 0, 0));
  SetViewportOrgEx(dc, 3, 3, nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EndPaint(hwnd, &paint);
  return 0;
}

TEST_F(KeptPictureTest, CellsChangedAndInvalidatedFromSeveralThreadsEndAsTheFreshPicture) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = sharedProc;
  wc.lpszClassName = L"KeptPictureShared";
  RegisterClassW(&wc);
  for (auto& cell : sharedCells()) cell = RGB(255, 255, 0);
  HWND shared = Child(L"KeptPictureShared", 0, {10, 10, 10 + 20 * kShared, 10 + 20 * kShared});
  ASSERT_TRUE(shared);
  kept_.update(top_);
  constexpr int kThreads = 3, kChanges = 300;
  std::atomic<int> running = kThreads;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t + 1));
      for (int n = 0; n < kChanges; ++n) {
        const int i = static_cast<int>(random() % (kShared * kShared));
        sharedCells()[std::size_t(i)] = RGB(random() % 256, random() % 256, random() % 256);
        const LONG x = (i % kShared) * 20, y = (i / kShared) * 20;
        switch (random() % 3) {
          case 0: {
            const RECT r{x, y, x + 20, y + 20};
            InvalidateRect(shared, &r, FALSE);
            break;
          }
          case 1:  // overlapping it and its neighbours, partly beyond the window
            for (const RECT& r : {RECT{x - 15, y - 15, x + 10, y + 10}, RECT{x + 5, y + 5, x + 35, y + 35}})
              InvalidateRect(shared, &r, FALSE);
            break;
          default:  // each pixel of it
            for (LONG dy = 0; dy < 20; ++dy)
              for (LONG dx = 0; dx < 20; ++dx) {
                const RECT dot{x + dx, y + dy, x + dx + 1, y + dy + 1};
                InvalidateRect(shared, &dot, FALSE);
              }
        }
      }
      --running;
    });
  while (running > 0) {
    Pump();
    EXPECT_LE(kept_.update(top_).rects().size(), platform::RectUnion::kMost);
  }
  for (std::thread& t : threads) t.join();
  Pump();
  kept_.update(top_);
  EXPECT_EQ(platform::surfacePixels(kept_.dc()), freshPixels(top_));
  DestroyWindow(shared);
}

}  // namespace
