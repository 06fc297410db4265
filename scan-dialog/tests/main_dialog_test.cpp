// The main dialog and its pages through the scripted user: the common
// settings read (checked) and written, the unit button, the source switch
// and its layout, the General page's area rules, saved configurations, the
// name dialog and the Options page's filtered prefix.
#include "dialog_fixture.h"

#include <layout_check.h>

#include <platform/files.h>
#include <platform/locale.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/shell.h>
#include <win/text.h>

#include <sys/stat.h>
#include <filesystem>

namespace mirvo {
namespace {

namespace ui = platform::ui;
using test::DialogTest;

constexpr int kNoAdf = 0x80;  // valid capabilities without ADF or duplex
std::wstring Documents() {
  wchar_t documents[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE);
  return documents;
}
int Selected(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
int ListSelected(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

class MainDialog : public DialogTest {
 protected:
  // Names the configuration the next name dialog saves.
  static ui::Hook NamingTheNextConfiguration(const std::wstring& name) {
    return ui::Hook(
        ui::Match::dialog(res::IDD_CONFIG_NAME),
        [name](HWND dialog) {
          HWND edit = ui::findControl(dialog, res::IDC_CONFIG_NAME_EDIT);
          SendMessageW(edit, EM_SETSEL, 0, -1);
          ui::type(edit, name);
          ui::click(dialog, res::IDC_CONFIG_SAVE_BUTTON);
        },
        ui::Times::Once, ui::When::AtIdle);
  }
};

TEST_F(MainDialog, CommonSettingsAreCheckedWhenReadAndWrittenOnExit) {
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, kNoAdf);
  WriteUi(L"CommonConfig", L"PaperSource", L"2");
  WriteUi(L"CommonConfig", L"ImageType", L"2");
  WriteUi(L"CommonConfig", L"ScanTo", L"");
  WriteUi(L"CommonConfig", L"FilePrefix", L"..\\..\\x");
  Run([&](HWND dialog, CMainDialog&) {
    EXPECT_EQ(Selected(Control(dialog, res::IDC_SOURCE_COMBO)), 0);
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, res::IDC_SOURCE_COMBO)));
    EXPECT_FALSE(IsWindowVisible(Control(dialog, res::IDC_DUPLEX_CHECK)));
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), L"Scan");
    EXPECT_EQ(Text(dialog, res::IDC_SCAN_TO_EDIT), Documents());
    EXPECT_EQ(Selected(Control(dialog, res::IDC_FORMAT_COMBO)), 0);
    // Enter and Esc leave the dialog open.
    ui::pressKey(Control(dialog, res::IDC_SOURCE_COMBO), VK_RETURN);
    ui::pressKey(Control(dialog, res::IDC_SOURCE_COMBO), VK_ESCAPE);
    EXPECT_TRUE(IsWindow(dialog));
  });
  EXPECT_EQ(ReadUi(L"CommonConfig", L"PaperSource"), L"1");
  EXPECT_EQ(ReadUi(L"CommonConfig", L"ImageType"), L"1");
  EXPECT_EQ(ReadUi(L"CommonConfig", L"FilePrefix"), L"Scan");
  EXPECT_EQ(ReadUi(L"CommonConfig", L"ScanTo"), Documents());

  // A prefix longer than the edit takes, and a folder too long for the
  // record, are refused whole, never cut.
  WriteUi(L"CommonConfig", L"FilePrefix", std::wstring(51, L'p'));
  WriteUi(L"CommonConfig", L"ScanTo", L"C:\\" + std::wstring(600, L'f'));
  WriteUi(L"CommonConfig", L"ImageType", L"4");
  Run([&](HWND dialog, CMainDialog&) {
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), L"Scan");
    EXPECT_EQ(Text(dialog, res::IDC_SCAN_TO_EDIT), Documents());
    EXPECT_EQ(Selected(Control(dialog, res::IDC_FORMAT_COMBO)), 2);
  });
}

