// The contact editors, the cover-sheet editor and its preview, each run as
// the recipients dialog runs them, with the driver's texts.
#include "ContactEditor.h"
#include "CoverEditor.h"
#include "CoverPreview.h"
#include "Wizard.h"
#include "fax_driver.h"

#include <platform/resources.h>
#include <platform/window_manager.h>

#include <gtest/gtest.h>

namespace fennix::test {
namespace {

class Editors : public ::testing::Test {
 protected:
  // Points the editors at the ui.ini that the FaxDriver member wrote in its constructor, so every
  // caption and box text below is the driver's string, such as "T" plus its number.
  void SetUp() override { Files().m_strTextFile = driver.folder.win("ui.ini"); }
  // Runs `dialog` modally while `user` acts on it.
  INT_PTR RunModal(CDialog& dialog, int templateId, const std::function<void(HWND)>& user) {
    // The hook fires once, when the dialog with this template sits idle, and runs `user` inside
    // DoModal's message loop. `user` must close the dialog itself, or DoModal never returns.
    // Checking runs() == 1 catches a dialog that never opened or that matched a different
    // template.
    ui::Hook hook(ui::Match::dialog(templateId), user, ui::Times::Once, ui::When::AtIdle);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(hook.runs(), 1);
    return result;
  }
  static void SetText(HWND dialog, int id, const std::wstring& text) {
    // Setting the text directly skips the per-keystroke filtering that ui::type goes through. Raw
    // blanks, letters and control characters can then reach the OK checks.
    SetWindowTextW(ui::findControl(dialog, id), text.c_str());  // as a paste would
  }
  FaxDriver driver;
  ui::AnsweredBoxes boxes;
};

TEST_F(Editors, TheContactEditorRefusesEachBadFieldAndKeepsTheFocusThere) {
  const CZKAAddressBookDB book = LoadedBook({Contact(0, u"Ann", u"1")});
  // Each row gives the three field texts, the one message box the refusal must show, and the
  // control that must hold the focus afterwards.
  const struct {
    const wchar_t *name, *fax, *telephone;
    const wchar_t* error;
    int focus;
  } cases[] = {
      {L"   ", L"12", L"", L"T11316\n\n\n\n", IDC_NAME},
      {L"Eve", L"12x", L"", L"T11317\n\n\n\n", IDC_FAX},
      {L"Eve", L"", L"", L"T11317\n\n\n\n", IDC_FAX},
      {L"Eve", L"12", L"5x", L"T11319\n\n\n\n", IDC_TELEPHONE},
  };
  for (const auto& each : cases) {
    // Boxes are collected across the whole fixture, so they are cleared here so that each case
    // sees only its own box.
    boxes.shown.clear();
    CContact editor(book);
    const INT_PTR result = RunModal(editor, IDD_CONTACT, [&](HWND dialog) {
      SetText(dialog, IDC_NAME, each.name);
      SetText(dialog, IDC_FAX, each.fax);
      SetText(dialog, IDC_TELEPHONE, each.telephone);
      EXPECT_TRUE(ui::click(dialog, IDOK));
      // A refused OK leaves the dialog open with the offending field focused. Cancel is then the
      // only way out, which is why every case ends with IDCANCEL.
      EXPECT_EQ(GetFocus(), ui::findControl(dialog, each.focus));
      EXPECT_TRUE(ui::click(dialog, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // Exactly one box per refusal. An empty fax and "12x" both give the same text at IDC_FAX.
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{each.error});
  }
  // An empty telephone is fine; the fields are trimmed.
  CContact editor(book);
  // A member set before DoModal is what the control starts with. "0P1" comes back unchanged at the
  // end, so a preset fax is not refiltered.
  editor.m_strFax = L"0P1";
  EXPECT_EQ(RunModal(editor, IDD_CONTACT,
                     [&](HWND dialog) {
                       // The leading space and trailing tab are typed for real. The stored name is
                       // still "Eve", so the fields are trimmed when OK is pressed.
                       EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NAME), L" Eve\t"));
                       EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_TELEPHONE), L"a5p"));
                       // Typing is filtered as it happens: from "a5p" the letter a is dropped and
                       // p becomes P, giving "5P".
                       EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_TELEPHONE)), L"5P");
                       EXPECT_TRUE(ui::click(dialog, IDOK));
                     }),
            IDOK);
  EXPECT_EQ(FieldText(editor.GetRecord().name), L"Eve");
  EXPECT_EQ(FieldText(editor.GetRecord().fax), L"0P1");
  // A pasted control character is kept out of the book.
  CContact pasted(book);
  pasted.m_strFax = L"1";
  EXPECT_EQ(RunModal(pasted, IDD_CONTACT,
                     [&](HWND dialog) {
                       // The literal is split because "\x1b0999" would be read as one longer hex
                       // escape. Each control character is stored as a space: ESC ESC gives two
                       // spaces and CR LF gives two more, which yields "Mal  0999  X".
                       SetText(dialog, IDC_NAME,
                               L"Mal\x1b\x1b"
                               L"0999\r\nX");
                       EXPECT_TRUE(ui::click(dialog, IDOK));
                     }),
            IDOK);
  EXPECT_EQ(FieldText(pasted.GetRecord().name), L"Mal  0999  X");
  EXPECT_EQ(FieldText(editor.GetRecord().telephone), L"5P");
  EXPECT_EQ(editor.GetRecord().type, kContact);
}

