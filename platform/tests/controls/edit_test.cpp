// Edits: typing, deleting, selections, limits and the styles that filter
// what the user types.
#include "controls_fixture.h"

namespace controls_test {
namespace {

// EditTest adds nothing to ControlsTest; it gives the edit tests their own fixture name under
// TEST_F.
class EditTest : public ControlsTest {};

TEST_F(EditTest, TypingInsertsAtTheCaretAndBackspaceDeletes) {
  // The caret set with EM_SETSEL decides where typed text goes: a caret at 1 in "hello" puts X
  // between h and e.
  HWND edit = create(L"Edit", WS_BORDER);
  type(edit, L"hello");
  EXPECT_EQ(textOf(edit), L"hello");
  SendMessageW(edit, EM_SETSEL, 1, 1);
  type(edit, L"X");
  EXPECT_EQ(textOf(edit), L"hXello");
  // After X is typed the caret sits at 2, so the first backspace removes X and the second removes
  // h, giving "ello".
  type(edit, L"\b\b");
  EXPECT_EQ(textOf(edit), L"ello");
  SendMessageW(edit, EM_SETSEL, 0, 0);
  type(edit, L"\b");  // nothing before the caret
  EXPECT_EQ(textOf(edit), L"ello");
  // Delete is a key and not a typed character, so it arrives as WM_KEYDOWN; it removes the
  // character after the caret at 0, turning "ello" into "llo".
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(textOf(edit), L"llo");
  // The user's edits above are expected to leave the modified flag set.
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, TypingFollowsAProgramsText) {
  HWND edit = create(L"Edit", 0, {10, 10, 170, 40}, L"ab");
  // Typing is expected to land after the end of text the program supplied, both at creation ("ab"
  // plus "c") and after SetWindowTextW ("12" plus "3").
  type(edit, L"c");
  EXPECT_EQ(textOf(edit), L"abc");
  SetWindowTextW(edit, L"12");
  type(edit, L"3");
  EXPECT_EQ(textOf(edit), L"123");
}

TEST_F(EditTest, ClickPutsTheCaretAtTheNearestCharacter) {
  HWND edit = create(L"Edit", 0, {10, 10, 170, 40}, L"abcdef");
  // A click at x 0 must put the caret before "a", and a click at x 150, past the six characters,
  // must put it after "f", so the two marks bracket the text.
  click(edit, 0, 5);
  type(edit, L"<");
  click(edit, 150, 5);
  type(edit, L">");
  EXPECT_EQ(textOf(edit), L"<abcdef>");
}

TEST_F(EditTest, SelectionIsReplacedByWhatIsTypedOrPut) {
  HWND edit = create(L"Edit", 0, {10, 10, 170, 40}, L"abcdef");
  SendMessageW(edit, EM_SETSEL, 4, 1);  // a backwards selection reads in order
  DWORD start = 0, end = 0;
  // With two pointers, EM_GETSEL fills start and end, and they come back ordered as 1 and 4 even
  // though the selection was set from 4 to 1.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 4u);
  // Typing replaces the selected "bcd" (indexes 1 to 4), so "abcdef" becomes "aZef".
  type(edit, L"Z");
  EXPECT_EQ(textOf(edit), L"aZef");
  // An end of -1 selects everything; the packed EM_GETSEL result holds the start in the low word
  // and the end in the high word, so MAKELONG(0, 4) covers all four characters of "aZef".
  SendMessageW(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELONG(0, 4));
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"new text"));
  EXPECT_EQ(textOf(edit), L"new text");
  SendMessageW(edit, EM_SETSEL, 0, 3);
  // WM_CLEAR deletes the selected "new", leaving " text" with its leading space.
  SendMessageW(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(textOf(edit), L" text");
}

TEST_F(EditTest, LimitStopsTheUserButNotTheProgram) {
  HWND edit = create(L"Edit", 0);
  // With no limit set, the user may type 32767 characters.
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  focusQuietly(edit);
  type(edit, L"abcdefg");
  EXPECT_EQ(textOf(edit), L"abcde");
  // Two of the seven typed characters do not fit the limit of 5, and each refused character raises
  // one EN_MAXTEXT, hence the count of 2.
  const auto maxText = std::count(events.begin(), events.end(), command(EN_MAXTEXT));
  EXPECT_EQ(maxText, 2);
  SendMessageW(edit, EM_SETSEL, 0, 2);
  SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"1234"));  // only two fit
  // Replacing two selected characters leaves three, so only "12" of "1234" fits within 5 and the
  // rest is dropped.
  EXPECT_EQ(textOf(edit), L"12cde");
  // SetWindowTextW ignores the limit, so all sixteen characters stay, and dump still reports the
  // limit of 5.
  SetWindowTextW(edit, L"longer than five");
  EXPECT_EQ(textOf(edit), L"longer than five");
  EXPECT_EQ(dump(edit), (std::vector<std::wstring>{L"limit 5"}));
  // A limit of 0 asks for the largest limit, which reads back as 0x7FFFFFFE.
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

// One row of the style table: name becomes the test's name, style is the edit's window style,
// typed is fed through type, and expected is the whole text afterwards.
struct StyleCase {
  const char* name;
  DWORD style;
  std::wstring typed;
  std::wstring expected;
};

class EditStyleTest : public ControlsTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(EditStyleTest, FiltersTypedCharacters) {
  const StyleCase& c = GetParam();
  HWND edit = create(L"Edit", c.style);
  type(edit, c.typed);
  EXPECT_EQ(textOf(edit), c.expected);
}

