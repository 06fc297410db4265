// The wizard as the fax driver calls it: mydll, the recipients dialog and
// its tabs, played by the scripted user, and the ticket read back.
#include "fax_driver.h"

#include <layout_check.h>

#include <platform/resources.h>
#include <win/commctrl.h>

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

// Three contacts, each listing group 3, and group 3 naming all three. Adding the group brings
// three recipients, and a contact added before it only gains a count.
std::vector<FileEntry> TeamBook() {
  FileEntry ann = Contact(0, u"Ann", u"0101", u"Acme");
  ann.members = {3};
  FileEntry bob = Contact(1, u"Bob", u"0202", u"Bolt");
  bob.members = {3};
  FileEntry cid = Contact(2, u"Cid", u"0303", u"Core");
  cid.members = {3};
  return {ann, bob, cid, Group(3, u"Team", {0, 1, 2})};
}

// Types `number` on the direct-dial tab and presses Save->; `then` looks at
// the dialog before it is cancelled.
BOOL RunSavingNumber(FaxDriver& driver, const std::wstring& number, const std::function<void(HWND)>& then = {}) {
  // Tab 1 is the direct-dial page with the number field. Save-> keeps the typed number as a
  // contact, and `then` runs before the cancel, while the dialog is still open.
  return driver.Run([&](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), number));
    EXPECT_TRUE(ui::click(dialog, IDC_NUMBER_SAVE));
    if (then) then(dialog);
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  });
}

// Sends to the number 12 with the cover sheet, which the user edits (a hook
// on IDD_COVER) and confirms.
BOOL RunSendingWithCover(FaxDriver& driver) {
  // The "\r" after 12 adds the number as a recipient. IDC_EDIT_COVER opens IDD_COVER, where the
  // caller's hook acts, and OK then writes the ticket.
  return driver.Run([](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"12\r"));
    EXPECT_TRUE(ui::click(dialog, IDC_EDIT_COVER));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_OK));
  });
}

// The book as the dialog left it in its file.
CZKAAddressBookDB SavedBook(const FaxDriver& driver) {
  CZKAAddressBookDB book;
  // The book must load whole; any other state fails the calling test.
  AddressBookFile file(driver.folder.win("faxtoset.cfg"));
  EXPECT_EQ(file.Load(book), AddressBookFile::State::Loaded);
  return book;
}

// Cancelling still returns TRUE, but with result 0, and leaves the ticket with only its JOB keys
// and no recipient section.
TEST(Wizard, CancelLeavesTheTicketAlone) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  EXPECT_TRUE(driver.Run([](HWND dialog) { EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL)); }));
  EXPECT_TRUE(driver.opened);
  EXPECT_EQ(driver.result, 0);
  EXPECT_EQ(driver.Ticket().Section(L"JOB")->keys.size(), 6u);
  EXPECT_EQ(driver.Ticket().Section(L"Recipient1"), nullptr);
}

TEST(Wizard, RecipientsFromTheBookAndByNumberGoIntoTheTicket) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  std::vector<std::wstring> dumps;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND list = ui::findControl(dialog, IDC_BOOK_LIST);
    HWND tree = ui::findControl(dialog, IDC_RECIPIENT_TREE);
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_PAPER_TEXT)), L"T14006 A4 (210 x 297 \")");
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_ORIENTATION_TEXT)), L"T14007 T14352");
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_RESOLUTION_TEXT)), L"T14008 T14362");
    // OK stays disabled while no recipient is listed.
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_RECIPIENTS_OK)));
    EXPECT_TRUE(ui::userChoose(list, 1));  // Bob
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    // Team brings Ann, Bob and Cid, but Bob is already listed, so the count becomes 3, not 4.
    EXPECT_TRUE(ui::userChoose(list, 3));  // Team: Bob only gains a count
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 3/100");
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    // As each key is typed, p is raised to P and the a is dropped. The blanks pass and go only
    // when the number is added.
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L" 0p12-3a "));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_NUMBER)), L" 0P12-3 ");
    EXPECT_TRUE(ui::click(dialog, IDC_NUMBER_ADD));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_NUMBER)), L"");
    // After an add, the field is cleared and Add is disabled until a number is typed again.
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_NUMBER_ADD)));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 4/100");
    dumps = Items(tree);
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_OK));
  }));
  // 10 is the result once the user confirms with OK; the cancels elsewhere leave 0.
  EXPECT_EQ(driver.result, 10);
  // Bob, added alone, and Team are top-level nodes, and Team's members sit one level below, Bob
  // shown there again. The typed number carries its typed key 1000 as data.
  EXPECT_EQ(dumps, (std::vector<std::wstring>{
                       L"[0] Bob  0202 (data 1) (level 0)", L"[1] Team (data 3) selected (level 0) expanded",
                       L"[2] Ann  0101 (level 1)", L"[3] Bob  0202 (data 1) (level 1)",
                       L"[4] Cid  0303 (data 2) (level 1)", L"[5] 0P12-3 (data 1000) (level 0)"}));
  const IniFile ticket = driver.Ticket();
  // Bob, reached twice, is written once as Recipient1, followed by Team's other members, with the
  // typed number last as Recipient4.
  EXPECT_EQ(ticket.SectionNames(), (std::vector<std::wstring>{L"JOB", L"Recipient1", L"Recipient2", L"Recipient3",
                                                              L"Recipient4", L"CoverPage"}));
  EXPECT_EQ(ticket.Section(L"Recipient1")->keys, (IniKeys{{L"%N", L"Bob"}, {L"%F", L"0202"}, {L"%C", L"Bolt"}}));
  EXPECT_EQ(ticket.Section(L"Recipient2")->keys, (IniKeys{{L"%N", L"Ann"}, {L"%F", L"0101"}, {L"%C", L"Acme"}}));
  EXPECT_EQ(ticket.Section(L"Recipient4")->keys, (IniKeys{{L"%N", L""}, {L"%F", L"0P12-3"}, {L"%C", L""}}));
}