TEST_F(Editors, AnExistingNameIsAskedAbout) {
  // Eve exists only as a group (type 1), and Ann as a contact. The duplicate check looks only at
  // contact names.
  const CZKAAddressBookDB book = LoadedBook({Contact(0, u"Ann", u"1"), Group(1, u"Eve", {0})});
  for (int answer : {IDNO, IDYES}) {
    boxes.shown.clear();
    // answerWith is what the simulated message box returns when the editor asks.
    boxes.answerWith = answer;
    CContact editor(book);
    editor.m_strFax = L"2";
    // Saving as Eve must pass without any box, because the group with that name does not count.
    const INT_PTR result = RunModal(editor, IDD_CONTACT, [&](HWND dialog) {
      EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NAME), L"Eve"));
      EXPECT_TRUE(ui::click(dialog, IDOK));  // a group's name does not count
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(boxes.shown.empty());
    CContact again(book);
    again.m_strFax = L"2";
    // Ann is a contact's name, so OK asks first. A NO keeps the dialog open and the test cancels
    // it; a YES closes it with IDOK.
    const INT_PTR second = RunModal(again, IDD_CONTACT, [&](HWND dialog) {
      EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NAME), L"Ann"));
      EXPECT_TRUE(ui::click(dialog, IDOK));
      if (answer == IDNO) {  // still open with the input as it was
        EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_NAME)), L"Ann");
        EXPECT_TRUE(ui::click(dialog, IDCANCEL));
      }
    });
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Worked from driver text 11318, "%s is in the book.\\nSave again?". The %s becomes the typed
    // name and the escaped \n becomes a real line break.
    EXPECT_EQ(boxes.shown[0].text, L"Ann is in the book.\nSave again?\n\n\n\n");
    EXPECT_EQ(boxes.shown[0].caption, L"T10107");
    EXPECT_EQ(boxes.shown[0].type, 0xF4u);
    EXPECT_EQ(second, answer == IDYES ? IDOK : IDCANCEL);
  }
}

// "ABC Trading" begins with "abc" and "ABC", so those two are left out of the company choices even
// though their case differs. The group's company never appears.
TEST_F(Editors, CompanyChoicesSkipWhatAnEntryAlreadyBegins) {
  FileEntry trading = Contact(0, u"A", u"1", u"ABC Trading");
  FileEntry abc = Contact(1, u"B", u"2", u"abc");
  abc.department = u"Sales";
  FileEntry later = Contact(2, u"C", u"3", u"ABC");
  FileEntry group = Group(3, u"Crew", {0});
  group.company = u"Group Co";
  const CZKAAddressBookDB book = LoadedBook({trading, abc, later, group});
  // This editor variant uses the template with reading fields, and those fields end up in
  // nameReading and companyReading.
  CContact_DOM editor(book);
  editor.m_strFax = L"9";
  RunModal(editor, IDD_CONTACT_READINGS, [&](HWND dialog) {
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_COMPANY)), std::vector<std::wstring>{L"[0] ABC Trading"});
    EXPECT_EQ(Items(ui::findControl(dialog, IDC_DEPARTMENT)), std::vector<std::wstring>{L"[0] Sales"});
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NAME), L"Dee"));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_NAME_READING), L"dii"));
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_COMPANY_READING), L"kabu"));
    EXPECT_TRUE(ui::click(dialog, IDOK));
  });
  EXPECT_EQ(FieldText(editor.GetRecord().nameReading), L"dii");
  EXPECT_EQ(FieldText(editor.GetRecord().companyReading), L"kabu");
}

