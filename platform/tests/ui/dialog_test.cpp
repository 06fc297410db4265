// The dialog manager and message boxes, driven through the scripted user.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/clock.h>
#include <platform/draw.h>
#include <platform/window_manager.h>
#include <win/afxwin.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace uitest;
namespace ui = platform::ui;
namespace clk = platform::clock;

namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTestResources(); }
  void TearDown() override {
    for (HWND h : platform::topLevelWindows())
      if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
    clk::setStepping(false);
  }

  // The newest message box once a worker's shows (null after about 5 s), the
  // calling UI thread serving its windows meanwhile.
  static HWND shownMessageBox() {
    for (int i = 0; i < 5000; ++i) {
      platform::pumpUntilIdle();
      const auto boxes = ui::openMessageBoxes();
      if (!boxes.empty() && IsWindowVisible(boxes.front())) return boxes.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
  }
  // A plain top-level window whose timer ticks run `onTimer`.
  static HWND createOwner() {
    static std::once_flag once;
    std::call_once(once, [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER && onTimer) {
          onTimer(h, w);
          return 0;
        }
        return DefWindowProcW(h, m, w, l);
      };
      wc.lpszClassName = L"UiTestOwner";
      RegisterClassW(&wc);
    });
    return CreateWindowExW(0, L"UiTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
  }
  static inline std::function<void(HWND, WPARAM)> onTimer;
};