// The hook turns the sheet on, types a To name, picks honorific 2 and template 2, and sets a
// non-ANSI sender company. The ticket and Cover.ini are then read back.
TEST(Wizard, TheCoverSheetGoesIntoTheTicketAndTheSenderIsKeptForTheNextJob) {
  FaxDriver driver;
  ui::Hook cover(
      ui::Match::dialog(IDD_COVER),
      [](HWND editor) {
        EXPECT_EQ(IsDlgButtonChecked(editor, IDC_COVER_ENABLE), 0u);
        EXPECT_TRUE(ui::click(editor, IDC_COVER_ENABLE));
        EXPECT_TRUE(ui::type(ui::findControl(editor, IDC_TO_NAME), L"Eve"));
        EXPECT_TRUE(ui::userChoose(ui::findControl(editor, IDC_HONORIFIC), 2));
        SetWindowTextW(ui::findControl(editor, IDC_FROM_COMPANY), L"\u682a\u5f0f\u4f1a\u793e");
        EXPECT_TRUE(ui::userChoose(ui::findControl(editor, IDC_TEMPLATE), 2));
        EXPECT_TRUE(ui::click(editor, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSendingWithCover(driver));
  EXPECT_EQ(driver.result, 10);
  const IniFile ticket = driver.Ticket();
  const auto& keys = ticket.Section(L"CoverPage")->keys;
  ASSERT_EQ(keys.size(), 24u);
  EXPECT_EQ(keys[1], (std::pair<std::wstring, std::wstring>{L"%T", L"2"}));
  EXPECT_EQ(keys[8], (std::pair<std::wstring, std::wstring>{L"%FC", L"T14421"}));
  // Honorific position 2 appends the honorific to the To name after two blanks.
  EXPECT_EQ(keys[15], (std::pair<std::wstring, std::wstring>{L"%TNC", L"Eve  Sama"}));
  const IniFile saved = driver.CoverIni();
  EXPECT_TRUE(saved.unicode);
  // Cover.ini keeps the non-ANSI company whole, as its second key after %T.
  EXPECT_EQ(saved.Section(L"CoverPage")->keys[1],
            (std::pair<std::wstring, std::wstring>{L"%FC", L"\u682a\u5f0f\u4f1a\u793e"}));

  // The next job: the sheet off, the sender and the template back.
  ui::Hook again(
      ui::Match::dialog(IDD_COVER),
      [](HWND editor) {
        // In the next job the editor opens with the sheet off and the To name empty, while the
        // sender's company and the template come back from Cover.ini.
        EXPECT_EQ(IsDlgButtonChecked(editor, IDC_COVER_ENABLE), 0u);
        EXPECT_EQ(TextOf(ui::findControl(editor, IDC_FROM_COMPANY)), L"\u682a\u5f0f\u4f1a\u793e");
        EXPECT_EQ(TextOf(ui::findControl(editor, IDC_TEMPLATE)), L"T14453");
        EXPECT_EQ(TextOf(ui::findControl(editor, IDC_TO_NAME)), L"");
        EXPECT_TRUE(ui::click(editor, IDCANCEL));
      },
      ui::Times::Once, ui::When::AtIdle);
  // This run cancels, so again.runs() shows the editor opened exactly once.
  EXPECT_TRUE(driver.Run([](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::click(dialog, IDC_EDIT_COVER));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_EQ(again.runs(), 1);
}

// The picture's path has no limit: one far longer than any buffer survives
// the next job sent with the cover sheet, in Cover.ini and in the ticket.
TEST(Wizard, ALongPicturePathIsKeptForTheNextJob) {
  FaxDriver driver;
  // A path of over 1500 characters, far past any fixed buffer.
  const std::wstring picture = L"C:\\Pictures\\" + std::wstring(1500, L'p') + L".bmp";
  ui::Hook first(
      ui::Match::dialog(IDD_COVER),
      [&](HWND editor) {
        EXPECT_TRUE(ui::click(editor, IDC_COVER_ENABLE));
        SetWindowTextW(ui::findControl(editor, IDC_PICTURE), picture.c_str());
        EXPECT_TRUE(ui::click(editor, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSendingWithCover(driver));
  // %B is Cover.ini's seventh key, after %T and the five sender values.
  EXPECT_EQ(driver.CoverIni().Section(L"CoverPage")->keys[6], (std::pair<std::wstring, std::wstring>{L"%B", picture}));

  ui::Hook second(
      ui::Match::dialog(IDD_COVER),
      [&](HWND editor) {
        EXPECT_EQ(TextOf(ui::findControl(editor, IDC_PICTURE)), picture);
        // The second job only turns the sheet on again, so the path shown must have come back
        // whole from Cover.ini.
        EXPECT_TRUE(ui::click(editor, IDC_COVER_ENABLE));
        EXPECT_TRUE(ui::click(editor, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSendingWithCover(driver));
  EXPECT_EQ(second.runs(), 1);
  EXPECT_EQ(driver.result, 10);
  // %B is the last of the ticket's 24 CoverPage keys.
  EXPECT_EQ(driver.Ticket().Section(L"CoverPage")->keys[23], (std::pair<std::wstring, std::wstring>{L"%B", picture}));
  EXPECT_EQ(driver.CoverIni().Section(L"CoverPage")->keys[6], (std::pair<std::wstring, std::wstring>{L"%B", picture}));
}

// ABC and ABD share A and B. A group is added only when its members not yet listed all fit within
// 100.
TEST(Wizard, AGroupIsAddedOnlyWhenAllItsNewMembersFit) {
  FaxDriver driver;
  driver.WriteBook({Contact(0, u"A", u"1"), Contact(1, u"B", u"2"), Contact(2, u"C", u"3"), Contact(3, u"D", u"4"),
                    Group(4, u"ABC", {0, 1, 2}), Group(5, u"ABD", {0, 1, 3})});
  ui::AnsweredBoxes boxes;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND list = ui::findControl(dialog, IDC_BOOK_LIST);
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    // 97 typed numbers, each added by Enter.
    for (int i = 0; i < 97; ++i) ASSERT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"5\r"));
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 0));
    EXPECT_TRUE(ui::userChoose(list, 3));  // D: 98
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    // D is already listed, so this add is refused with the box T14306.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));  // D again
    EXPECT_TRUE(ui::userChoose(list, 4));          // ABC: three new, 101
    // A, B and C are all new: 98 + 3 = 101 would pass 100, so nothing is added and the box T14305
    // is shown.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_TRUE(ui::userChoose(list, 5));  // ABD: two new, 100
    // D is listed, so only A and B are new: 98 + 2 = 100 fits.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 100/100");
    EXPECT_TRUE(ui::userChoose(list, 4));  // ABC: still addable, one new, 101
    // Only C is new now, giving 101, so the add is refused again with T14305.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  // In order: D repeated, then ABC twice over the limit.
  EXPECT_EQ(boxes.texts(), (std::vector<std::wstring>{L"T14306\n\n\n\n", L"T14305\n\n\n\n", L"T14305\n\n\n\n"}));
}

// Contacts with companies Acme, Core and Bolt, and a group Crew that has no company.
TEST(Wizard, TheBookListFiltersAndSortsByColumn) {
  FaxDriver driver;
  driver.WriteBook({Contact(0, u"Cid", u"3", u"Acme"), Contact(1, u"Ann", u"1", u"Core"),
                    Contact(2, u"bob", u"2", u"Bolt"), Group(3, u"Crew", {0})});
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND list = ui::findControl(dialog, IDC_BOOK_LIST);
    HWND page = GetParent(list);
    auto names = [&] {
      std::vector<std::wstring> column;
      for (int i = 0; i < static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); ++i) {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        column.push_back(text);
      }
      return column;
    };
    // Sends LVN_COLUMNCLICK to the page that owns the list, as a click on a column heading would.
    auto clickHeading = [&](int column) {
      NMLISTVIEW notice{};
      notice.hdr = {list, IDC_BOOK_LIST, LVN_COLUMNCLICK};
      notice.iItem = -1;
      notice.iSubItem = column;
      SendMessageW(page, WM_NOTIFY, IDC_BOOK_LIST, reinterpret_cast<LPARAM>(&notice));
    };
    clickHeading(1);  // company, ascending
    // Crew has no company and sorts first; the others follow their companies Acme, Bolt, Core.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Crew", L"Cid", L"bob", L"Ann"}));
    clickHeading(1);  // descending
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann", L"bob", L"Cid", L"Crew"}));
    clickHeading(0);  // name, ascending, code unit by code unit
    // Names compare by UTF-16 code unit, so lower-case "bob" sorts after every capital.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann", L"Cid", L"Crew", L"bob"}));
    // Choice 1 shows groups only, and Crew's row shows its one member.
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_SUBJECT), 1));  // groups
    EXPECT_EQ(Items(list), (std::vector<std::wstring>{L"columns: T11295 (95) T11296 (95) T11297 (100)",
                                                      L"[0] Crew <1> |  |  (data 3) selected"}));
    EXPECT_TRUE(IsWindowEnabled(ui::findControl(dialog, IDC_BOOK_ADD)));
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_SUBJECT), 2));  // contacts
    // Choice 2 shows contacts only, in book order again rather than the last chosen sort.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Cid", L"Ann", L"bob"}));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
}