// ES_NUMBER drops letters and the minus sign, ES_READONLY keeps nothing, and a carriage return is
// dropped by a single-line edit but becomes a CR LF pair in a multiline edit with ES_WANTRETURN.
INSTANTIATE_TEST_SUITE_P(
    Edit, EditStyleTest,
    ::testing::Values(StyleCase{"plain", 0, L"aB1-", L"aB1-"}, StyleCase{"uppercase", ES_UPPERCASE, L"abc1", L"ABC1"},
                      StyleCase{"lowercase", ES_LOWERCASE, L"ABc", L"abc"},
                      StyleCase{"number", ES_NUMBER, L"1a2-3", L"123"}, StyleCase{"readonly", ES_READONLY, L"abc", L""},
                      StyleCase{"single line ignores enter", 0, L"a\rb", L"ab"},
                      StyleCase{"multiline takes enter", ES_MULTILINE | ES_WANTRETURN, L"a\rb", L"a\r\nb"}),
    [](const auto& info) {
      // Test names may not hold spaces, so each space becomes an underscore; "single line ignores
      // enter" becomes "single_line_ignores_enter".
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST_F(EditTest, PasswordShowsItsCharacterAndKeepsTheText) {
  HWND edit = create(L"Edit", ES_PASSWORD);
  // ES_PASSWORD shows '*' by default, yet the text read back is exactly what was typed.
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');
  type(edit, L"secret");
  EXPECT_EQ(textOf(edit), L"secret");
  // Setting the password character to 0 is expected to clear the ES_PASSWORD style bit.
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, ReadOnlyCanBeSwitchedAndDisabledIgnoresTheUser) {
  HWND edit = create(L"Edit", 0);
  // EM_SETREADONLY returns nonzero on success, and while it is set, typing is refused.
  EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, TRUE, 0));
  type(edit, L"a");
  EXPECT_EQ(textOf(edit), L"");
  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  type(edit, L"b");
  EXPECT_EQ(textOf(edit), L"b");
  // A disabled edit ignores typing even though its text is unchanged and readable.
  EnableWindow(edit, FALSE);
  type(edit, L"c");
  EXPECT_EQ(textOf(edit), L"b");
  EnableWindow(edit, TRUE);
  EnableWindow(parent_, FALSE);  // a disabled window disables what it holds
  type(edit, L"d");
  EXPECT_EQ(textOf(edit), L"b");
}

TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboard) {
  HWND edit = create(L"Edit", 0, {10, 10, 170, 40}, L"hello world");
  // Ctrl+C copies "hello", and pasting over the selected "world" (6 to 11) gives "hello hello".
  SendMessageW(edit, EM_SETSEL, 0, 5);
  type(edit, L"\x03");  // Ctrl+C
  SendMessageW(edit, EM_SETSEL, 6, 11);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(edit), L"hello hello");
  SendMessageW(edit, EM_SETSEL, 0, 6);
  // Cutting 0 to 6 removes "hello " and replaces the clipboard's earlier "hello", so the final
  // Ctrl+V at the caret at 5 appends "hello " with its trailing space.
  SendMessageW(edit, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(edit), L"hello");
  SendMessageW(edit, EM_SETSEL, 5, 5);
  type(edit, L"\x16");  // Ctrl+V
  EXPECT_EQ(textOf(edit), L"hellohello ");
}

TEST_F(EditTest, PasteKeepsTheLimitAndTheFirstLineButNotTheDigitFilter) {
  HWND edit = create(L"Edit", ES_NUMBER | ES_UPPERCASE);
  SendMessageW(edit, EM_LIMITTEXT, 6, 0);
  platform::ui::setClipboardText(L"12ab345678\r\nsecond");
  focusQuietly(edit);
  SendMessageW(edit, WM_PASTE, 0, 0);
  // Only the first line of the clipboard is taken, its letters pass ES_NUMBER but are uppercased,
  // and six characters fit; EN_MAXTEXT comes before EN_UPDATE and EN_CHANGE.
  EXPECT_EQ(textOf(edit), L"12AB34");
  EXPECT_EQ(events, (std::vector<std::string>{command(EN_MAXTEXT), command(EN_UPDATE), command(EN_CHANGE)}));
  HWND secret = create(L"Edit", ES_PASSWORD, {10, 50, 170, 80}, L"pin", 101);
  SendMessageW(secret, EM_SETSEL, 0, -1);
  // After WM_COPY from the password edit, pasting over all of edit is expected to give "12AB34"
  // and never "pin".
  SendMessageW(secret, WM_COPY, 0, 0);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(edit), L"12AB34") << "a password is not copied";
  HWND readOnly = create(L"Edit", ES_READONLY, {10, 90, 170, 120}, L"fixed", 102);
  SendMessageW(readOnly, WM_PASTE, 0, 0);
  SendMessageW(readOnly, EM_SETSEL, 0, -1);
  SendMessageW(readOnly, WM_CUT, 0, 0);
  // A read-only edit refuses both the paste and the cut, so "fixed" stays.
  EXPECT_EQ(textOf(readOnly), L"fixed");
}

TEST_F(EditTest, FocusNoticesAndDialogCode) {
  HWND edit = create(L"Edit", 0);
  SetFocus(edit);
  SetFocus(parent_);
  // Gaining and then losing the focus raises EN_SETFOCUS and then EN_KILLFOCUS.
  EXPECT_EQ(events, (std::vector<std::string>{command(EN_SETFOCUS), command(EN_KILLFOCUS)}));
  // DLGC_HASSETSEL lets a dialog select the whole text when the focus moves into the edit.
  EXPECT_TRUE(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL);
}

}  // namespace
}  // namespace controls_test
