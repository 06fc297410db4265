// The framework classes: message maps, CDialog, data exchange with its
// refusals, subclassed controls filtering WM_CHAR, reflection.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/resources.h>
#include <platform/window_manager.h>
#include <win/afxdlgs.h>

#include <stdexcept>
#include <thread>

using namespace uitest;
namespace ui = platform::ui;

namespace {

// The process's one application object; later tests check that AfxGetApp returns it.
CWinApp testApp(L"UI Tests");

// Records the message boxes shown and answers each with OK.
struct MessageBoxes {
  std::vector<std::wstring> texts;
  std::vector<UINT> icons;
  // Matches every message box while the object lives. It records the text and icon, then answers
  // OK so the box's modal loop returns.
  ui::Hook hook{ui::Match::messageBox(),
                [this](HWND box) {
                  auto info = ui::messageBoxInfo(box);
                  texts.push_back(info->text);
                  icons.push_back(info->icon());
                  ui::answer(box, IDOK);
                },
                ui::Times::Always};
};

class AfxTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTestResources(); }
  void TearDown() override {
    // A test may point m_pMainWnd at a stack CWnd, so it is cleared here. Top-level windows this
    // thread still owns are destroyed, so a failed test does not leave a dialog behind.
    testApp.m_pMainWnd = nullptr;
    for (HWND h : platform::topLevelWindows())
      if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
  }
};

// An edit that lets only digits (and Backspace) through, as the programs'
// filtered edits do.
class CDigitsEdit : public CWnd {
 public:
  int refused = 0;

 protected:
  afx_msg void OnChar(UINT c, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDigitsEdit, CWnd)
ON_WM_CHAR()
END_MESSAGE_MAP()

void CDigitsEdit::OnChar(UINT c, UINT repeat, UINT flags) {
  // Digits and Backspace go on to the default handling, which lets the edit insert them; any other
  // character is counted and dropped.
  if ((c >= L'0' && c <= L'9') || c == L'\b') {
    CWnd::OnChar(c, repeat, flags);
  } else {
    ++refused;
  }
}

// The sample dialog with a number, a check box and a log of what ran.
class CNumberDialog : public CDialog {
 public:
  CNumberDialog(CWnd* parent = nullptr) : CDialog(kSampleDialog, parent) {}
  int m_nValue = 5;
  int m_nCheck = 1;
  CString m_strName;
  int maxValue = 999;
  CDigitsEdit m_edit;
  std::vector<std::wstring> log;
  int keyDowns = 0;