TEST(Wizard, DeletingGroupMembersKeepsTheGroupUntilItsLastMember) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  ui::AnsweredBoxes boxes;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND list = ui::findControl(dialog, IDC_BOOK_LIST);
    HWND tree = ui::findControl(dialog, IDC_RECIPIENT_TREE);
    EXPECT_TRUE(ui::userChoose(list, 3));
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    // A group already listed cannot be added again; the box T14307 is shown and the count stays 3.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));  // the group again: refused
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 3/100");
    EXPECT_TRUE(ui::userChoose(tree, 2));  // Bob
    EXPECT_TRUE(IsWindowEnabled(ui::findControl(dialog, IDC_DELETE)));
    // Deleting Bob, a member, keeps Team with Ann and Cid, and the member after Bob becomes
    // selected.
    EXPECT_TRUE(ui::click(dialog, IDC_DELETE));
    EXPECT_EQ(Items(tree),
              (std::vector<std::wstring>{L"[0] Team (data 3) (level 0) expanded", L"[1] Ann  0101 (level 1)",
                                         L"[2] Cid  0303 (data 2) selected (level 1)"}));
    // The Delete key removes the selected member just as the Delete button does.
    EXPECT_TRUE(ui::pressKey(tree, VK_DELETE));  // Cid
    EXPECT_TRUE(ui::userChoose(tree, 1));
    // Deleting Ann, the last member, removes Team too. With the list empty, OK and Delete disable
    // and focus moves to the book list.
    EXPECT_TRUE(ui::click(dialog, IDC_DELETE));  // Ann, the last: the group goes
    EXPECT_EQ(Items(tree), std::vector<std::wstring>{});
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_RECIPIENTS_OK)));
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_DELETE)));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_TRUE(ui::userChoose(list, 3));
    // With the group gone it can be added again, bringing its three members back.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));  // addable again
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 3/100");
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"T14307\n\n\n\n"});
  EXPECT_EQ(boxes.shown[0].caption, L"T10106");
  // The single refusal box is the second add of Team, under caption T10106.
  EXPECT_EQ(boxes.shown[0].type, 0xF0u);
}