// Settings as they would come from a saved cover. In the stored comment, a line break is the pair
// \x01\x01.
CoverPageSettings Opened() {
  CoverPageSettings cover;
  cover.m_nCoverEnable = 1;
  cover.m_strToName = L"Eve";
  cover.m_strToCompany = L"Acme";
  cover.m_strFromName = L"Sam";
  cover.m_strComment = L"one\x01\x01two";
  cover.m_strBitmapFile = L"C:\\logo.bmp";
  cover.m_nHonorific = 2;
  cover.m_nTemplate = 1;
  return cover;
}

// Two Take/show/OK/Give rounds. If each round appended the honorific to the name, the second round
// would show it twice.
TEST_F(Editors, TheCoverEditorGivesBackWhatItShowsWithoutAddingTheHonorificAgain) {
  CoverPageSettings cover = Opened();
  for (int round = 0; round < 2; ++round) {
    CCover editor;
    editor.Take(cover);
    EXPECT_EQ(RunModal(editor, IDD_COVER,
                       [&](HWND dialog) {
                         EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_TO_NAME)), L"Eve");
                         // The stored \x01\x01 is shown as CR LF in the edit control.
                         EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_COMMENT)), L"one\r\ntwo");
                         // Index 2 displays the driver's text "Sama", which DriverTexts sets for
                         // 14415.
                         EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_HONORIFIC)), L"Sama");
                         EXPECT_TRUE(ui::click(dialog, IDOK));
                       }),
              IDOK);
    editor.Give(cover);
  }
  EXPECT_EQ(cover.m_strToName, L"Eve");
  EXPECT_EQ(cover.m_nHonorific, 2);
  EXPECT_EQ(cover.m_strComment, L"one\x01\x01two");
  // Label fields left empty in Opened() come back filled with the driver's texts after Give.
  EXPECT_EQ(cover.m_strToTitle, L"T14410");
  EXPECT_EQ(cover.m_strSubjectTitle, L"T14460");
  EXPECT_EQ(cover.m_strFromFaxLabel, L"T14425");
  EXPECT_EQ(cover.m_nTemplate, 1);
  // The honorific is joined only on request, with two spaces between name and honorific.
  EXPECT_EQ(cover.ToNameWithHonorific(L"Sama"), L"Eve  Sama");
}

TEST_F(Editors, TheCoverEditorTakesTypedLinesAndLimitsItsFields) {
  CCover editor;
  editor.Take(Opened());
  RunModal(editor, IDD_COVER, [&](HWND dialog) {
    // Emptied first so that the typed text is the whole comment.
    SetText(dialog, IDC_COMMENT, L"");
    // A typed CR is stored as the \x01\x01 line-break pair.
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_COMMENT), L"a\rb"));
    // "Acme" is already there and 70 more are typed, but only 60 are kept. The company field
    // therefore stops at 64 characters.
    EXPECT_TRUE(ui::type(ui::findControl(dialog, IDC_TO_COMPANY), std::wstring(70, L'c')));
    EXPECT_TRUE(ui::userChoose(ui::findControl(dialog, IDC_TEMPLATE), 2));
    EXPECT_TRUE(ui::click(dialog, IDOK));
  });
  CoverPageSettings cover;
  editor.Give(cover);
  EXPECT_EQ(cover.m_strComment,
            L"a\x01\x01"
            L"b");
  EXPECT_EQ(cover.m_strToCompany, L"Acme" + std::wstring(60, L'c'));
  EXPECT_EQ(cover.m_nTemplate, 2);
}