 protected:
  // The order matters. The edit is subclassed first, and DDV_MinMaxInt follows the DDX_Text it
  // checks, because a refusal points the focus back at the last exchanged control.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kEditId, m_edit);
    DDX_Text(dx, kEditId, m_nValue);
    DDV_MinMaxInt(dx, m_nValue, 1, maxValue);
    DDX_Check(dx, kCheckId, m_nCheck);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    log.push_back(L"init");
    return TRUE;
  }
  // CDialog::OnOK saves the data and ends the dialog only when the exchange succeeds. Each attempt
  // therefore logs "ok", even one that is refused.
  void OnOK() override {
    log.push_back(L"ok");
    CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Counts key-downs before the base class handles dialog keys such as Enter.
    if (msg->message == WM_KEYDOWN) ++keyDowns;
    return CDialog::PreTranslateMessage(msg);
  }
  BOOL DestroyWindow() override {
    log.push_back(L"destroy");
    return CDialog::DestroyWindow();
  }
  afx_msg void OnTest() { log.push_back(L"test clicked"); }
  afx_msg void OnCheck() { log.push_back(L"check clicked"); }
  afx_msg LRESULT OnFinish(WPARAM wParam, LPARAM) {
    // The message's wParam becomes DoModal's result.
    EndDialog(static_cast<int>(wParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_FINISH = WM_APP + 5;

BEGIN_MESSAGE_MAP(CNumberDialog, CDialog)
ON_BN_CLICKED(kButtonId, OnTest)
ON_BN_CLICKED(kCheckId, OnCheck)
ON_MESSAGE(WM_FINISH, OnFinish)
END_MESSAGE_MAP()

TEST_F(AfxTest, TheDataExchangeRefusesANonNumberWithTheFrameworksMessageAndKeepsTheDialog) {
  // Created before the dialog so that it answers the refusal boxes while DoModal runs.
  MessageBoxes boxes;
  CNumberDialog dialog;
  std::vector<HWND> focusAfterRefusal;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    HWND edit = GetDlgItem(hwnd, kEditId);
    EXPECT_EQ(platform::windowText(edit), L"5");  // loaded by OnInitDialog
    SetWindowTextW(edit, L"");
    // The 'x' reaches OnChar and is refused, which is the single refusal checked below.
    ui::type(edit, L"4x2");  // the filter drops the letter
    EXPECT_EQ(platform::windowText(edit), L"42");
    SetWindowTextW(edit, L"-");  // as a program (or a paste) could leave it
    // "-" does not parse as an integer, so the first message appears and the dialog stays open.
    ui::click(hwnd, IDOK);
    // Records whether the refusal moved the focus back to the edit.
    focusAfterRefusal.push_back(GetFocus() == edit ? edit : nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    SetWindowTextW(edit, L"1000");
    // Enter acts as OK; 1000 is above maxValue 999, so the range message appears.
    ui::pressKey(VK_RETURN);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Spaces around the number are accepted, and 42 is stored.
    SetWindowTextW(edit, L" 42 ");
    ui::click(hwnd, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_nValue, 42);
  EXPECT_EQ(boxes.texts,
            (std::vector<std::wstring>{L"Please enter an integer.", L"Please enter an integer between 1 and 999."}));
  EXPECT_EQ(boxes.icons, (std::vector<UINT>{MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}));
  EXPECT_EQ(focusAfterRefusal.size(), 1u);
  EXPECT_NE(focusAfterRefusal[0], nullptr);
  EXPECT_EQ(dialog.m_edit.refused, 1);
  // Each of the three OK attempts logged "ok"; only the last one ended the dialog.
  EXPECT_EQ(dialog.log, (std::vector<std::wstring>{L"init", L"ok", L"ok", L"ok", L"destroy"}));
  EXPECT_GE(dialog.keyDowns, 4);  // every typed key passed the dialog's PreTranslateMessage
  // After DoModal both objects have let go of their window handles.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_edit.m_hWnd, nullptr);
}

TEST_F(AfxTest, TheFrameworksTextsForEachKindOfValue) {
  struct Case {
    const wchar_t* text;
    const wchar_t* message;  // null: accepted
  };
  // Unsigned values refuse a sign, empty text and anything above 32 bits. Doubles refuse a decimal
  // comma. Text refuses more than 8 characters.
  const Case unsignedCases[] = {{L"17", nullptr},
                                {L"-1", L"Please enter a positive integer."},
                                {L"", L"Please enter a positive integer."},
                                {L"4294967296", L"Please enter a positive integer."}};
  const Case doubleCases[] = {
      {L"2.5", nullptr}, {L"2,5", L"Please enter a number."}, {L"x", L"Please enter a number."}};
  const Case textCases[] = {{L"12345678", nullptr}, {L"123456789", L"Please enter no more than 8 characters."}};

  struct Exchange : CDialog {
    explicit Exchange(int which) : CDialog(kNumberDialog), which(which) {}
    int which;
    UINT number = 0;
    double real = 0;
    CString text;
    // which selects the exchange a case tests: 0 unsigned, 1 double, 2 text with a length check.
    void DoDataExchange(CDataExchange* dx) override {
      if (which == 0) DDX_Text(dx, kEditId, number);
      if (which == 1) DDX_Text(dx, kEditId, real);
      if (which == 2) {
        DDX_Text(dx, kEditId, text);
        DDV_MaxChars(dx, text, 8);
      }
    }
  };
  // A fresh dialog and box recorder for each case, so each list holds only that case's messages.
  // It returns the stored double for the last check.
  auto run = [](int which, const Case& c) {
    MessageBoxes boxes;
    Exchange dialog(which);
    BOOL accepted = FALSE;
    ui::Hook user(ui::Match::dialog(kNumberDialog), [&](HWND hwnd) {
      SetDlgItemTextW(hwnd, kEditId, c.text);
      // UpdateData returns FALSE after showing the refusal. The dialog is then cancelled whatever
      // the outcome, so only the exchange is tested.
      accepted = dialog.UpdateData(TRUE);
      dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(accepted, c.message == nullptr) << c.text;
    EXPECT_EQ(boxes.texts, c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{}) << c.text;
    return dialog.real;
  };
  for (const Case& c : unsignedCases) run(0, c);
  for (const Case& c : doubleCases) run(1, c);
  for (const Case& c : textCases) run(2, c);
  EXPECT_EQ(run(1, doubleCases[0]), 2.5);
}

TEST_F(AfxTest, LoadingAMaxCharsCheckLimitsTheEdit) {
  struct Limited : CDialog {
    Limited() : CDialog(kNumberDialog) {}
    CString code = L"ab";
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, kEditId, code);
      DDV_MaxChars(dx, code, 8);
    }
  } dialog;
  ui::Hook user(ui::Match::dialog(kNumberDialog), [&](HWND hwnd) {
    // When loading, DDV_MaxChars also limits the edit: "ab" plus the first 6 typed characters
    // reach 8, and the rest are dropped.
    ui::type(GetDlgItem(hwnd, kEditId), L"cdefghijk");
    ui::click(hwnd, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.code, L"abcdefgh");  // typing stopped at the limit
}

TEST_F(AfxTest, ClicksReachTheMessageMapAndPostedMessagesEndTheDialog) {
  CNumberDialog dialog;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    // The button is found by its caption.
    ui::click(hwnd, L"Test");
    ui::click(hwnd, kCheckId);
    // The posted message is handled by the modal loop, whose OnFinish ends the dialog with 77.
    PostMessageW(hwnd, WM_FINISH, 77, 0);
  });
  EXPECT_EQ(dialog.DoModal(), 77);
  // No "ok" entry, because EndDialog ends the dialog without the OK path.
  EXPECT_EQ(dialog.log, (std::vector<std::wstring>{L"init", L"test clicked", L"check clicked", L"destroy"}));
}

// A dialog whose handler waits for another thread's work: the loop it runs
// inside its DoModal handles the thread's messages until the work has told
// it that it is done, and leaves the dialog's own loop running.
class CWaitingDialog : public CDialog {
 public:
  CWaitingDialog() : CDialog(kSampleDialog) {}
  int ticksHandled = 0;
  std::vector<HWND> stackWhileWaiting, stackAfterWaiting;
  int waitResult = -1;
  bool endWhileWaiting = false;

 protected:
  // The loop RunModalLoop runs inside OnWait continues while working_ is true. OnWorkDone clears
  // it, which ends that loop with 0.
  BOOL ContinueModal() override { return working_; }
  afx_msg LRESULT OnWait(WPARAM, LPARAM) {
    working_ = true;
    // The thread posts instead of sending, so both messages queue for the dialog's thread and are
    // handled by the nested loop. join waits for the thread after that loop has ended.
    std::thread work([dialog = m_hWnd] {
      PostMessageW(dialog, kTick, 0, 0);
      PostMessageW(dialog, kWorkDone, 0, 0);
    });
    waitResult = RunModalLoop();
    work.join();
    stackAfterWaiting = platform::modalStack();
    return 0;
  }
  afx_msg LRESULT OnTick(WPARAM, LPARAM) {
    ++ticksHandled;
    // Inside the nested loop the modal stack holds the dialog twice, once for each loop.
    stackWhileWaiting = platform::modalStack();
    // Ending the dialog here also ends the nested loop, which returns the dialog's result, 33.
    if (endWhileWaiting) EndDialog(33);
    return 0;
  }
  afx_msg LRESULT OnWorkDone(WPARAM, LPARAM) {
    working_ = false;
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kWait = WM_APP + 40, kTick = WM_APP + 41, kWorkDone = WM_APP + 42;

 private:
  bool working_ = false;
};

BEGIN_MESSAGE_MAP(CWaitingDialog, CDialog)
ON_MESSAGE(kWait, OnWait)
ON_MESSAGE(kTick, OnTick)
ON_MESSAGE(kWorkDone, OnWorkDone)
END_MESSAGE_MAP()

TEST_F(AfxTest, ADialogWaitsForWorkInALoopOfItsOwnAndGoesOn) {
  CWaitingDialog dialog;
  ui::Hook user(
      ui::Match::dialog(kSampleDialog),
      [&](HWND hwnd) {
        // SendMessage runs OnWait in place and returns only after the nested loop ends. The hook
        // fires when the dialog's loop is idle, so the dialog is fully shown by then.
        SendMessageW(hwnd, CWaitingDialog::kWait, 0, 0);
        EXPECT_TRUE(IsWindow(hwnd)) << "the dialog goes on";
        ui::click(hwnd, IDCANCEL);
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.ticksHandled, 1);
  EXPECT_EQ(dialog.waitResult, 0);
  ASSERT_EQ(dialog.stackWhileWaiting.size(), 2u);
  // Both entries are the same dialog: one for DoModal's loop, one for the nested loop.
  EXPECT_EQ(dialog.stackWhileWaiting[0], dialog.stackWhileWaiting[1]);
  EXPECT_EQ(dialog.stackAfterWaiting, std::vector<HWND>{dialog.stackWhileWaiting[0]}) << "the dialog's own loop's";

  // Ending the dialog while it waits ends both loops.
  CWaitingDialog ended;
  ended.endWhileWaiting = true;
  // Posted instead of sent, so OnWait runs from the dialog's own loop.
  ui::Hook post(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) { PostMessageW(hwnd, CWaitingDialog::kWait, 0, 0); });
  EXPECT_EQ(ended.DoModal(), 33);
  EXPECT_EQ(ended.waitResult, 33);
}

TEST_F(AfxTest, AParentlessDialogDisablesTheMainWindowWhileAPlainMessageBoxDoesNot) {
  HWND main =
      CreateWindowExW(0, L"Static", L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(main);
  CWnd mainWnd;
  mainWnd.Attach(main);
  // The attached window becomes the main window that a parentless dialog looks for.
  testApp.m_pMainWnd = &mainWnd;
  std::vector<BOOL> mainEnabled;
  ui::Hook onBox(
      ui::Match::messageBox(),
      [&](HWND box) {
        // Records, for each box, whether the main window was enabled while it showed.
        mainEnabled.push_back(IsWindowEnabled(main));
        ui::answer(box, IDOK);
      },
      ui::Times::Always);
  CNumberDialog dialog;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    mainEnabled.push_back(IsWindowEnabled(main));
    EXPECT_EQ(GetParent(hwnd), main);  // owned by the main window
    ui::click(hwnd, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  MessageBoxW(nullptr, L"plain", L"Box", MB_OK);
  AfxMessageBox(L"framework's");
  // The dialog and AfxMessageBox disable the main window; the plain MessageBoxW with no owner does
  // not.
  EXPECT_EQ(mainEnabled, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
  EXPECT_TRUE(IsWindowEnabled(main));
  // Detaching lets mainWnd go out of scope without touching the window, which TearDown later
  // destroys.
  mainWnd.Detach();
}

// A parentless dialog opened from a dialog over the main window is owned by
// that dialog, the active window, and holds it still.
TEST_F(AfxTest, AParentlessDialogOpenedFromADialogIsOwnedByItAndDisablesIt) {
  CNumberDialog outer;
  CNumberDialog inner;
  HWND outerWindow = nullptr;
  bool outerEnabled = true;
  HWND innerOwner = nullptr;
  ui::Hook user(
      ui::Match::dialog(kSampleDialog),
      [&](HWND hwnd) {
        // The first call is for the outer dialog, which opens the inner one from inside the hook.
        // The second call, for the inner dialog, takes the branch below.
        if (outerWindow == nullptr) {
          outerWindow = hwnd;
          EXPECT_EQ(inner.DoModal(), IDCANCEL);
          EXPECT_TRUE(IsWindowEnabled(hwnd));  // enabled again once the inner one ends
          ui::click(hwnd, IDCANCEL);
          return;
        }
        // Read while the inner dialog shows, so it captures the outer one's disabled state.
        outerEnabled = IsWindowEnabled(outerWindow) != FALSE;
        innerOwner = GetParent(hwnd);
        ui::click(hwnd, IDCANCEL);
      },
      ui::Times::Always);
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(innerOwner, outerWindow);
  EXPECT_FALSE(outerEnabled);
}

// A button that sees its own clicks first (reflection).
class CReflectButton : public CWnd {
 public:
  bool passOn = false;
  int clicks = 0;

 protected:
  afx_msg BOOL OnClicked() {
    ++clicks;
    // TRUE consumes the click; FALSE lets the parent's message map see it too.
    return passOn ? FALSE : TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CWnd)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

TEST_F(AfxTest, AReflectedNotificationReachesTheControlFirst) {
  CNumberDialog dialog;
  CReflectButton button;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    // Subclassing needs the dialog's window, so it happens once the dialog shows.
    button.SubclassDlgItem(kButtonId, &dialog);
    ui::click(hwnd, kButtonId);  // eaten by the button
    button.passOn = true;
    ui::click(hwnd, kButtonId);  // seen by both
    dialog.EndDialog(IDOK);
  });
  dialog.DoModal();
  EXPECT_EQ(button.clicks, 2);
  // Only the second click reached the dialog's OnTest; EndDialog skips the "ok" entry.
  EXPECT_EQ(dialog.log, (std::vector<std::wstring>{L"init", L"test clicked", L"destroy"}));
}

TEST_F(AfxTest, AModelessChildDialogHandsItsDialogKeysToTheDialogItSitsIn) {
  CNumberDialog outer;
  CDialog page;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    // A modeless child dialog made from the page resource, with the outer dialog as its parent.
    ASSERT_TRUE(page.Create(kPageOne, &outer));
    EXPECT_EQ(GetParent(page.m_hWnd), hwnd);
    page.ShowWindow(SW_SHOW);
    ui::type(page.GetDlgItem(kEditId)->m_hWnd, L"7\r");  // Enter in the page: the outer dialog's OK
  });
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(outer.log, (std::vector<std::wstring>{L"init", L"ok", L"destroy"}));
  EXPECT_EQ(page.m_hWnd, nullptr);  // destroyed with its parent
}

}  // namespace

namespace {

// An edit that paints its own background (reflected colour message).
class CYellowEdit : public CEdit {
 public:
  CBrush brush{RGB(255, 255, 0)};

 protected:
  // Answers the colour message reflected back to the edit: yellow behind the text, and the brush
  // for the rest of the edit.
  afx_msg HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetBkColor(RGB(255, 255, 0));
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CYellowEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A dialog whose own background is blue (the parent's colour handler).
class CBlueDialog : public CDialog {
 public:
  CBlueDialog() : CDialog(kSampleDialog) {}
  CBrush brush{RGB(0, 0, 255)};
  CYellowEdit edit;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    edit.SubclassDlgItem(kEditId, this);
    return TRUE;
  }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    // The dialog's own background is blue; other kinds go to the base class, which offers the
    // message to the control first.
    if (kind == CTLCOLOR_DLG) return brush;
    return CDialog::OnCtlColor(dc, window, kind);  // the control's own colour first
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBlueDialog, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(AfxTest, ColourMessagesReachTheParentsHandlerAndTheControlsReflectedOne) {
  CBlueDialog dialog;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    HDC picture = ui::render(hwnd);
    RECT r{};
    GetWindowRect(GetDlgItem(hwnd, kEditId), &r);
    POINT at{r.left, r.top};
    ScreenToClient(hwnd, &at);
    // A point near the edit's right end, inside its background, must be yellow.
    EXPECT_EQ(GetPixel(picture, at.x + 3 + (r.right - r.left) - 5, at.y + 23 + 5), RGB(255, 255, 0));
    RECT client{};
    GetClientRect(hwnd, &client);
    // A point near the bottom-left of the client area must show the dialog's blue.
    EXPECT_EQ(GetPixel(picture, 3 + 2, 23 + client.bottom - 3), RGB(0, 0, 255));
    DeleteDC(picture);
    ui::click(hwnd, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A dialog with an About item in its system menu, as the main window has.
class CAboutMenuDialog : public CDialog {
 public:
  CAboutMenuDialog() : CDialog(kSampleDialog) {}
  int abouts = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CMenu* menu = GetSystemMenu(FALSE);
    menu->AppendMenu(MF_SEPARATOR);
    // Adds the item under command 0x10.
    menu->AppendMenu(MF_STRING, 0x10, L"About");
    return TRUE;
  }
  afx_msg void OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system command are masked off before the id is compared.
    if ((id & 0xFFF0) == 0x10)
      ++abouts;
    else
      CDialog::OnSysCommand(id, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAboutMenuDialog, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

TEST_F(AfxTest, TheSystemMenuCarriesTheProgramsItemsAndADisabledCloseKeepsTheWindowOpen) {
  CAboutMenuDialog dialog;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    // The stock items plus the separator and About make 9, with About last at index 8.
    EXPECT_EQ(menu->GetMenuItemCount(), 9);
    EXPECT_EQ(menu->GetMenuItemID(8), 0x10u);
    EXPECT_TRUE(ui::chooseSystemMenuItem(hwnd, 0x10));
    EXPECT_EQ(dialog.abouts, 1);
    // EnableMenuItem returns the item's previous state, enabled.
    EXPECT_EQ(menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // With Close greyed, neither the Close command nor Alt+F4 closes the window.
    EXPECT_FALSE(ui::close(hwnd));
    EXPECT_FALSE(ui::altF4(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    // Close is enabled again, so Alt+F4 closes the dialog and DoModal returns IDCANCEL.
    EXPECT_TRUE(ui::altF4(hwnd));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A dialog that shows help for the control that has the focus.
class CHelpDialog : public CDialog {
 public:
  CHelpDialog() : CDialog(kSampleDialog) {}
  std::vector<int> helpFor;

 protected:
  afx_msg BOOL OnHelpInfo(HELPINFO* info) {
    // iCtrlId names the control that had the focus when F1 was pressed.
    helpFor.push_back(info->iCtrlId);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpDialog, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

TEST_F(AfxTest, F1AsksTheDialogForHelpOnTheFocusedControl) {
  CHelpDialog dialog;
  ui::Hook user(ui::Match::dialog(kSampleDialog), [&](HWND hwnd) {
    SetFocus(GetDlgItem(hwnd, kEditId));
    ui::pressKey(VK_F1);
    SetFocus(GetDlgItem(hwnd, kCheckId));
    ui::pressKey(VK_F1);
    // Escape cancels the dialog.
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.helpFor, (std::vector<int>{kEditId, kCheckId}));
}

TEST_F(AfxTest, AWindowGoesTopmostAndBackThroughTheFrameworksPlaces) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, uitest::plainWindowClass(), L"Preview", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                              nullptr, 0));
  // wndTopMost and wndNoTopMost are the framework's placement markers, which set and clear
  // WS_EX_TOPMOST.
  window.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(window.GetExStyle() & WS_EX_TOPMOST);
  window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(window.GetExStyle() & WS_EX_TOPMOST);
  window.DestroyWindow();
  // DestroyWindow also clears the object's handle.
  EXPECT_EQ(window.m_hWnd, nullptr);
}

TEST_F(AfxTest, TheProgramStartGivesTheApplicationItsCommandLineAndRunsItsLoop) {
  EXPECT_EQ(AfxGetApp(), &testApp);
  EXPECT_EQ(AfxGetInstanceHandle(), platform::res::programModule());
  const char* argv[] = {"tavrin", "0abc", "two words"};
  PostQuitMessage(3);  // the loop that InitInstance's TRUE starts ends at once
  // argv starts with the program name. AfxWinMain returns the code of the quit that ended the
  // loop, here 3.
  EXPECT_EQ(AfxWinMain(3, const_cast<char**>(argv)), 3);
  // The command line leaves out the program name and quotes the argument that holds a space.
  EXPECT_STREQ(testApp.m_lpCmdLine, L"0abc \"two words\"");
}

TEST_F(AfxTest, TheWaitCursorShowsWhileALongOperationRuns) {
  CCmdTarget target;
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT), arrow = LoadCursorW(nullptr, IDC_ARROW);
  target.BeginWaitCursor();
  // SetCursor returns the cursor shown before it, so getting wait back shows that BeginWaitCursor
  // set it.
  EXPECT_EQ(SetCursor(wait), wait);  // the cursor shown is the one given back
  target.EndWaitCursor();
  EXPECT_EQ(SetCursor(arrow), arrow);
}

TEST_F(AfxTest, TheFileDialogObjectGivesThePathItsNameAndExtension) {
  // The file-name edit starts with the default "Book"; the typed "1" is appended, and Enter
  // accepts.
  ui::Hook user(ui::Match::titled(L"Save As"), [](HWND dialog) {
    EXPECT_EQ(platform::windowText(GetDlgItem(dialog, edt1)), L"Book");
    ui::type(GetDlgItem(dialog, edt1), L"1");
    ui::pressKey(VK_RETURN);
  });
  // The '|' separators become NULs in lpstrFilter.
  CFileDialog dialog(FALSE, L"csv", L"Book", OFN_OVERWRITEPROMPT, L"Address books (*.csv)|*.csv||");
  EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFilter), L"Address books (*.csv)");
  // "Address books (*.csv)" is 21 characters, so the pattern starts after its NUL, at 22.
  EXPECT_EQ(std::wstring(dialog.m_ofn.lpstrFilter + 22), L"*.csv");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // No folder was typed, so the path is just the name with the default extension added.
  EXPECT_EQ(dialog.GetPathName(), L"Book1.csv");
  EXPECT_EQ(dialog.GetFileName(), L"Book1.csv");
  EXPECT_EQ(dialog.GetFileExt(), L"csv");
  EXPECT_EQ(dialog.GetFileTitle(), L"Book1");
}

}  // namespace

namespace {

// A thread object as the programs derive one: its work in InitInstance, a
// message that ends its loop, and what its end left behind.
class CountingThread : public CWinThread {
 public:
  // Turning off auto-delete keeps this stack object alive after the thread ends, so its fields can
  // be read afterwards.
  explicit CountingThread(bool throws) : throws_(throws) { m_bAutoDelete = FALSE; }
  BOOL InitInstance() override {
    if (throws_) throw std::runtime_error("the work failed");
    ranOn = GetCurrentThreadId();
    // The quit is posted before the loop starts, so Run ends at once; ExitInstance then returns
    // the quit's code.
    PostQuitMessage(7);
    return TRUE;
  }
  int ExitInstance() override {
    exited = true;
    // The base ExitInstance returns the code of the quit that ended the loop, 7.
    exitCode = CWinThread::ExitInstance();
    return exitCode;
  }
  DWORD ranOn = 0;
  bool exited = false;
  int exitCode = 0;

 private:
  bool throws_;
};

}  // namespace

TEST(WinThread, RunsItsInstanceOnItsOwnThreadAndItsLoopEndsOnItsQuit) {
  CountingThread thread(false);
  // Created suspended: the thread has an id, but InitInstance has not run yet.
  ASSERT_TRUE(thread.CreateThread(CREATE_SUSPENDED));
  EXPECT_NE(thread.m_nThreadID, 0u);
  EXPECT_EQ(thread.ranOn, 0u);  // suspended
  thread.ResumeThread();
  // m_hThread can still be waited on because the object was not deleted when the thread ended.
  ASSERT_EQ(WaitForSingleObject(thread.m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(thread.ranOn, thread.m_nThreadID);
  EXPECT_TRUE(thread.exited);
  EXPECT_EQ(thread.exitCode, 7);  // the quit's code
}

TEST(WinThread, AnExceptionInsideEndsTheThreadNotTheProcess) {
  CountingThread thread(true);
  ASSERT_TRUE(thread.CreateThread());
  ASSERT_EQ(WaitForSingleObject(thread.m_hThread, INFINITE), WAIT_OBJECT_0);
  // The exception ends the thread before ExitInstance runs, and the test process goes on.
  EXPECT_FALSE(thread.exited);
}
