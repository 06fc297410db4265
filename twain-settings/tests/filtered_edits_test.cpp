// The pages' edit controls typed into and pasted into as a user does.
#include "FilteredEdits.h"
#include "quorra_test_support.h"

#include <platform/ui.h>
#include <win/user.h>

#include <gtest/gtest.h>

namespace {

namespace ui = platform::ui;

// Each test builds a fresh visible top-level window with one edit child; the field under test
// subclasses that edit and unsubclasses it before the test ends.
class FilteredEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                             nullptr, nullptr);
    edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 200, 20, parent, nullptr, nullptr,
                           nullptr);
  }
  // Destroying the parent window also destroys its edit child.
  void TearDown() override { DestroyWindow(parent); }
  std::wstring Text() const {
    wchar_t text[512] = {};
    // At most 511 characters are copied, enough for the 128-character paste below.
    GetWindowTextW(edit, text, 512);
    return text;
  }
  // Types each character and counts the beeps it gave.
  unsigned Type(const std::wstring& text) {
    // beeps() is a running count, so the difference is what this typing alone gave.
    const unsigned before = ui::beeps();
    ui::type(edit, text);
    return ui::beeps() - before;
  }
  unsigned Paste(const std::wstring& text) {
    // The clipboard is filled before the count is taken, so only the paste's own beeps count.
    ui::setClipboardText(text);
    const unsigned before = ui::beeps();
    SendMessageW(edit, WM_PASTE, 0, 0);
    return ui::beeps() - before;
  }

  quorra::test::TempFolder dir;
  HWND parent = nullptr, edit = nullptr;
};

TEST_F(FilteredEditsTest, DecimalsWithinTenTwoPlaces) {
  CFloatEdit field;
  field.SubclassWindow(edit);
  field.SetLimits(0, 10, 2, 2, 0);
  EXPECT_EQ(Type(L"2.50"), 0u);
  EXPECT_EQ(Text(), L"2.50");
  // After "2.50", a "1" would be a third decimal: one beep, and the text stays as it was.
  EXPECT_EQ(Type(L"1"), 1u) << "a third decimal";
  EXPECT_EQ(Type(L"-"), 0u) << "a minus sign is dropped without a sound";
  EXPECT_EQ(Text(), L"2.50");
  SetWindowTextW(edit, L"");
  EXPECT_EQ(Type(L"00"), 1u) << "a leading double zero";
  SetWindowTextW(edit, L"");
  // The first "1" is kept; the second would make 11, past 10, so it beeps and "1" remains.
  EXPECT_EQ(Type(L"11"), 1u) << "11 is above the maximum";
  EXPECT_EQ(Text(), L"1");
  field.UnsubclassWindow();
}

TEST_F(FilteredEditsTest, WholeNumbersWithBothEnds) {
  CFloatEdit field;
  field.SubclassWindow(edit);
  field.SetLimits(-100, 100, 1, 0, 1);
  EXPECT_EQ(Type(L"-45"), 0u);
  EXPECT_EQ(Text(), L"-45");
  EXPECT_EQ(Type(L"."), 1u) << "no decimal point";
  EXPECT_EQ(Type(L"-"), 0u) << "a second minus sign is dropped without a sound";
  SetWindowTextW(edit, L"");
  // "-10" is kept; the final "1" would make -101, below -100, so it is refused with one beep.
  EXPECT_EQ(Type(L"-101"), 1u);
  EXPECT_EQ(Text(), L"-10");
  field.UnsubclassWindow();
}

TEST_F(FilteredEditsTest, PastedNumbers) {
  CFloatEdit field;
  field.SubclassWindow(edit);
  field.SetLimits(0, 10, 1, 0, 0);
  // A refused paste enters nothing at all, not even its leading valid digits.
  EXPECT_EQ(Paste(L"12a"), 1u);
  EXPECT_EQ(Text(), L"");
  SetWindowTextW(edit, L"10");
  // With everything selected, the paste replaces "10" instead of adding to it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Paste(L"7"), 0u);
  EXPECT_EQ(Text(), L"7");
  EXPECT_EQ(Paste(L"5"), 1u) << "75 is above the maximum";
  field.UnsubclassWindow();
}

TEST_F(FilteredEditsTest, TheFilterRefusesItsCharactersAndCutsPastes) {
  CFilterEdit field;
  field.SubclassWindow(edit);
  field.m_strExclude = L"=[];\t\r\n";
  field.m_nMaxLen = 128;
  // An overlong paste is cut to m_nMaxLen silently rather than refused.
  EXPECT_EQ(Paste(std::wstring(200, L'x')), 0u);
  EXPECT_EQ(Text(), std::wstring(128, L'x'));
  SetWindowTextW(edit, L"");
  EXPECT_EQ(Paste(L"a=b"), 1u);
  EXPECT_EQ(Text(), L"");
  // Typing drops only the excluded character, where a paste holding one is refused whole.
  EXPECT_EQ(Type(L"a;b"), 1u);
  EXPECT_EQ(Text(), L"ab");
  field.UnsubclassWindow();
}

}  // namespace