TEST(Wizard, DeletingTheLastTypedNumberHandsTheFocusToTheNumberField) {
  FaxDriver driver;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND tree = ui::findControl(dialog, IDC_RECIPIENT_TREE);
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"11\r22\r"));
    EXPECT_TRUE(ui::userChoose(tree, 0));
    // The double-click on the first node deletes it, so 11 goes and 22 is selected.
    for (ui::Mouse action : {ui::Mouse::Press, ui::Mouse::Release, ui::Mouse::DoublePress, ui::Mouse::Release})
      EXPECT_TRUE(ui::mouse(tree, action, {20, 8}));  // a double-click deletes
    EXPECT_EQ(Items(tree), std::vector<std::wstring>{L"[0] 22 (data 1001) selected (level 0)"});
    EXPECT_TRUE(ui::click(dialog, IDC_DELETE));
    EXPECT_EQ(Items(tree), std::vector<std::wstring>{});
    // With no recipients left on this page, focus moves to the number field rather than the book
    // list.
    EXPECT_EQ(GetFocus(), ui::findControl(dialog, IDC_NUMBER));
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_RECIPIENTS_OK)));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"33\r"));
    // The new number gets key 1002, because 1000 and 1001 are never reused.
    EXPECT_EQ(Items(tree), std::vector<std::wstring>{L"[0] 33 (data 1002) (level 0)"});
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
}

TEST(Wizard, TheDialogDrawsItsRuleAboveTheButtons) {
  FaxDriver driver;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    RECT tabs, frame;
    GetWindowRect(ui::findControl(dialog, IDC_TABS), &tabs);
    GetWindowRect(ui::findControl(dialog, IDC_JOB_FRAME), &frame);
    HDC picture = ui::render(dialog);
    // A grey rule (the colour of the controls' shadow edges too) from the
    // tabs' left edge to 4 pixels past the frame's right edge.
    const int expected = frame.right + 4 - tabs.left;
    // Counts grey runs per row whose length equals the rule's expected width, from the tabs' left
    // edge to 4 pixels past the frame's right edge.
    int rules = 0;
    for (int y = 0; y < 600; ++y) {
      int run = 0;
      // x == 800 counts as not grey, so a run reaching the right edge of the scanned area is still
      // closed and counted.
      for (int x = 0; x <= 800; ++x) {
        const bool grey = x < 800 && GetPixel(picture, x, y) == RGB(128, 128, 128);
        if (!grey && run == expected) ++rules;
        run = grey ? run + 1 : 0;
      }
    }
    // Exactly one run of that width: the rule is drawn once.
    EXPECT_EQ(rules, 1);
    DeleteDC(picture);
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
}

