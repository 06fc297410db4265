// Property sheets: page order, activation, and the Apply, OK and Cancel
// sequences, driven through the scripted user.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/window_manager.h>
#include <win/afxdlgs.h>

using namespace uitest;
namespace ui = platform::ui;

namespace {

using Calls = std::vector<std::string>;

class CLogPage : public CPropertyPage {
 public:
  CLogPage(UINT id, std::string name, Calls& calls) : CPropertyPage(id), name_(std::move(name)), calls_(calls) {}
  int m_nValue = 1;
  bool refuseApply = false;
  bool refuseCancel = false;

 protected:
  void log(const char* what) { calls_.push_back(name_ + ":" + what); }
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kEditId, m_nValue); }
  BOOL OnInitDialog() override {
    log("init");
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override {
    log("setactive");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    log("killactive");
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    log("apply");
    return refuseApply ? FALSE : CPropertyPage::OnApply();
  }
  void OnReset() override {
    log("reset");
    CPropertyPage::OnReset();
  }
  BOOL OnQueryCancel() override {
    log("querycancel");
    return !refuseCancel;
  }
  void OnOK() override { log("ok"); }
  void OnCancel() override { log("cancel"); }

 private:
  std::string name_;
  Calls& calls_;
};

class CLogSheet : public CPropertySheet {
 public:
  explicit CLogSheet(Calls& calls)
      : CPropertySheet(L"Settings"),
        one(kPageOne, "One", calls),
        two(kPageTwo, "Two", calls),
        three(kPageThree, "Three", calls),
        calls_(calls) {
    AddPage(&one);
    AddPage(&two);
    AddPage(&three);
  }
  CLogPage one, two, three;

 protected:
  BOOL OnInitDialog() override {
    CPropertySheet::OnInitDialog();
    RemovePage(&two);
    calls_.push_back("sheet:init");
    return TRUE;
  }
  afx_msg void OnHelp() { calls_.push_back("sheet:help"); }
  afx_msg void OnClose() {
    calls_.push_back("sheet:close");
    CPropertySheet::OnClose();
  }
  DECLARE_MESSAGE_MAP()

 private:
  Calls& calls_;
};

BEGIN_MESSAGE_MAP(CLogSheet, CPropertySheet)
ON_WM_CLOSE()
ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTestResources(); }

  // The calls logged since the last look.
  Calls take() {
    Calls out(calls.begin() + static_cast<long>(seen), calls.end());
    seen = calls.size();
    return out;
  }
  static HWND tab(HWND sheet) { return GetDlgItem(sheet, AFX_IDC_TAB_CONTROL); }
  static std::vector<std::wstring> tabs(HWND sheet) {
    std::vector<std::wstring> items;
    SendMessageW(tab(sheet), PLATFORM_WM_DUMP_ITEMS, 0, reinterpret_cast<LPARAM>(&items));
    return items;
  }

  Calls calls;
  size_t seen = 0;
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndActivatedInTheFrameworksOrder) {
  CLogSheet sheet(calls);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    EXPECT_EQ(take(), (Calls{"One:init", "One:setactive", "sheet:init"}));
    EXPECT_EQ(tabs(hwnd), (std::vector<std::wstring>{L"[0] First selected", L"[1] Third"}));
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.two.m_hWnd, nullptr);

    EXPECT_TRUE(ui::userChoose(tab(hwnd), 1));
    EXPECT_EQ(take(), (Calls{"One:killactive", "Three:init", "Three:setactive"}));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.three);
    EXPECT_TRUE(IsWindowVisible(sheet.three.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(sheet.one.m_hWnd));

    ui::userChoose(tab(hwnd), 1);  // the tab already shown asks nothing
    EXPECT_EQ(take(), Calls{});
    ui::userChoose(tab(hwnd), 0);
    EXPECT_EQ(take(), (Calls{"Three:killactive", "One:setactive"}));

    EXPECT_TRUE(sheet.SetActivePage(1));  // the program's choice follows the same order
    EXPECT_EQ(take(), (Calls{"One:killactive", "Three:setactive"}));
    EXPECT_EQ(SendMessageW(tab(hwnd), TCM_GETCURSEL, 0, 0), 1);

    ui::click(hwnd, L"Help");
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(take(),
            (Calls{"sheet:help", "Three:querycancel", "One:reset", "One:cancel", "Three:reset", "Three:cancel"}));
  EXPECT_EQ(sheet.one.m_hWnd, nullptr);
}