// A UI INI file the user may not write: leaving the dialog, with Exit or its
// close box, says which settings were not saved and why, in a box and in the
// trace; the dialog closes, and the file stays as it was.
TEST_F(MainDialog, SettingsTheUiFileRefusesAreToldOnLeaving) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    bool (*leave)(HWND dialog);
  } ways[] = {
      {"Exit", [](HWND dialog) { return ui::click(dialog, res::IDC_EXIT_BUTTON); }},
      {"the close box", [](HWND dialog) { return ui::close(dialog); }},
  };
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, kNoAdf);
  WriteUi(L"CommonConfig", L"FilePrefix", L"Kept");
  const fs::path file = platform::hostPath(L"C:\\temp\\ui.ini");
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    platform::trace::Capture trace;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto messages = Run([](HWND, CMainDialog&) {}, {}, way.leave);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(L"Could not save the scan settings.\n\nAccess is denied."), std::wstring::npos)
        << messages[0];
    EXPECT_NE(messages[1].find(L"Could not save the saved scan configurations.\n\nAccess is denied."),
              std::wstring::npos)
        << messages[1];
    EXPECT_TRUE(trace.contains(L"Mirvo: could not save the scan settings: Access is denied."));
    EXPECT_TRUE(trace.contains(L"Mirvo: could not save the saved scan configurations: Access is denied."));
    EXPECT_EQ(ReadUi(L"CommonConfig", L"FilePrefix"), L"Kept");
    EXPECT_EQ(ReadUi(L"FBConfig", L"ConfigCount"), L"");
  }
}

// The machine folder refused for a moment (opened to all users) as the
// dialog opens, and back before it closes: the dialog could not read the
// scan settings or the saved configurations, says so once, and leaves the
// file as it is, byte for byte, whatever the user changed meanwhile.
TEST_F(MainDialog, SettingsItCouldNotReadAsItOpenedAreLeftAsTheyAre) {
  namespace fs = std::filesystem;
  Script<void (*)(int, int, int, int)>("ScriptPortStatus")(1, 0, 0, kNoAdf);
  const ui::Hook name = NamingTheNextConfiguration(L"Receipts");
  WriteUi(L"CommonConfig", L"FilePrefix", L"Mine");
  Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_MODE_COMBO), kGrey));
    ASSERT_TRUE(ui::click(dialog, res::IDC_SAVE_AS_BUTTON));
  });
  const fs::path file = platform::hostPath(L"C:\\temp\\ui.ini");
  ASSERT_EQ(ReadUi(L"FBConfig", L"ConfigCount"), L"2") << "Custom and the user's own";
  const std::string before = readFile(file);

  ASSERT_EQ(::chmod(machine().c_str(), 0777), 0);
  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
    EXPECT_EQ(SendMessageW(Control(dialog, res::IDC_CONFIG_LIST), LB_GETCOUNT, 0, 0), 6) << "the built-in entries";
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_MODE_COMBO), kBlackWhite));
  });
  ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
  EXPECT_EQ(messages, std::vector<std::wstring>{L"Could not read the scan settings and the saved scan configurations."
                                                L"\n\nThey are left as they are: changes made to them now are not "
                                                L"saved.\n\nAccess is denied."});
  EXPECT_EQ(readFile(file), before);

  // The next opening reads them.
  Run([&](HWND dialog, CMainDialog&) {
    EXPECT_EQ(SendMessageW(Control(dialog, res::IDC_CONFIG_LIST), LB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), L"Mine");
  });
}

TEST_F(MainDialog, TheUnitButtonCyclesAndThePagesFollow) {
  Run([&](HWND dialog, CMainDialog&) {
    const int start = CurrentSettings().nUnit;
    for (int press = 1; press <= 3; ++press) {
      ASSERT_TRUE(ui::click(dialog, res::IDC_UNIT_BUTTON));
      EXPECT_EQ(CurrentSettings().nUnit, (start + press) % 3);
      EXPECT_EQ(Selected(Control(dialog, res::IDC_UNIT_COMBO)), (start + press) % 3);
    }
  });
}