TEST(Wizard, AHundredRecipientsAtMost) {
  FaxDriver driver;
  ui::AnsweredBoxes boxes;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    HWND number = ui::findControl(dialog, IDC_NUMBER);
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(ui::type(number, std::to_wstring(5000 + i)));
      ASSERT_TRUE(ui::pressKey(number, VK_RETURN));
    }
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 100/100");
    EXPECT_TRUE(ui::type(number, L"777"));
    EXPECT_TRUE(ui::click(dialog, IDC_NUMBER_ADD));
    // The 101st number is refused with the box T14305 and stays in the field to be corrected.
    EXPECT_EQ(TextOf(number), L"777");  // refused: kept for correction
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_OK));
  }));
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"T14305\n\n\n\n"});
  EXPECT_EQ(driver.result, 10);
  const IniFile ticket = driver.Ticket();
  // The ticket lists 100 recipients, and the last section holds the last typed number, 5099.
  EXPECT_EQ(ticket.Section(L"JOB")->keys[8], (std::pair<std::wstring, std::wstring>{L"NumRecipients", L"100"}));
  EXPECT_EQ(ticket.Section(L"Recipient100")->keys[1].second, L"5099");
}

TEST(Wizard, ATypedNumberKeptAsAContactIsInTheBookFileWithoutMarks) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  ui::AnsweredBoxes boxes;
  ui::Hook editor(
      ui::Match::dialog(IDD_CONTACT),
      [](HWND contact) {
        // The number typed as "0p55" reaches the contact editor filtered, as 0P55.
        EXPECT_EQ(TextOf(ui::findControl(contact, IDC_FAX)), L"0P55");
        // The blanks around the name are trimmed when the contact is saved.
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_NAME), L"  Dee "));
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_COMPANY), L"Dune"));
        EXPECT_TRUE(ui::click(contact, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_BOOK_LIST), 3));
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));  // marks the group in memory
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"0p55"));
    EXPECT_TRUE(ui::click(dialog, IDC_NUMBER_SAVE));
    // The book list gains the new contact: the columns row and five entries.
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_BOOK_LIST)).size(), 6u);  // the columns and five entries
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 0));
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_BOOK_LIST), 3));
    // Team was marked as added before the save, and the save keeps that mark in memory, so the
    // group is refused with T14307.
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));  // still marked: refused
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_EQ(editor.runs(), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"T14307\n\n\n\n"});
  const CZKAAddressBookDB book = SavedBook(driver);
  ASSERT_EQ(book.GetCount(), 5u);
  EXPECT_EQ(FieldText(book.Record(4)->name), L"Dee");
  EXPECT_EQ(FieldText(book.Record(4)->company), L"Dune");
  EXPECT_EQ(FieldText(book.Record(4)->fax), L"0P55");
  // In the file, the group's inRecipients mark is 0: the in-memory mark is not saved.
  EXPECT_EQ(book.Record(3)->inRecipients, 0);
}

// 1000 contacts fill the book, so Save-> is disabled as soon as the dialog opens, while every
// contact is still listed.
TEST(Wizard, AFullBookDisablesSaveFromTheStart) {
  FaxDriver driver;
  std::vector<FileEntry> entries;
  for (int i = 0; i < 1000; ++i)
    entries.push_back(Contact(i, u"C" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), u"1"));
  driver.WriteBook(entries);
  EXPECT_TRUE(driver.Run([](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_NUMBER_SAVE)));
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_BOOK_LIST)).size(), 1001u);
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_TRUE(driver.opened);
}

TEST(Wizard, ADamagedBookIsShownEmptyAndNeverReplaced) {
  FaxDriver driver;
  auto bytes = BookBytes::File(TeamBook());
  // The damaged count makes the whole file unreadable.
  bytes[4] = 0xFF;  // N far above 1,000
  WriteBytes(driver.folder / "faxtoset.cfg", bytes);
  ui::AnsweredBoxes boxes;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    // The damage is reported once with the Win32 message, and the list shows no entries.
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"Read address book file failure\n\nThe data is invalid."});
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_BOOK_LIST)).size(), 1u);  // the columns only
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_BOOK_ADD)));
    // Nothing can be kept in a book that is never written.
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_NUMBER_SAVE)));
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"123\r"));
    EXPECT_FALSE(IsWindowEnabled(ui::findControl(dialog, IDC_NUMBER_SAVE)));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_EQ(boxes.shown.size(), 1u);  // told once
  // The damaged file stays byte for byte, because the dialog never writes a book it could not
  // read.
  EXPECT_EQ(ReadBytes(driver.folder / "faxtoset.cfg"), bytes);
}