TEST_F(Editors, PreviewShowsTheSheetOfTheControlsAsTheyAre) {
  CCover editor;
  editor.Take(Opened());
  // The preview dialog runs modally inside the editor's message loop. Its hook checks the caption
  // and cancels it, which returns control to the editor.
  ui::Hook preview(
      ui::Match::dialog(IDD_COVER_PREVIEW),
      [](HWND window) {
        EXPECT_EQ(TextOf(window), L"T14481");
        EXPECT_TRUE(ui::click(window, IDCANCEL));
      },
      ui::Times::Once, ui::When::AtIdle);
  RunModal(editor, IDD_COVER, [&](HWND dialog) {
    EXPECT_TRUE(ui::click(dialog, IDC_PREVIEW));
    // After the preview closes, the editor window must be enabled again.
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(ui::click(dialog, IDCANCEL));
  });
  EXPECT_EQ(preview.runs(), 1);
}

TEST_F(Editors, ClearAllThenOkTurnsTheSheetOffAndKeepsTheOpeningValues) {
  CCover editor;
  editor.Take(Opened());
  // The file chooser is cancelled. The picture field must keep its old path rather than become
  // empty.
  ui::Hook chooser(ui::Match::titled(L"Select Bitmap File"), [](HWND box) { ui::answer(box, IDCANCEL); });
  RunModal(editor, IDD_COVER, [&](HWND dialog) {
    EXPECT_TRUE(ui::click(dialog, IDC_BROWSE));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_PICTURE)), L"C:\\logo.bmp");
    // Clear All empties the fields and unchecks the enable box. After OK, only the enable flag
    // reaches Give, and the name and honorific keep their opening values.
    EXPECT_TRUE(ui::click(dialog, IDC_CLEAR_ALL));
    EXPECT_EQ(TextOf(ui::findControl(dialog, IDC_TO_NAME)), L"");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_COVER_ENABLE), 0u);
    EXPECT_TRUE(ui::click(dialog, IDOK));
  });
  EXPECT_EQ(chooser.runs(), 1);
  CoverPageSettings cover;
  editor.Give(cover);
  EXPECT_EQ(cover.m_nCoverEnable, 0);
  EXPECT_EQ(cover.m_strToName, L"Eve");
  EXPECT_EQ(cover.m_nHonorific, 2);
}

// ScaleFor takes the screen size and the sheet size. A sheet taller than the screen, or a sheet of
// size zero, still gives 1, so later multiplications never shrink the window to nothing.
TEST(CoverPreview, TheScaleFitsTheScreenAndIsNeverZero) {
  EXPECT_EQ(CCOVERPREVIEW::ScaleFor({1920, 1080}, {310, 470}), 2);
  EXPECT_EQ(CCOVERPREVIEW::ScaleFor({1920, 1200}, {310, 300}), 4);
  EXPECT_EQ(CCOVERPREVIEW::ScaleFor({800, 600}, {310, 700}), 1);
  EXPECT_EQ(CCOVERPREVIEW::ScaleFor({800, 600}, {0, 0}), 1);
}

// A white 32-bit surface to draw the sheet on.
class Surface {
 public:
  // A negative height makes the DIB top-down, so row y begins at y * width in bits_ with no
  // flipping.
  Surface(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc_.CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The previous object is kept so that the destructor can put it back before DeleteObject. A
    // bitmap still selected into a DC cannot be deleted.
    old_ = dc_.SelectObject(bitmap_);
    // Starting all white lets AllWhite tell drawn pixels from untouched ones.
    dc_.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  }
  ~Surface() {
    dc_.SelectObject(old_);
    DeleteObject(bitmap_);
  }
  CDC& dc() { return dc_; }
  // With 32-bit BI_RGB, each pixel's blue is in the low byte and red in bits 16 to 23, hence the
  // shifts before RGB.
  COLORREF At(int x, int y) const {
    const uint32_t p = bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The rectangle is half-open: right and bottom are excluded.
  bool AllWhite(const CRect& area) const {
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (At(x, y) != RGB(255, 255, 255)) return false;
      }
    }
    return true;
  }
  CSize size() const { return {width_, height_}; }

 private:
  int width_, height_;
  CDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// At scale 2, sheet unit (x, y) lands on pixel (2x, 2y). The company box (45, 41)-(150, 53)