// The shown page lies above the sheet's tab control, which was made before
// it: the page's controls are drawn over the tab's body and take the points
// (the clicks) there. The Tab key runs from the tab control into the page,
// on to the sheet's buttons (the disabled Apply left out) and round;
// Shift+Tab back.
TEST_F(PropertySheetTest, TheShownPageLiesAboveTheTabControl) {
  CLogSheet sheet(calls);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    for (int index : {0, 1}) {
      SCOPED_TRACE(index);
      ASSERT_TRUE(ui::userChoose(tab(hwnd), index));
      HWND edit = GetDlgItem(sheet.GetActivePage()->m_hWnd, kEditId);
      RECT r{}, whole{};
      GetWindowRect(edit, &r);
      GetWindowRect(hwnd, &whole);
      const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      EXPECT_EQ(WindowFromPoint(middle), edit);
      // In the sheet's picture, past the frame and caption bar the layer draws.
      constexpr POINT kClientInPicture{3, 23};
      HDC picture = ui::render(hwnd);
      EXPECT_EQ(
          GetPixel(picture, kClientInPicture.x + middle.x - whole.left, kClientInPicture.y + middle.y - whole.top),
          GetSysColor(COLOR_WINDOW));
      DeleteDC(picture);
      SetFocus(tab(hwnd));
      const std::vector<HWND> round{edit, GetDlgItem(hwnd, IDOK), GetDlgItem(hwnd, IDCANCEL), GetDlgItem(hwnd, IDHELP),
                                    tab(hwnd)};
      for (HWND next : round) {
        ui::pressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), next);
      }
      for (auto back = round.rbegin() + 1; back != round.rend(); ++back) {
        ui::pressKey(VK_TAB, ui::kShift);
        EXPECT_EQ(GetFocus(), *back);
      }
    }
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up the one before, round the pages, from the page's controls as
// from the sheet's own; the focus, on the page that went, goes to the tab
// control.
TEST_F(PropertySheetTest, CtrlTabAndCtrlPageKeysTurnThePagesRound) {
  CLogSheet sheet(calls);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    take();
    SetFocus(GetDlgItem(sheet.one.m_hWnd, kEditId));
    ui::pressKey(VK_TAB, ui::kControl);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(take(), (Calls{"One:killactive", "Three:init", "Three:setactive"}));
    EXPECT_TRUE(IsWindowVisible(sheet.three.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(sheet.one.m_hWnd));
    EXPECT_EQ(SendMessageW(tab(hwnd), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), tab(hwnd));

    struct Step {
      int key;
      unsigned modifiers;
      int page;
    };
    const Step steps[] = {{VK_TAB, ui::kControl, 0},   {VK_TAB, ui::kControl | ui::kShift, 1},
                          {VK_PRIOR, ui::kControl, 0}, {VK_PRIOR, ui::kControl, 1},
                          {VK_NEXT, ui::kControl, 0},  {VK_NEXT, ui::kControl, 1}};
    for (const Step& step : steps) {
      ui::pressKey(step.key, step.modifiers);
      EXPECT_EQ(sheet.GetActiveIndex(), step.page) << step.key << " " << step.modifiers;
      EXPECT_EQ(SendMessageW(tab(hwnd), TCM_GETCURSEL, 0, 0), step.page);
    }
    // From a button of the sheet, the focus stays where it is.
    SetFocus(GetDlgItem(hwnd, IDCANCEL));
    ui::pressKey(VK_NEXT, ui::kControl);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, IDCANCEL));
    // Without Ctrl, Page Down is no page key.
    ui::pressKey(VK_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// A page that refuses to be left (a value its exchange cannot take) stays
// at Ctrl+Tab as at a click on a tab: its message said, the focus is back on
// the field, whose text the keys then replace, and the page is left.
TEST_F(PropertySheetTest, APageThatRefusesToBeLeftStaysAtCtrlTabWithTheFocusOnItsField) {
  CLogSheet sheet(calls);
  std::vector<std::wstring> said;
  ui::Hook box(
      ui::Match::messageBox(),
      [&](HWND hwnd) {
        said.push_back(ui::messageBoxInfo(hwnd)->text);
        ui::answer(hwnd, IDOK);
      },
      ui::Times::Always);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    HWND edit = GetDlgItem(sheet.one.m_hWnd, kEditId);
    SetFocus(edit);
    ui::pressKey(VK_END);
    ui::pressKey('X');
    ui::pressKey(VK_TAB, ui::kControl);
    EXPECT_EQ(said, std::vector<std::wstring>{L"Please enter an integer."});
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(SendMessageW(tab(hwnd), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_EQ(GetFocus(), edit);
    ui::pressKey('7');  // over the text the refusal selected
    ui::pressKey(VK_NEXT, ui::kControl);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.one.m_nValue, 7);
    ui::pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(PropertySheetTest, ApplyAndOkApplyEveryPageWithAWindowAndARefusalKeepsTheSheet) {
  CLogSheet sheet(calls);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    HWND apply = GetDlgItem(hwnd, ID_APPLY_NOW);
    EXPECT_FALSE(IsWindowEnabled(apply));
    sheet.one.SetModified();
    EXPECT_TRUE(IsWindowEnabled(apply));
    take();

    ui::click(hwnd, L"Apply");
    EXPECT_EQ(take(), (Calls{"One:killactive", "One:apply", "One:ok", "One:setactive"}));
    EXPECT_FALSE(IsWindowEnabled(apply));
    sheet.one.CancelToClose();  // what was applied cannot be taken back: OK reads "Close"
    EXPECT_EQ(platform::windowText(GetDlgItem(hwnd, IDOK)), L"Close");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL)));

    ui::userChoose(tab(hwnd), 1);
    take();
    sheet.three.refuseApply = true;
    ui::click(hwnd, IDOK);
    EXPECT_EQ(take(), (Calls{"Three:killactive", "One:apply", "One:ok", "Three:apply"}));
    EXPECT_TRUE(IsWindowVisible(hwnd));  // refused: open, the shown page left deactivated

    sheet.three.refuseApply = false;
    ui::pressKey(VK_RETURN);  // Enter is OK
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(take(), (Calls{"Three:killactive", "One:apply", "One:ok", "Three:apply", "Three:ok"}));
}