// A Cover.ini that cannot be read (here past the 4 MB an INI file may have)
// is told as the dialog opens; the job goes on with the cover sheet, and
// Cover.ini stays as it is.
TEST(Wizard, ACoverIniThatCannotBeReadIsToldAndLeftAsItIs) {
  FaxDriver driver;
  const std::filesystem::path cover = driver.folder / "Spool" / "Cover.ini";
  // FF FE is the UTF-16LE mark; growing the file to 4 MB plus one byte makes it too large to read.
  WriteBytes(cover, {0xFF, 0xFE});
  std::filesystem::resize_file(cover, (4u << 20) + 1);
  const std::vector<uint8_t> kept = ReadBytes(cover);
  ui::AnsweredBoxes boxes;
  ui::Hook editor(
      ui::Match::dialog(IDD_COVER),
      [](HWND dialog) {
        // With Cover.ini unread, the sender's company starts empty.
        EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_FROM_COMPANY)), L"");
        EXPECT_TRUE(ui::click(dialog, IDC_COVER_ENABLE));
        EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_FROM_COMPANY), L"Acme"));
        EXPECT_TRUE(ui::click(dialog, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSendingWithCover(driver));
  EXPECT_EQ(driver.result, 10);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The box gives its own line, then the system's text for ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(boxes.shown[0].text,
            L"Read cover page file failure\n\nNot enough memory resources are available to process this command.");
  // The typed sender company reaches the ticket as %FCC, its 17th key.
  EXPECT_EQ(driver.Ticket().Section(L"CoverPage")->keys[16], (std::pair<std::wstring, std::wstring>{L"%FCC", L"Acme"}));
  EXPECT_EQ(ReadBytes(cover), kept);
}

TEST(Wizard, AContactTheBookCouldNotKeepIsReportedAndNotListed) {
  FaxDriver driver;
  const auto bytes = BookBytes::File(TeamBook());
  WriteBytes(driver.folder / "faxtoset.cfg", bytes);
  // A read-only book makes saving a contact fail.
  std::filesystem::permissions(driver.folder / "faxtoset.cfg",
                               std::filesystem::perms::owner_read);  // cannot be replaced
  ui::AnsweredBoxes boxes;
  ui::Hook editor(
      ui::Match::dialog(IDD_CONTACT),
      [](HWND contact) {
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_NAME), L"Dee"));
        EXPECT_TRUE(ui::click(contact, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSavingNumber(driver, L"0555", [](HWND dialog) {
    // The failed save lists no new contact: the columns row and four entries remain, and Save->
    // stays enabled.
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_BOOK_LIST)).size(), 5u);  // the columns and the four entries
    EXPECT_TRUE(IsWindowEnabled(ui::findControl(dialog, IDC_NUMBER_SAVE)));
  }));
  EXPECT_EQ(editor.runs(), 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Write address book file failure");
  EXPECT_EQ(boxes.shown[0].caption, L"Error");
  // The read-only book is unchanged.
  EXPECT_EQ(ReadBytes(driver.folder / "faxtoset.cfg"), bytes);
}

TEST(Wizard, ABookNumberThatIsNoFaxNumberIsShownButNotSent) {
  FaxDriver driver;
  FileEntry ann = Contact(0, u"Ann", u"0101");
  ann.members = {2};
  // Letters other than P make this no valid fax number.
  FileEntry mal = Contact(1, u"Mal", u"0800-CALL-ME");
  mal.members = {2, 3};
  driver.WriteBook({ann, mal, Group(2, u"Team", {0, 1}), Group(3, u"Mal only", {1})});
  ui::AnsweredBoxes boxes;
  std::vector<std::wstring> tree;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND list = ui::findControl(dialog, IDC_BOOK_LIST);
    // Four entries plus the columns row: Mal is listed even though he cannot be sent to.
    EXPECT_EQ(Items(list).size(), 5u);     // every entry is shown
    EXPECT_TRUE(ui::userChoose(list, 1));  // Mal: refused
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_TRUE(ui::userChoose(list, 3));  // a group of Mal only: refused
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 0/100");
    // Team adds Ann only, while Mal is reported and left out; the group node still appears.
    EXPECT_TRUE(ui::userChoose(list, 2));  // Team: Ann only
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COUNT)), L"Recipients: 1/100");
    tree = Items(ui::findControl(dialog, IDC_RECIPIENT_TREE));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_OK));
  }));
  // Each of the three adds reaching Mal shows the box T11317 once.
  EXPECT_EQ(boxes.texts(), (std::vector<std::wstring>{L"T11317\n\n\n\n", L"T11317\n\n\n\n", L"T11317\n\n\n\n"}));
  EXPECT_EQ(tree,
            (std::vector<std::wstring>{L"[0] Team (data 2) selected (level 0) expanded", L"[1] Ann  0101 (level 1)"}));
  EXPECT_EQ(driver.result, 10);
  const IniFile ticket = driver.Ticket();
  EXPECT_EQ(ticket.Section(L"Recipient1")->keys, (IniKeys{{L"%N", L"Ann"}, {L"%F", L"0101"}, {L"%C", L""}}));
  // Mal never reaches the ticket.
  EXPECT_EQ(ticket.Section(L"Recipient2"), nullptr);
}