TEST_F(MainDialog, TheAdfHidesClearDisablesPreviewAndLaysOutFourteenInches) {
  EXPECT_EQ(CMainDialog::ScaleFor(600, 700, 11.693), 59);
  Run([&](HWND dialog, CMainDialog& main) {
    const int scale = main.PreviewScale();
    CRect preview;
    GetClientRect(Control(dialog, res::IDC_PREVIEW_WINDOW), &preview);
    EXPECT_EQ(preview.Width(), static_cast<int>(scale * 8.5));
    EXPECT_EQ(preview.Height(), static_cast<int>(scale * 11.693));
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_SOURCE_COMBO), 1));
    EXPECT_EQ(CurrentSettings().nPaperSource, kAdf);
    EXPECT_FALSE(IsWindowVisible(Control(dialog, res::IDC_CLEAR_BUTTON)));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, res::IDC_PREVIEW_BUTTON)));
    GetClientRect(Control(dialog, res::IDC_PREVIEW_WINDOW), &preview);
    EXPECT_EQ(preview.Height(), static_cast<int>(main.PreviewScale() * 14.0));
    EXPECT_TRUE(IsWindowVisible(Control(dialog, res::IDC_DUPLEX_CHECK)));
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_SOURCE_COMBO), 0));
    EXPECT_TRUE(IsWindowVisible(Control(dialog, res::IDC_CLEAR_BUTTON)));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, res::IDC_PREVIEW_BUTTON)));
  });
}

// Each page shows every one of its controls whole inside the tab control:
// on the ADF with duplex, the Duplex check box and its binding list too.
TEST_F(MainDialog, EveryControlOfThePagesLiesWhollyInsideItsPage) {
  Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_SOURCE_COMBO), 1));
    ASSERT_TRUE(IsWindowVisible(Control(dialog, res::IDC_DUPLEX_COMBO)));
    for (int inPage : {res::IDC_DUPLEX_COMBO, res::IDC_FORMAT_COMBO}) {
      HWND page = GetParent(Control(dialog, inPage));
      RECT area{};
      GetClientRect(page, &area);
      for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(page, &corner);
        r = {corner.x, corner.y, corner.x + r.right - r.left, corner.y + r.bottom - r.top};
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= area.right && r.bottom <= area.bottom)
            << "control " << GetDlgCtrlID(child) << " at " << r.left << "," << r.top << "-" << r.right << ","
            << r.bottom << " in a page of " << area.right << "x" << area.bottom;
      }
    }
  });
}

TEST_F(MainDialog, PaperSizesAndResolutionsOnTheAdf) {
  platform::setLocalePaperSizeForTest(DMPAPER_A4);
  Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_SOURCE_COMBO), 1));
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_RESOLUTION_COMBO), 1));  // 200dpi
    EXPECT_EQ(CurrentSettings().nResolution, 200);
    EXPECT_EQ(CurrentSettings().nLeftPixel, 23);  // A4 centred in the feeder
    HWND sizes = Control(dialog, res::IDC_SIZE_COMBO);
    const int legal = static_cast<int>(SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(L"Legal (8.5\" x 14\")")));
    ASSERT_GE(legal, 0);
    ASSERT_TRUE(ui::userChoose(sizes, legal));
    const tagScanSettings& s = CurrentSettings();
    EXPECT_EQ(s.nLeftPixel, 0);
    EXPECT_EQ(s.nWidthPixel, 1700);
    EXPECT_EQ(s.nHeightPixel, 2800);
    EXPECT_EQ(ListSelected(Control(dialog, res::IDC_CONFIG_LIST)), 3);  // the change went to Custom
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, res::IDC_WIDTH_EDIT)));
  });
  platform::setLocalePaperSizeForTest(std::nullopt);
}