// The sample dialog, run modally by the framework as the programs run theirs.
// It posts itself `start` when it opens, and `onStart` answers it.
class CSampleDialog : public CDialog {
 public:
  explicit CSampleDialog(HWND parent = nullptr, UINT start = 0, WPARAM startParam = 0,
                         std::function<void(CSampleDialog&, WPARAM)> onStart = {})
      : CDialog(kSampleDialog, parent ? CWnd::FromHandle(parent) : nullptr),
        start_(start),
        startParam_(startParam),
        onStart_(std::move(onStart)) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (start_) PostMessage(start_, startParam_);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (start_ && message == start_) {
      onStart_(*this, wParam);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

 private:
  UINT start_;
  WPARAM startParam_;
  std::function<void(CSampleDialog&, WPARAM)> onStart_;
};

TEST_F(DialogTest, AMessageBoxShowsItsTextAndIsAnsweredByAHook) {
  std::optional<ui::MessageBoxInfo> seen;
  ui::Hook hook(ui::Match::messageBox(), [&](HWND box) {
    seen = ui::messageBoxInfo(box);
    ui::answer(box, IDNO);
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Delete the entry?", L"Address Book", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->text, L"Delete the entry?");
  EXPECT_EQ(seen->caption, L"Address Book");
  EXPECT_EQ(seen->icon(), MB_ICONQUESTION);
  EXPECT_EQ(seen->buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
  EXPECT_EQ(hook.runs(), 1);
  EXPECT_TRUE(ui::openMessageBoxes().empty());
}

TEST_F(DialogTest, AnOwnedMessageBoxDisablesItsOwnerAndAPlainOneDoesNot) {
  HWND owner = createOwner();
  std::vector<BOOL> ownerEnabled;
  ui::Hook hook(
      ui::Match::messageBox(),
      [&](HWND box) {
        ownerEnabled.push_back(IsWindowEnabled(owner));
        ui::answer(box, IDOK);
      },
      ui::Times::Always);
  EXPECT_EQ(MessageBoxW(owner, L"Owned", L"Caption", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, L"Plain", nullptr, MB_OK | MB_ICONHAND), IDOK);
  EXPECT_EQ(ownerEnabled, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, ClosingAMessageBoxAnswersAsWindowsDoes) {
  struct Case {
    UINT type;
    int expected;
  };
  for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNOCANCEL, IDCANCEL}}) {
    ui::Hook hook(ui::Match::titled(L"Close me"), [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); });
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Close me", c.type), c.expected) << c.type;
  }
  // A Yes/No box has no answer for the close box: it stays until answered.
  ui::Hook hook(
      ui::Match::titled(L"Yes or no"),
      [](HWND box) {
        ui::close(box);
        ui::altF4(box);
        EXPECT_TRUE(IsWindowVisible(box));
        ui::answer(box, IDYES);
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Yes or no", MB_YESNO), IDYES);
}

TEST_F(DialogTest, BeepsAreCounted) {
  const unsigned before = ui::beeps();
  EXPECT_TRUE(MessageBeep(MB_OK));
  MessageBeep(MB_ICONHAND);
  EXPECT_EQ(ui::beeps(), before + 2);
}

TEST_F(DialogTest, AMessageBoxFromAnotherThreadIsFoundAndAnswered) {
  std::atomic<int> result{0};
  std::thread worker(
      [&] { result = MessageBoxW(nullptr, L"From a worker", L"Worker", MB_OKCANCEL | MB_ICONEXCLAMATION); });
  HWND box = shownMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(ui::messageBoxInfo(box)->icon(), MB_ICONEXCLAMATION);
  ui::answer(box, IDCANCEL);
  worker.join();
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, AWorkersMessageBoxOwnedByAUiWindowDisablesItWhileItRuns) {
  HWND owner = createOwner();
  std::atomic<int> result{0};
  std::thread worker([&] { result = MessageBoxW(owner, L"Out of range", L"Velmora", MB_OK | MB_ICONEXCLAMATION); });
  HWND box = shownMessageBox();
  ASSERT_TRUE(box);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_EQ(GetParent(box), owner);
  ui::answer(box, IDOK);
  while (result == 0) {
    platform::pumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(result, IDOK);
  platform::pumpUntilIdle();
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, EnterAndEscapeGiveOkAndCancelWhileTypedCharactersReachTheEdit) {
  std::wstring typed;
  ui::Hook enter(ui::Match::dialog(kSampleDialog), [&](HWND dialog) {
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kEditId), L"Ab 1"));
    typed = platform::windowText(GetDlgItem(dialog, kEditId));
    ui::pressKey(VK_RETURN);
  });
  EXPECT_EQ(CSampleDialog().DoModal(), IDOK);
  EXPECT_EQ(typed, L"Ab 1");
  ui::Hook escape(ui::Match::dialog(kSampleDialog), [&](HWND) { ui::pressKey(VK_ESCAPE); });
  EXPECT_EQ(CSampleDialog().DoModal(), IDCANCEL);
}

// A letter a button's caption underlines clicks the button, with Alt or
// without: in a Yes/No box N answers No, and so does Alt+N. In a dialog a
// letter typed in its edit is the edit's, and with Alt it clicks the
// button; from a button the letter alone does.
TEST_F(DialogTest, AButtonsUnderlinedLetterClicksIt) {
  for (const unsigned modifiers : {ui::kNone, ui::kAlt}) {
    ui::Hook no(ui::Match::titled(L"Yes or no"), [&](HWND) { ui::pressKey('N', modifiers); });
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Yes or no", MB_YESNO), IDNO) << modifiers;
  }
  ui::Hook retry(ui::Match::titled(L"Retry"), [&](HWND) { ui::pressKey('R', ui::kAlt | ui::kShift); });
  EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Retry", MB_RETRYCANCEL), IDRETRY);

  std::wstring typed;
  std::vector<UINT> checked;
  ui::Hook dialog(ui::Match::dialog(kSampleDialog), [&](HWND sample) {
    SetFocus(GetDlgItem(sample, kEditId));
    for (const unsigned modifiers : {ui::kNone, ui::kAlt}) {
      ui::pressKey('R', modifiers);
      checked.push_back(IsDlgButtonChecked(sample, kCheckId));
    }
    typed = platform::windowText(GetDlgItem(sample, kEditId));
    SetFocus(GetDlgItem(sample, IDOK));
    ui::pressKey('R');
    checked.push_back(IsDlgButtonChecked(sample, kCheckId));
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(CSampleDialog().DoModal(), IDCANCEL);
  EXPECT_EQ(typed, L"r");
  EXPECT_EQ(checked, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
}

// A letter more than one button underlines clicks none of them: each press
// moves the focus on to the next of them. A disabled button's letter, and a
// letter after an ampersand a caption writes as "&&", click nothing.
TEST_F(DialogTest, ALetterSeveralButtonsUnderlineMovesTheFocusAmongThem) {
  constexpr int kRetryId = 1010, kDisabledId = 1011, kSaveId = 1012, kPepperId = 1013;
  const int boxes[] = {kCheckId, kRetryId, kDisabledId, kSaveId, kPepperId};
  struct Step {
    wchar_t key;
    int focused;  // the control's id
    int checked;  // the id of the only box checked then; 0 for none
  };
  const Step steps[] = {{'R', kCheckId, 0}, {'R', kRetryId, 0}, {'R', kCheckId, 0},
                        {'Z', kCheckId, 0}, {'S', kCheckId, 0}, {'P', kPepperId, kPepperId}};
  std::vector<std::pair<int, int>> seen, expected;
  ui::Hook dialog(ui::Match::dialog(kSampleDialog), [&](HWND sample) {
    const auto add = [&](const wchar_t* caption, int id, DWORD style) {
      CreateWindowExW(0, L"Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | style, 0, 0, 40, 14,
                      sample, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    add(L"&Retry", kRetryId, 0);
    add(L"&Zap", kDisabledId, WS_DISABLED);
    add(L"&&Save", kSaveId, 0);
    add(L"Salt && &Pepper", kPepperId, 0);
    SetFocus(GetDlgItem(sample, IDOK));
    for (const Step& step : steps) {
      ui::pressKey(step.key);
      int checked = 0;
      for (int id : boxes)
        if (IsDlgButtonChecked(sample, id)) checked = checked ? -1 : id;
      seen.emplace_back(GetDlgCtrlID(GetFocus()), checked);
      expected.emplace_back(step.focused, step.checked);
    }
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(CSampleDialog().DoModal(), IDCANCEL);
  EXPECT_EQ(seen, expected);
}

// A modal box that ends hands the activation back to its owner, a dialog,
// whose focus goes back to the control that had it; so it does when the
// dialog is activated again after another window had the focus (a click on
// its disabled owner brings a dialog forward so), where the dialog itself
// took the focus and the keys reached no control. The control gone, the
// focus goes to the first tab stop.
TEST_F(DialogTest, ADialogActivatedAgainGivesTheFocusBackToTheControlThatHadIt) {
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kSampleDialog), nullptr, nullptr, 0);
  ASSERT_TRUE(dialog);
  HWND check = GetDlgItem(dialog, kCheckId);
  SetForegroundWindow(dialog);
  SetFocus(check);
  ui::Hook answer(ui::Match::messageBox(), [](HWND box) { ui::answer(box, IDOK); });
  EXPECT_EQ(MessageBoxW(dialog, L"Saved.", L"Sample", MB_OK), IDOK);
  EXPECT_EQ(GetForegroundWindow(), dialog);
  EXPECT_EQ(GetFocus(), check);

  HWND other = createOwner();
  SetForegroundWindow(other);
  ASSERT_EQ(GetFocus(), other);
  SetForegroundWindow(dialog);
  EXPECT_EQ(GetFocus(), check);

  SetForegroundWindow(other);
  ShowWindow(check, SW_HIDE);
  SetForegroundWindow(dialog);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEditId));
}

// The Tab key runs round a dialog's tab stops, a disabled one left out, in
// and out of a page (a child dialog) it holds; a page hidden or disabled is
// passed by, its controls being no place for the focus (Tab stopped before
// the disabled page's edit for good).
TEST_F(DialogTest, TabRunsRoundTheTabStopsPastAHiddenOrDisabledPage) {
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kSampleDialog), nullptr, nullptr, 0);
  ASSERT_TRUE(dialog);
  HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kPageOne), dialog, nullptr, 0);
  ASSERT_TRUE(page);
  ShowWindow(page, SW_SHOW);
  const HWND edit = GetDlgItem(dialog, kEditId), cancel = GetDlgItem(dialog, IDCANCEL);
  EnableWindow(GetDlgItem(dialog, kCheckId), FALSE);
  SetForegroundWindow(dialog);
  SetFocus(cancel);
  for (HWND next : {GetDlgItem(page, kEditId), edit, GetDlgItem(dialog, kButtonId)}) {
    ui::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), next);
  }
  const std::pair<const char*, std::function<void(bool)>> ways[] = {
      {"disabled", [&](bool out) { EnableWindow(page, !out); }},
      {"hidden", [&](bool out) { ShowWindow(page, out ? SW_HIDE : SW_SHOW); }},
  };
  for (const auto& [way, passedBy] : ways) {
    SCOPED_TRACE(way);
    passedBy(true);
    SetFocus(cancel);
    ui::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), edit);
    ui::pressKey(VK_TAB, ui::kShift);
    EXPECT_EQ(GetFocus(), cancel);
    passedBy(false);
  }
}