TEST(Wizard, ADialogInMSPGothicSavesContactsWithTheirReadings) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  // The recipients dialog as a Japanese resource set draws it: its font
  // chooses the contact editor with reading fields.
  auto recipients = platform::res::loadDialog(driver.library, MAKEINTRESOURCEW(IDD_RECIPIENTS));
  ASSERT_TRUE(recipients);
  // The dialog template is given the MS PGothic face and registered for the library as a
  // language-neutral resource, so the wizard draws this copy.
  recipients->faceName = L"MS PGothic";
  platform::res::ResourceTable table;
  table.dialog(IDD_RECIPIENTS, LANG_NEUTRAL, *recipients);
  platform::res::Registration japanese(driver.library, std::move(table));
  // If the plain contact editor opened, this hook would cancel it and count a run; none is
  // expected.
  ui::Hook plain(
      ui::Match::dialog(IDD_CONTACT), [](HWND contact) { ui::click(contact, IDCANCEL); }, ui::Times::Always);
  ui::Hook readings(
      ui::Match::dialog(IDD_CONTACT_READINGS),
      [](HWND contact) {
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_NAME), L"\u5c71\u7530"));
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_NAME_READING), L"\u3084\u307e\u3060"));
        EXPECT_TRUE(ui::type(ui::findControl(contact, IDC_COMPANY_READING), L"kabu"));
        EXPECT_TRUE(ui::click(contact, IDOK));
      },
      ui::Times::Once, ui::When::AtIdle);
  EXPECT_TRUE(RunSavingNumber(driver, L"0555"));
  EXPECT_EQ(plain.runs(), 0);
  EXPECT_EQ(readings.runs(), 1);
  const CZKAAddressBookDB book = SavedBook(driver);
  ASSERT_EQ(book.GetCount(), 5u);
  EXPECT_EQ(FieldText(book.Record(4)->name), L"\u5c71\u7530");
  EXPECT_EQ(FieldText(book.Record(4)->nameReading), L"\u3084\u307e\u3060");
  EXPECT_EQ(FieldText(book.Record(4)->companyReading), L"kabu");
  // The reading fields are saved with the contact, and the fax is the number typed.
  EXPECT_EQ(FieldText(book.Record(4)->fax), L"0555");
}

TEST(Wizard, AFailureInsideTheCallIsAFalseResultNotAnEndedProcess) {
  FaxDriver driver;
  driver.WriteBook(TeamBook());
  // The user's script fails in a library call (the size of a file that is
  // not there) inside the dialog's modal loop, outside any window.
  EXPECT_FALSE(driver.Run([&](HWND dialog) {
    // std::filesystem::file_size on a missing file throws inside the modal loop. Run must then
    // come back FALSE with result 0, no dialog left open, and the ticket unchanged.
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_BOOK_LIST), 3));
    EXPECT_TRUE(ui::click(dialog, IDC_BOOK_ADD));
    EXPECT_GT(std::filesystem::file_size(driver.folder / "none"), 0u);
  }));
  EXPECT_EQ(driver.result, 0);
  EXPECT_TRUE(ui::openDialogs().empty());
  EXPECT_EQ(driver.Ticket().Section(L"Recipient1"), nullptr);
  // The next job runs as ever.
  EXPECT_TRUE(driver.Run([](HWND dialog) { EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL)); }));
  // A later run after the failure opens and cancels as usual.
  EXPECT_TRUE(driver.opened);
}

TEST(Wizard, TheArgumentsNameTheTicketAfterTheFirstComma) {
  FaxDriver driver;
  const std::wstring ticket = driver.ticket;
  const struct {
    std::wstring args;
    bool opens;
  } cases[] = {{L"FAX," + ticket, true}, {ticket, true}, {L"a," + driver.folder.win("b,c"), false}};
  // The ticket path is what follows the first comma, and a string without a comma is taken whole.
  // "a,<folder>\b,c" names "<folder>\b,c", which does not exist, so the Resource lookup warns.
  for (const auto& each : cases) {
    bool closed = false;
    ui::AnsweredBoxes boxes;
    EXPECT_TRUE(driver.Run(each.args, [&](HWND dialog) { closed = ui::click(dialog, IDC_RECIPIENTS_CANCEL); }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(driver.result, 0);
    // A ticket that is not there names no texts: each lookup warns.
    EXPECT_EQ(boxes.shown.empty(), each.opens) << std::filesystem::path(each.args);
    if (!boxes.shown.empty()) {
      EXPECT_EQ(boxes.shown[0].text, L"Resource\n\n\n\n");
    }
  }
  int result = -1;
  const std::wstring overlong = L"FAX," + std::wstring(1020, L'x');
  // "FAX," plus 1020 characters is 1024 in all; mydll refuses it with FALSE and result 0. A null
  // argument is refused with FALSE too.
  EXPECT_FALSE(driver.mydll(overlong.c_str(), &result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(driver.mydll(nullptr, &result));
}

TEST(Wizard, TheLocalDebugSwitchUsesFilesWithoutFolders) {
  FaxDriver driver;
  const struct {
    const wchar_t* value;
    bool local;
  } cases[] = {{L"1", true}, {L"2", false}, {nullptr, false}};
  for (const auto& each : cases) {
    // A null value deletes the key, so the third case runs without the switch. A file name with no
    // folder is looked for in the Windows folder.
    WritePrivateProfileStringW(L"Debug", L"Run_Local_Setting", each.value, L"TNX_Faxdebug.ini");
    ui::AnsweredBoxes boxes;
    // Only in local mode is the first warning text 14001.
    EXPECT_TRUE(driver.Run([](HWND dialog) { ui::click(dialog, IDC_RECIPIENTS_CANCEL); }));
    // In local mode the texts are looked for in k3mzpa.ini of the Windows folder, which is not there.
    EXPECT_EQ(!boxes.shown.empty() && boxes.shown[0].text == L"14001\n\n\n\n", each.local);
  }
}

TEST(Wizard, AMissingTextWarnsWithItsNumber) {
  FaxDriver driver;
  auto texts = DriverTexts();
  // 14013 is present but empty and 14010 absent; both warn the same way, in the order the wizard
  // looks them up.
  texts[14013] = L"";
  texts.erase(14010);
  driver.WriteTexts(texts);
  ui::AnsweredBoxes boxes;
  std::wstring okText = L"(unset)";
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    okText = TextOf(ui::findControl(dialog, IDC_RECIPIENTS_OK));
    ui::click(dialog, IDC_RECIPIENTS_CANCEL);
  }));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, L"14010\n\n\n\n");
  EXPECT_EQ(boxes.shown[1].text, L"14013\n\n\n\n");
  EXPECT_EQ(boxes.shown[1].caption, L"Warning, key not found in INI file");
  EXPECT_EQ(boxes.shown[1].type, 0xF0u);
  EXPECT_EQ(okText, L"");
}