TEST_F(PropertySheetTest, AValueThatIsNoNumberKeepsThePageWithTheFrameworksMessage) {
  CLogSheet sheet(calls);
  std::vector<std::wstring> messages;
  ui::Hook boxes(
      ui::Match::messageBox(),
      [&](HWND box) {
        messages.push_back(ui::messageBoxInfo(box)->text);
        ui::answer(box, IDOK);
      },
      ui::Times::Always);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    HWND edit = sheet.one.GetDlgItem(kEditId)->m_hWnd;
    EXPECT_EQ(platform::windowText(edit), L"1");
    SetWindowTextW(edit, L"");
    ui::type(edit, L"x1");
    EXPECT_FALSE(ui::userChoose(tab(hwnd), 1));  // the tab refuses the change
    EXPECT_EQ(SendMessageW(tab(hwnd), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(sheet.GetActivePage(), &sheet.one);
    EXPECT_EQ(GetFocus(), edit);
    ui::click(hwnd, IDOK);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    SetWindowTextW(edit, L"12");
    ui::click(hwnd, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(messages, (std::vector<std::wstring>{L"Please enter an integer.", L"Please enter an integer."}));
  EXPECT_EQ(sheet.one.m_nValue, 12);
}

TEST_F(PropertySheetTest, TheCloseBoxCancelsUnlessThePageObjects) {
  CLogSheet sheet(calls);
  ui::Hook user(ui::Match::titled(L"Settings"), [&](HWND hwnd) {
    sheet.one.refuseCancel = true;
    take();
    ui::close(hwnd);
    EXPECT_EQ(take(), (Calls{"sheet:close", "One:querycancel"}));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    sheet.one.refuseCancel = false;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(take(), (Calls{"sheet:close", "One:querycancel", "One:reset", "One:cancel"}));
}

}  // namespace