TEST_F(DialogTest, TheScriptedUserCannotClickADisabledOrHiddenControl) {
  std::vector<bool> clicks;
  ui::Hook hook(ui::Match::dialog(kSampleDialog), [&](HWND dialog) {
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    clicks.push_back(ui::click(dialog, IDOK));
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    clicks.push_back(ui::click(dialog, L"Cancel"));
    clicks.push_back(ui::click(dialog, L"Remember"));  // by caption, without its '&'
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheckId), BST_CHECKED);
    EndDialog(dialog, 7);
  });
  EXPECT_EQ(CSampleDialog().DoModal(), 7);
  EXPECT_EQ(clicks, (std::vector<bool>{false, false, true}));
}

TEST_F(DialogTest, EndDialogFromAPostedMessageEndsTheModalLoop) {
  constexpr UINT kFinish = WM_APP + 1;
  CSampleDialog dialog(nullptr, kFinish, 42,
                       [](CSampleDialog& self, WPARAM result) { self.EndDialog(static_cast<int>(result)); });
  EXPECT_EQ(dialog.DoModal(), 42);
  EXPECT_TRUE(ui::openDialogs().empty());
}

TEST_F(DialogTest, AModalDialogInsideATimerHandlerKeepsTheOwnersTimersFiring) {
  clk::setStepping(true);
  HWND owner = createOwner();
  int ticks = 0, ticksWhileOpen = 0;
  std::vector<BOOL> ownerEnabledAtTick;
  INT_PTR result = 0;
  onTimer = [&](HWND h, WPARAM id) {
    if (id != 102) return;
    ++ticks;
    if (ticks == 1) {
      result = CSampleDialog(h).DoModal();
    } else if (!ui::openDialogs().empty()) {
      ++ticksWhileOpen;
      ownerEnabledAtTick.push_back(IsWindowEnabled(h));
    }
  };
  // Each time the dialog's loop runs dry, time moves on by one period; after
  // four nested ticks the user presses OK.
  auto listener = platform::addWindowListener([&](platform::WindowEvent event, HWND hwnd) {
    if (event != platform::WindowEvent::LoopIdle || ui::dialogTemplateId(hwnd) != kSampleDialog) return;
    if (ticksWhileOpen < 4)
      clk::advance(100);
    else
      ui::click(hwnd, IDOK);
  });
  SetTimer(owner, 102, 100, nullptr);
  clk::advance(100);
  platform::pumpUntilIdle();
  platform::removeWindowListener(listener);
  onTimer = nullptr;
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ticksWhileOpen, 4);
  EXPECT_EQ(ownerEnabledAtTick, std::vector<BOOL>(4, FALSE));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, AMessageBoxInsideANestedLoopIsAnsweredByItsHook) {
  constexpr UINT kAsk = WM_APP + 2;
  int answerSeen = 0;
  CSampleDialog dialog(nullptr, kAsk, 0, [&](CSampleDialog& self, WPARAM) {
    answerSeen = MessageBoxW(self.m_hWnd, L"Overwrite?", L"Question", MB_YESNO | MB_DEFBUTTON2);
    self.EndDialog(IDOK);
  });
  HWND insideOf = nullptr;
  ui::Hook hook(
      ui::Match::titled(L"Question"),
      [&](HWND) {
        auto stack = platform::modalStack();
        insideOf = stack.size() >= 2 ? stack[stack.size() - 2] : nullptr;
        ui::pressKey(VK_RETURN);  // the default button is the second: No
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(answerSeen, IDNO);
  EXPECT_EQ(ui::dialogTemplateId(insideOf), 0);  // destroyed by now; it was the sample dialog
  EXPECT_NE(insideOf, nullptr);
}

// Dialogs and centred windows go centred on their owner, but always where the
// user can reach them: inside the screen as the user sees them (the frame and
// caption bar included: their picture, their X window on a display), and a
// window larger than the screen with its top-left corner (caption bar,
// system menu) on it.
TEST_F(DialogTest, ADialogCentredOnItsOwnerStaysOnTheScreen) {
  enum Place { kStart, kCentred, kEnd };  // on one axis
  struct Case {
    const char* what;
    SIZE screen;
    RECT owner;
    Place x, y;
  };
  const Case cases[] = {
      {"owner at 0,0, smaller than the dialog", {1024, 768}, {0, 0, 200, 100}, kStart, kStart},
      {"owner covering the screen", {1024, 768}, {0, 0, 1024, 768}, kCentred, kCentred},
      {"owner in the middle", {1024, 768}, {300, 250, 700, 550}, kCentred, kCentred},
      {"owner at the bottom right corner", {1024, 768}, {900, 700, 1024, 768}, kEnd, kEnd},
      {"owner half off the right edge", {1024, 768}, {800, 300, 1200, 500}, kEnd, kCentred},
      {"owner half off the top edge", {1024, 768}, {300, -200, 700, 100}, kCentred, kStart},
      {"owner off the screen at the bottom left", {1024, 768}, {-900, 900, -500, 1100}, kStart, kEnd},
      {"dialog larger than the screen", {160, 100}, {100, 80, 160, 100}, kStart, kStart},
  };
  const SIZE was{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Restore {
    SIZE screen;
    ~Restore() { platform::setScreenSize(screen.cx, screen.cy); }
  } restore{was};
  // A window's size as the user sees it: its picture's.
  auto framed = [](HWND window) {
    HDC picture = ui::render(window);
    const SIZE size = platform::surfaceSize(picture);
    DeleteDC(picture);
    return size;
  };
  auto expected = [](Place place, LONG screen, LONG ownerStart, LONG ownerEnd, LONG size) -> LONG {
    if (place == kStart) return 0;
    if (place == kEnd) return screen - size;
    return ownerStart + (ownerEnd - ownerStart - size) / 2;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::setScreenSize(c.screen.cx, c.screen.cy);
    HWND owner = createOwner();
    ASSERT_TRUE(MoveWindow(owner, c.owner.left, c.owner.top, c.owner.right - c.owner.left, c.owner.bottom - c.owner.top,
                           FALSE));
    // A dialog the dialog manager makes (as message boxes and property
    // sheets are), and a framework dialog moved away and centred again.
    HWND made = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kSampleDialog), owner, nullptr, 0);
    ASSERT_NE(made, nullptr);
    CDialog centred;
    ASSERT_TRUE(centred.Create(kSampleDialog, CWnd::FromHandle(owner)));
    centred.SetWindowPos(nullptr, 5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    centred.CenterWindow(CWnd::FromHandle(owner));
    for (HWND dialog : {made, centred.m_hWnd}) {
      RECT r{};
      GetWindowRect(dialog, &r);
      const SIZE seen = framed(dialog), ownerSeen = framed(owner);
      EXPECT_EQ(r.left, expected(c.x, c.screen.cx, c.owner.left, c.owner.left + ownerSeen.cx, seen.cx));
      EXPECT_EQ(r.top, expected(c.y, c.screen.cy, c.owner.top, c.owner.top + ownerSeen.cy, seen.cy));
    }
    centred.DestroyWindow();
    DestroyWindow(made);
    DestroyWindow(owner);
  }
}

// Without an owner, a message box and a window centred by CenterWindow lie
// in the middle of the screen, as on Windows; a window whose owner is hidden
// is centred on the screen too.
TEST_F(DialogTest, WithoutAnOwnerAMessageBoxAndCenterWindowCentreOnTheScreen) {
  const SIZE was{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  struct Restore {
    SIZE screen;
    ~Restore() { platform::setScreenSize(screen.cx, screen.cy); }
  } restore{was};
  platform::setScreenSize(1280, 1024);
  auto centredOnTheScreen = [](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HDC picture = ui::render(window);
    const SIZE seen = platform::surfaceSize(picture);
    DeleteDC(picture);
    EXPECT_LE(std::abs(r.left + seen.cx / 2 - 640), 1) << r.left;
    EXPECT_LE(std::abs(r.top + seen.cy / 2 - 512), 1) << r.top;
  };
  ui::Hook box(ui::Match::messageBox(), [&](HWND hwnd) {
    centredOnTheScreen(hwnd);
    ui::answer(hwnd, IDOK);
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Alone", L"No owner", MB_OK), IDOK);
  EXPECT_EQ(box.runs(), 1);

  HWND hiddenOwner = createOwner();
  ShowWindow(hiddenOwner, SW_HIDE);
  for (HWND owner : {HWND{nullptr}, hiddenOwner}) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(kSampleDialog, CWnd::FromHandle(owner)));
    dialog.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.CenterWindow();
    centredOnTheScreen(dialog.m_hWnd);
    dialog.DestroyWindow();
  }
  DestroyWindow(hiddenOwner);
}

}  // namespace

TEST(ScriptedDrag, PressMovesWithTheButtonHeldAndRelease) {
  static std::vector<std::tuple<UINT, WPARAM, int, int>> seen;
  seen.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN || m == WM_MOUSEMOVE || m == WM_LBUTTONUP)
      seen.emplace_back(m, w, static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)));
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = L"UiTestDragTarget";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"UiTestDragTarget", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(ui::drag(window, {10, 20}, {50, 100}, 2));
  const std::vector<std::tuple<UINT, WPARAM, int, int>> expected{{WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
                                                                 {WM_MOUSEMOVE, MK_LBUTTON, 30, 60},
                                                                 {WM_MOUSEMOVE, MK_LBUTTON, 50, 100},
                                                                 {WM_LBUTTONUP, 0, 50, 100}};
  EXPECT_EQ(seen, expected);
  EnableWindow(window, FALSE);
  EXPECT_FALSE(ui::drag(window, {1, 1}, {2, 2}));
  DestroyWindow(window);
}