TEST_F(MainDialog, TypedSizesAreHeldToTheirRange) {
  platform::setLocalePaperSizeForTest(DMPAPER_LETTER);
  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    HWND width = Control(dialog, res::IDC_WIDTH_EDIT);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"8.50");
    // Typing 9 over the whole text beeps and leaves the edit empty; leaving
    // the edit shows the range and brings the width back.
    const unsigned beeps = ui::beeps();
    SendMessageW(width, EM_SETSEL, 0, -1);
    ui::type(width, L"9");
    EXPECT_EQ(ui::beeps(), beeps + 1);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"");
    ui::click(dialog, res::IDC_MODE_COMBO);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"8.50");
    // Too many decimals and a minus sign are dropped silently.
    SendMessageW(width, EM_SETSEL, 0, -1);
    const unsigned beepsBefore = ui::beeps();
    ui::type(width, L"-5.123");
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"5.12");
    EXPECT_EQ(ui::beeps(), beepsBefore);
    ui::click(dialog, res::IDC_MODE_COMBO);
    EXPECT_DOUBLE_EQ(CurrentSettings().dWidthInch, 5.12);
    EXPECT_EQ(CurrentSettings().nPaperSize, kUserDefinedSize);
    EXPECT_EQ(CurrentSettings().nWidthPixel, PixelRound(5.12 * CurrentSettings().nResolution));
    // With the left edge at 1 inch a width of 8 would leave the page: put back silently.
    CurrentSettings().dLeftInch = 1.0;
    SendMessageW(width, EM_SETSEL, 0, -1);
    ui::type(width, L"8");
    ui::click(dialog, res::IDC_MODE_COMBO);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"5.12");
    // Pixels: the resolution's change shows at once.
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_UNIT_COMBO), kPixel));
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_RESOLUTION_COMBO), 0));
    const int at100 = _wtoi(Text(dialog, res::IDC_WIDTH_EDIT).c_str());
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_RESOLUTION_COMBO), 2));
    EXPECT_EQ(_wtoi(Text(dialog, res::IDC_WIDTH_EDIT).c_str()), at100 * 3);
    // A height below the least: the message in pixels.
    HWND height = Control(dialog, res::IDC_HEIGHT_EDIT);
    SendMessageW(height, EM_SETSEL, 0, -1);
    ui::type(height, L"50");
    ui::click(dialog, res::IDC_MODE_COMBO);
  });
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], L"The value is out of the range. Please enter a value from 0.30 to 8.50 inch.");
  EXPECT_EQ(messages[1], L"The value is out of the range. Please enter a value from 90 to 3508 pixel.");
  platform::setLocalePaperSizeForTest(std::nullopt);
}

TEST_F(MainDialog, SavedConfigurationsAreCreatedChosenDeletedAndReloaded) {
  const ui::Hook name = NamingTheNextConfiguration(L"Receipts");
  Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_MODE_COMBO), kGrey));
    ASSERT_TRUE(ui::click(dialog, res::IDC_SAVE_AS_BUTTON));
    EXPECT_EQ(SendMessageW(Control(dialog, res::IDC_CONFIG_LIST), LB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(ListSelected(Control(dialog, res::IDC_CONFIG_LIST)), 6);
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, res::IDC_DELETE_BUTTON)));
  });
  EXPECT_EQ(ReadUi(L"FBConfig", L"ConfigCount"), L"2");
  EXPECT_EQ(ReadUi(L"FBConfig", L"FBActive"), L"6");

  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    HWND list = Control(dialog, res::IDC_CONFIG_LIST);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(Selected(Control(dialog, res::IDC_MODE_COMBO)), kGrey);
    ASSERT_TRUE(ui::userChoose(list, 0));  // Editing Text (OCR): black and white, 300 dpi
    EXPECT_EQ(CurrentSettings().nPixelType, kBlackWhite);
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, res::IDC_DELETE_BUTTON)));
    ASSERT_TRUE(ui::userChoose(list, 6));
    ASSERT_TRUE(ui::click(dialog, res::IDC_DELETE_BUTTON));
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(ListSelected(list), 5);
  });
  EXPECT_EQ(messages,
            std::vector<std::wstring>{L"Are you sure you want to delete the scan configuration named \"Receipts\" ?"});
  EXPECT_EQ(ReadUi(L"FBConfig", L"ConfigCount"), L"1");
}

TEST_F(MainDialog, TheNameDialogRefusesEmptyAndBuiltInNamesAndAsksBeforeReplacing) {
  // The names tried at each opening of the name dialog; the last one is accepted.
  const std::vector<std::vector<std::wstring>> openings = {{L"   ", L"  Custom...  ", L"mine"}, {L"MINE"}};
  size_t opening = 0;
  ui::Hook name(
      ui::Match::dialog(res::IDD_CONFIG_NAME),
      [&](HWND dialog) {
        HWND edit = ui::findControl(dialog, res::IDC_CONFIG_NAME_EDIT);
        for (const std::wstring& tried : openings.at(opening)) {
          SendMessageW(edit, EM_SETSEL, 0, -1);
          ui::type(edit, tried);
          ui::click(dialog, res::IDC_CONFIG_SAVE_BUTTON);
        }
        ++opening;
      },
      ui::Times::Always, ui::When::AtIdle);
  const auto messages = Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::click(dialog, res::IDC_SAVE_AS_BUTTON));  // blanks, Custom..., then "mine"
    ASSERT_TRUE(ui::click(dialog, res::IDC_SAVE_AS_BUTTON));  // "MINE" replaces "mine"
    HWND list = Control(dialog, res::IDC_CONFIG_LIST);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 7);
    wchar_t text[64] = {};
    SendMessageW(list, LB_GETTEXT, 6, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"MINE");
  });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], L"Please enter the valid scan configuration name.");
  EXPECT_EQ(messages[1], L"Cannot overwrite the default configuration.");
  EXPECT_EQ(messages[2],
            L"The scan configuration named \"MINE\" already exists.\nAre you sure you want to replace this existing "
            L"configuration?");
}