// becomes (90, 82)-(300, 106), and the 200 W's must be clipped to it.
TEST(CoverPreview, TemplateZeroDrawsItsRulesAndKeepsALongCompanyInItsBox) {
  CCOVERPREVIEW preview;
  preview.m_Cover.m_nTemplate = 0;
  preview.m_Cover.m_strToCompany = std::wstring(200, L'W');
  Surface sheet(320, 440);
  preview.DrawSheet(sheet.dc(), 2, sheet.size());
  EXPECT_EQ(sheet.At(20, 66), RGB(0, 0, 0));             // line (5, 33)-(150, 33)
  EXPECT_EQ(sheet.At(200, 78), RGB(0, 0, 0));            // line (60, 39)-(150, 39)
  EXPECT_EQ(sheet.At(100, 420), RGB(0x7F, 0x7F, 0x7F));  // the grey rule at 210
  EXPECT_FALSE(sheet.AllWhite({90, 82, 300, 106}));      // the company's box (45, 41)-(150, 53)
  EXPECT_TRUE(sheet.AllWhite({301, 82, 318, 106}));      // nothing right of it
  EXPECT_TRUE(sheet.AllWhite({90, 108, 300, 132}));      // nor below it
}

TEST(CoverPreview, TemplateTwoPutsTheSenderInTheRightColumn) {
  CCOVERPREVIEW preview;
  preview.m_Cover.m_nTemplate = 2;
  preview.m_Cover.m_strFromCompany = L"Sender";
  Surface sheet(320, 440);
  preview.DrawSheet(sheet.dc(), 2, sheet.size());
  // The sender box (82, 54)-(148, 74) becomes (164, 108)-(296, 148). The checked area sits 2
  // pixels inside it.
  EXPECT_FALSE(sheet.AllWhite({166, 110, 294, 146}));  // box (82, 54)-(148, 74)
  EXPECT_TRUE(sheet.AllWhite({18, 110, 144, 146}));    // the recipient's box (8, 54)-(73, 74) stays empty
}