TEST(Wizard, AnUnwritableTicketKeepsTheDialogOpenAndIsNotConfirmed) {
  FaxDriver driver;
  ui::AnsweredBoxes boxes;
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TABS), 1));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NUMBER), L"123\r"));
    std::filesystem::remove_all(driver.folder / "Spool");
    std::filesystem::create_directory(driver.folder / "Spool");
    // A folder with the ticket's name makes every write of the ticket fail.
    std::filesystem::create_directory(driver.folder / "Spool" / "J1Ticket.ini");  // no file can be written there
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_OK));
    // OK with an unwritable ticket shows the error and keeps the dialog open; the cancel below
    // then ends with result 0.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  EXPECT_EQ(driver.result, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Write ticket file failure");
  EXPECT_EQ(boxes.shown[0].caption, L"Error");
}

TEST(Wizard, EnterKeepsTheDialogOpenCtrlTabTurnsTheTabsAndF1AsksForHelp) {
  FaxDriver driver;
  ui::clearShellRecords();
  EXPECT_TRUE(driver.Run([&](HWND dialog) {
    HWND tabs = ui::findControl(dialog, IDC_TABS);
    // Enter in the recipient tree does not close the dialog.
    EXPECT_TRUE(ui::pressKey(ui::findControl(dialog, IDC_RECIPIENT_TREE), VK_RETURN));
    EXPECT_TRUE(IsWindow(dialog));
    // Ctrl+Tab from the tabs shows the direct-dial page and hides the book list; F1 then asks for
    // the topic of the page shown.
    EXPECT_TRUE(ui::pressKey(tabs, VK_TAB, ui::kControl));
    EXPECT_TRUE(IsWindowVisible(ui::findControl(dialog, IDC_NUMBER)));
    EXPECT_FALSE(IsWindowVisible(ui::findControl(dialog, IDC_BOOK_LIST)));
    EXPECT_TRUE(ui::pressKey(ui::findControl(dialog, IDC_NUMBER), VK_F1));
    EXPECT_TRUE(ui::pressKey(ui::findControl(dialog, IDC_NUMBER), VK_TAB, ui::kControl));
    EXPECT_TRUE(IsWindowVisible(ui::findControl(dialog, IDC_BOOK_LIST)));
    EXPECT_TRUE(ui::pressKey(ui::findControl(dialog, IDC_BOOK_LIST), VK_F1));
    EXPECT_TRUE(ui::click(dialog, IDC_RECIPIENTS_CANCEL));
  }));
  const auto help = ui::helpRequests();
  ASSERT_EQ(help.size(), 2u);
  // F1 on the number page asks for IDH_DIRECT_FAX, and on the book page for IDH_ADDRESS_FAX.
  EXPECT_EQ(help[0].file, L"C:\\Help\\ORVFAXIM.chm::/Orvfaxgr/IDH_DIRECT_FAX.htm");
  EXPECT_EQ(help[1].file, L"C:\\Help\\ORVFAXIM.chm::/Orvfaxgr/IDH_ADDRESS_FAX.htm");
}

// Every dialog template of Fennix, laid out by the template alone: no
// control covers another.
TEST(FennixDialogs, NoTemplateLaysOneControlOverAnother) { EXPECT_EQ(layout::templatesCovering(nullptr), ""); }

}  // namespace
}  // namespace fennix::test