TEST_F(MainDialog, ThePrefixRefusesFileNameCharacters) {
  Run([&](HWND dialog, CMainDialog&) {
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_TABS), 1));
    HWND prefix = Control(dialog, res::IDC_PREFIX_EDIT);
    SendMessageW(prefix, EM_SETSEL, 0, -1);
    const unsigned beeps = ui::beeps();
    ui::type(prefix, L"a:b/c");
    EXPECT_EQ(ui::beeps(), beeps + 2);
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), L"abc");
    ui::setClipboardText(L"x:y");
    SendMessageW(prefix, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), L"abc");
    SendMessageW(prefix, EM_SETSEL, 0, -1);
    SendMessageW(prefix, WM_CLEAR, 0, 0);
    ui::setClipboardText(std::wstring(60, L'q'));
    SendMessageW(prefix, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(dialog, res::IDC_PREFIX_EDIT), std::wstring(50, L'q'));
    ui::click(dialog, res::IDC_FORMAT_COMBO);
    EXPECT_EQ(std::wstring(CurrentSettings().szFilePrefix), std::wstring(50, L'q'));
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_FORMAT_COMBO), 1));
    EXPECT_EQ(CurrentSettings().nImageType, kTiff);
  });
  EXPECT_EQ(ReadUi(L"CommonConfig", L"FilePrefix"), std::wstring(50, L'q'));
  EXPECT_EQ(ReadUi(L"CommonConfig", L"ImageType"), L"3");
}

TEST_F(MainDialog, BrowsingAndPastingNumbers) {
  CreateDirectoryW(L"C:\\chosen", nullptr);
  ui::Hook browser(
      ui::Match::titled(L"Browse For Folder"),
      [](HWND dialog) {
        ui::type(ui::findControl(dialog, kBrowseFolderEdit), L"C:\\chosen");
        ui::click(dialog, IDOK);
      },
      ui::Times::Once, ui::When::AtIdle);
  platform::setLocalePaperSizeForTest(DMPAPER_LETTER);
  Run([&](HWND dialog, CMainDialog&) {
    HWND width = Control(dialog, res::IDC_WIDTH_EDIT);
    // A pasted number beyond the greatest width beeps; one within it is taken whole.
    const unsigned beeps = ui::beeps();
    SendMessageW(width, EM_SETSEL, 0, -1);
    SendMessageW(width, WM_CLEAR, 0, 0);
    ui::setClipboardText(L"12");
    SendMessageW(width, WM_PASTE, 0, 0);
    EXPECT_EQ(ui::beeps(), beeps + 1);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"");
    ui::setClipboardText(L"5.5");
    SendMessageW(width, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(dialog, res::IDC_WIDTH_EDIT), L"5.5");
    DWORD start = 0, end = 0;
    SendMessageW(width, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    // Browse: the chosen folder goes into the edit and the settings at once.
    ASSERT_TRUE(ui::userChoose(Control(dialog, res::IDC_TABS), 1));
    ASSERT_TRUE(ui::click(dialog, res::IDC_BROWSE_BUTTON));
    EXPECT_EQ(Text(dialog, res::IDC_SCAN_TO_EDIT), L"C:\\chosen");
    EXPECT_EQ(std::wstring(CurrentSettings().szScanTo), L"C:\\chosen");
  });
  EXPECT_EQ(browser.runs(), 1);
  platform::setLocalePaperSizeForTest(std::nullopt);
}

// Every dialog template of Mirvo, laid out by the template alone: no control
// covers another.
TEST(MirvoDialogs, NoTemplateLaysOneControlOverAnother) { EXPECT_EQ(layout::templatesCovering(nullptr), ""); }

}  // namespace
}  // namespace mirvo