TEST(CoverPreview, TheLogoIsThePicturesTopLeftStretchedOntoItsPlace) {
  TempFolder folder;
  // A 617 x 130 picture, black on its left half and white on its right.
  std::vector<BYTE> dib = platform::res::makePackedDib(
      617, 130, 24, {}, [](int x, int) -> DWORD { return x < 308 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
  // The 14-byte BITMAPFILEHEADER is built by hand: "BM", the total size, two reserved 16-bit zeros
  // written as one 32-bit 0, and the pixel offset.
  std::vector<uint8_t> file = {'B', 'M'};
  const uint32_t size = static_cast<uint32_t>(14 + dib.size());
  // The pixels start after the 14-byte file header and the 40-byte info header. A 24-bit DIB has
  // no palette in between.
  const uint32_t bitsAt = 14 + 40;
  for (uint32_t v : {size, 0u, bitsAt})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  file.insert(file.end(), dib.begin(), dib.end());
  WriteBytes(folder / "logo.bmp", file);
  std::filesystem::create_symlink(folder / "logo.bmp", folder / "link.bmp");  // shows as the picture it names
  CCOVERPREVIEW preview;
  for (const char* name : {"logo.bmp", "link.bmp"}) {
    SCOPED_TRACE(name);
    preview.m_Cover.m_strBitmapFile = folder.win(name);
    Surface sheet(320, 440);
    preview.DrawSheet(sheet.dc(), 2, sheet.size());
    // Stretched onto (12, 6) with 62 x 13 units: x 24-147, y 12-37 at scale 2.
    EXPECT_EQ(sheet.At(40, 25), RGB(0, 0, 0));
    EXPECT_EQ(sheet.At(130, 25), RGB(255, 255, 255));
  }
  // A picture file that does not exist draws nothing and raises no error, so the logo's place
  // stays white.
  preview.m_Cover.m_strBitmapFile = folder.win("missing.bmp");
  Surface empty(320, 440);
  preview.DrawSheet(empty.dc(), 2, empty.size());
  EXPECT_TRUE(empty.AllWhite({24, 12, 148, 38}));
}

TEST_F(Editors, ThePreviewWindowIsTheSheetEnlargedByTheScale) {
  platform::setScreenSize(1920, 1080);
  CCOVERPREVIEW preview;
  const INT_PTR result = RunModal(preview, IDD_COVER_PREVIEW, [&](HWND dialog) {
    CRect window, sheet;
    GetWindowRect(dialog, &window);
    GetWindowRect(ui::findControl(dialog, IDC_SHEET), &sheet);
    EXPECT_GE(preview.m_nScale, 1);
    EXPECT_EQ(window.Width(), sheet.Width() + 20);
    EXPECT_GE(window.Height(), sheet.Height() + 50);  // taller only where the buttons need it
    EXPECT_EQ(TextOf(dialog), L"T14481");
    // OK and Cancel show their texts below the sheet, inside the window, and
    // are what the mouse finds there.
    CRect client;
    GetClientRect(dialog, &client);
    // A RECT's left/top and right/bottom pairs are laid out as two POINTs, so the client rectangle
    // is converted to screen coordinates. It can then be compared with GetWindowRect results.
    ClientToScreen(dialog, reinterpret_cast<POINT*>(&client.left));
    ClientToScreen(dialog, reinterpret_cast<POINT*>(&client.right));
    for (const auto& [id, text] : {std::pair{IDOK, L"T11003"}, std::pair{IDCANCEL, L"T11029"}}) {
      HWND button = ui::findControl(dialog, id);
      CRect place;
      GetWindowRect(button, &place);
      EXPECT_EQ(TextOf(button), text);
      EXPECT_TRUE(IsWindowVisible(button));
      EXPECT_GE(place.top, sheet.bottom);
      EXPECT_LE(place.bottom, client.bottom);
      EXPECT_GE(place.left, client.left);
      EXPECT_LE(place.right, client.right);
      // Hit-testing the button's centre proves that no other window covers it.
      EXPECT_EQ(WindowFromPoint(place.CenterPoint()), button);
    }
    EXPECT_TRUE(ui::click(dialog, IDOK));
  });
  EXPECT_EQ(result, IDOK);
}

// A cover editor that fails in a library call (the size of a file that is
// not there) while it opens or while it pre-translates a keystroke.
class FailingCover : public CCover {
 public:
  // Selects whether the failure happens during OnInitDialog or on the first WM_KEYDOWN.
  enum class Where { Opening, Keystroke } where;
  explicit FailingCover(Where at) : where(at) {}
  BOOL OnInitDialog() override {
    // The base runs first, so the dialog is fully built before the failure.
    CCover::OnInitDialog();
    if (where == Where::Opening) FileSizeOfNothing();
    return TRUE;
  }
  BOOL PreTranslate(MSG* msg) override {
    if (where == Where::Keystroke && msg->message == WM_KEYDOWN) FileSizeOfNothing();
    return CCover::PreTranslate(msg);
  }

 private:
  static void FileSizeOfNothing() {
    // The throwing overload of file_size raises std::filesystem::filesystem_error for the missing
    // path, so the comparison is never reached.
    EXPECT_GT(std::filesystem::file_size(std::filesystem::temp_directory_path() / "none" / "x"), 0u);
  }
};

TEST_F(Editors, AFailureInAWindowsMessageOrKeystrokeEndsItsDialogAsCancelled) {
  for (const auto where : {FailingCover::Where::Opening, FailingCover::Where::Keystroke}) {
    FailingCover editor(where);
    ui::Hook typing(
        ui::Match::dialog(IDD_COVER), [](HWND dialog) { ui::type(ui::findControl(dialog, IDC_TO_NAME), L"E"); },
        ui::Times::Once, ui::When::AtIdle);
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    // The dialog must be destroyed and no other dialog left open, whichever place failed.
    EXPECT_FALSE(IsWindow(editor.m_hWnd));
    EXPECT_TRUE(ui::openDialogs().empty());
  }
  // Neither failure may surface as a message box.
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace fennix::test
