// The settings page in the simulated host's tab control, driven through the
// scripted user and the host's messages.
#include "HostMessages.h"
#include "RecordText.h"
#include "ScanConfigStore.h"
#include "page_fixtures.h"
#include "quorra_test_support.h"

#include "../res/resource.h"

#include <devsim/device.h>
#include <devsim/testing.h>
#include <devsim_scanner/device_hook.h>
#include <platform/files.h>
#include <platform/locale.h>
#include <platform/ui.h>
#include <platform/utf8.h>
#include <platform/window_manager.h>
#include <win/profile.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;
using quorra::test::QualityPageTest;
using quorra::test::ReadPreview;
using quorra::test::SettingsPageTest;
using quorra::test::TempFolder;
using quorra::test::TwainHost;

// Message boxes from any thread, answered and kept. What the hook touches is
// shared with it, so a box answered after the test has ended touches nothing
// freed.
class Boxes {
 public:
  // The hook matches every message box on any thread and stays armed for all of them. Its callback
  // holds its own copy of `seen_`, so the record it writes into lives as long as the callback
  // does, not just as long as this object. Each box is answered with `answer`, which is IDOK
  // unless the test asks for another button, such as IDYES for a yes/no question.
  explicit Boxes(int answer = IDOK)
      : seen_(std::make_shared<Seen>()),
        hook_(
            ui::Match::messageBox(),
            [seen = seen_, answer](HWND box) {
              // Only a box whose details can be read is recorded. The box is answered either way,
              // so an unreadable one still closes instead of blocking its thread.
              if (auto info = ui::messageBoxInfo(box)) {
                // The lock is needed because the callback can run on the box's own thread while
                // the test thread reads the same vectors in Shown or WaitFor.
                std::lock_guard lock(seen->mutex);
                seen->boxes.push_back(box);
                seen->texts.push_back(info->text);
              }
              ui::answer(box, answer);
            },
            ui::Times::Always) {}
  // Returns a copy taken under the lock, so the caller can index it safely while later boxes are
  // still being added.
  std::vector<std::wstring> Shown() const {
    std::lock_guard lock(seen_->mutex);
    return seen_->texts;
  }
  // Waits until `count` boxes have been shown and all of them are gone: a box
  // shown from its own thread disables the page until that thread closes it,
  // so the page takes the user again only then.
  bool WaitFor(size_t count) const {
    // The predicate takes the lock on every poll and compares with `>=`, so a box beyond `count`
    // does not keep the wait from ending. For example, WaitFor(2) after a second warning ends only
    // once both boxes are recorded and neither handle is still a window.
    return quorra::test::HandleMessagesUntil([&] {
      std::lock_guard lock(seen_->mutex);
      return seen_->boxes.size() >= count &&
             std::none_of(seen_->boxes.begin(), seen_->boxes.end(), [](HWND box) { return IsWindow(box); });
    });
  }

 private:
  // State shared with the hook's callback. `boxes` and `texts` are pushed together under `mutex`,
  // so entry i of each describes the same box.
  struct Seen {
    std::mutex mutex;
    std::vector<HWND> boxes;
    std::vector<std::wstring> texts;
  };
  // Declared before `hook_`, so it is built first: the hook's callback captures it during
  // construction. It is also destroyed after the hook.
  std::shared_ptr<Seen> seen_;
  ui::Hook hook_;
};

// The first call must create the page inside the host's tab control. A later call with a different
// owner and record must reuse that same page and tab and only load the new record.
TEST_F(SettingsPageTest, TheFirstCallEmbedsThePageTheNextRebinds) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(GetParent(page), host->tab.m_hWnd);
  EXPECT_EQ(host->tab.GetItemCount(), 2);
  // TCIF_TEXT with a 32-character buffer makes GetItem copy the second tab's label into `text`.
  TCITEMW item{};
  wchar_t text[32] = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 32;
  host->tab.GetItem(1, &item);
  EXPECT_EQ(std::wstring(text), L"画質詳細設定");
  EXPECT_EQ(Text(IDC_SCANNER_LABEL), L"ｽｷｬﾅｰ：");
  // The page opens on the glass Custom configuration, and tells the host.
  EXPECT_EQ(RecordName(host->record), L"任意設定...");
  EXPECT_EQ(host->record.Resolution, 100);
  // The area message must be the last one the host receives after the page opens.
  ASSERT_FALSE(host->Received(WM_AREA_CHANGED).empty());
  EXPECT_EQ(host->log.back().message, static_cast<UINT>(WM_AREA_CHANGED));
  EXPECT_FALSE(host->Received(WM_IMAGE_MODE_CHANGED).empty());

  // A second call with another record and owner: no new tab, that record shown.
  HWND other = CreateWindowExW(0, L"QuorraTestHost", L"Other", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  // A second record, grey at 200 dpi. Both the typed and the chosen resolution are set so that the
  // page shows 200 in the edit box.
  ScanSettingRecord second = TwainHost::DefaultRecord();
  second.ImageMode = kModeGrey;
  second.Resolution = second.ResolutionChoice = 200;
  // Cleared so that only the messages caused by the second call are examined.
  host->log.clear();
  // The handle returned must be the existing page, not a new one.
  EXPECT_EQ(host->Call(other, &second), page);
  EXPECT_EQ(host->tab.GetItemCount(), 2);
  // In the mode list, grey is index 1 and black and white is index 2, as the next test uses.
  EXPECT_EQ(Selection(IDC_MODE_LIST), 1);
  EXPECT_EQ(Text(IDC_RESOLUTION_EDIT), L"200");
  // Only the messages addressed to the new owner window are collected here.
  std::vector<UINT> toOther;
  for (const auto& m : host->log)
    if (m.window == other) toOther.push_back(m.message);
  EXPECT_NE(std::find(toOther.begin(), toOther.end(), WM_IMAGE_MODE_CHANGED), toOther.end());
  EXPECT_NE(std::find(toOther.begin(), toOther.end(), WM_SCANNER_CHANGED), toOther.end());
  const auto settings = host->Received(WM_SETTINGS_CHANGED);
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.back().window, other);
  // A settings message sent because of a rebinding must carry no area command.
  EXPECT_EQ(settings.back().record->AreaCommand, nullptr);
  DestroyWindow(other);
}

// Choosing black and white must change the record and send exactly one mode message, with the mode
// in lParam. Choosing it again must send nothing.
TEST_F(SettingsPageTest, TheModeListChangesTheRecordAndTheCustomEntry) {
  Open();
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));
  EXPECT_EQ(host->record.ImageMode, kModeBlackWhite);
  const auto modes = host->Received(WM_IMAGE_MODE_CHANGED);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].lParam, kModeBlackWhite);
  // Black and white on the glass keeps the resolutions up to 19200 dpi.
  EXPECT_EQ(SendMessageW(Control(IDC_RESOLUTION_LIST), CB_GETCOUNT, 0, 0), 14);
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));
  EXPECT_TRUE(host->log.empty()) << "the mode already shown changes nothing";
}

// The record is passed by pointer, so the page lowers the caller's own copy from 1200 to 600 dpi.
// The resolution list shrinks to 9 entries, and the unit message carries the new 600 in lParam.
TEST_F(SettingsPageTest, MoireReductionLimitsTheResolution) {
  Open();
  ScanSettingRecord record = TwainHost::DefaultRecord();
  record.MoireReduction = 1;
  record.Resolution = record.ResolutionChoice = 1200;
  host->log.clear();
  host->Call(nullptr, &record);
  EXPECT_EQ(record.Resolution, 600);
  EXPECT_EQ(SendMessageW(Control(IDC_RESOLUTION_LIST), CB_GETCOUNT, 0, 0), 9);
  const auto units = host->Received(WM_UNIT_CHANGED);
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units[0].lParam, 600);
}

// `boxes` is created after Open and before the typing, so its hook is already armed when the
// warning appears. 74 is one below the 75 dpi minimum named in the warning.
TEST_F(SettingsPageTest, TypedResolutions) {
  Open();
  Boxes boxes;
  ASSERT_NO_FATAL_FAILURE(Type(IDC_RESOLUTION_EDIT, L"74"));
  // The test waits for the box to be shown and closed, so Shown()[0] exists and the page takes
  // input again.
  ASSERT_TRUE(boxes.WaitFor(1));
  EXPECT_EQ(boxes.Shown()[0], L"その数値は対象外です。75から19200 dpi.の範囲で入力してください");
  EXPECT_EQ(Text(IDC_RESOLUTION_EDIT), L"100");
  EXPECT_EQ(host->record.Resolution, 100);

  host->log.clear();
  // 250 is not one of the list's entries, so the record's choice becomes the user-resolution
  // value, and the list shows its user-defined entry.
  ASSERT_NO_FATAL_FAILURE(Type(IDC_RESOLUTION_EDIT, L"250"));
  EXPECT_EQ(host->record.Resolution, 250);
  EXPECT_EQ(host->record.ResolutionChoice, kUserResolution);
  wchar_t chosen[32] = {};
  GetWindowTextW(Control(IDC_RESOLUTION_LIST), chosen, 32);
  EXPECT_EQ(std::wstring(chosen), L"ﾕｰｻﾞｰ指定");
  const auto changed = host->Received(WM_RESOLUTION_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].lParam, 250);
}

TEST_F(SettingsPageTest, SizesInEachUnit) {
  Open();
  Boxes boxes;
  struct Case {
    int unit;
    int resolution;
    const wchar_t* typed;
    double width;            // inches afterwards
    const wchar_t* warning;  // or none
  };
  // Pixel limits follow the resolution: at 300 dpi, 0.30 in × 300 = 90 and 8.50 in × 300 = 2550,
  // which is why 89 is refused.
  const Case cases[] = {
      {kUnitInch, 100, L"8.5", 8.5, nullptr},
      {kUnitInch, 100, L"8.51", 8.5, nullptr},  // the last digit beeps: the field keeps 8.5
      {kUnitInch, 100, L"0.2", 8.5, L"その数値は対象外です。0.30から8.50 インチ.の範囲で入力してください"},
      {kUnitCm, 100, L"21.59", 8.5, nullptr},
      {kUnitCm, 100, L"10", 10 / 2.54, nullptr},
      {kUnitPixel, 300, L"89", 10 / 2.54, L"その数値は対象外です。90から2550 ピクセル.の範囲で入力してください"},
      {kUnitPixel, 300, L"1500", 5.0, nullptr},
  };
  // A running count of warnings, because WaitFor takes the total number of boxes seen so far, not
  // the number of new ones.
  size_t warnings = 0;
  // A snapshot of the system's beep counter, so only the beeps of these cases are counted.
  const unsigned beepsBefore = ui::beeps();
  for (const Case& c : cases) {
    ASSERT_TRUE(ui::userChoose(Control(IDC_UNIT_LIST), c.unit));
    // The resolution is typed only when it differs from the record. The pixel cases need 300 dpi,
    // and retyping an unchanged value would cause extra messages.
    if (host->record.Resolution != c.resolution) {
      ASSERT_NO_FATAL_FAILURE(Type(IDC_RESOLUTION_EDIT, std::to_wstring(c.resolution)));
    }
    ASSERT_NO_FATAL_FAILURE(Type(IDC_WIDTH_EDIT, c.typed));
    EXPECT_NEAR(host->record.Width, c.width, 1e-9) << c.typed;
    // A refused value must raise one more box, while an accepted one must make the size
    // user-defined and copy the width into the area.
    if (c.warning) {
      ASSERT_TRUE(boxes.WaitFor(++warnings)) << c.typed;
      EXPECT_EQ(boxes.Shown().back(), c.warning);
    } else {
      EXPECT_EQ(host->record.PaperSize, kUserPaperSize) << c.typed;
      EXPECT_EQ(host->record.AreaWidth, host->record.Width);
    }
  }
  // No box beyond the expected warnings may have appeared.
  EXPECT_EQ(boxes.Shown().size(), warnings);
  // Only the "8.51" case beeps. Out-of-range values warn with a box instead.
  EXPECT_EQ(ui::beeps() - beepsBefore, 1u);
}

// List index 3 stores paper code 4, so list position and code differ. Converting 8.5 × 11 in gives
// 21.59 × 27.94 cm, and 8.5 in at 100 dpi gives 850 px.
TEST_F(SettingsPageTest, AStandardSizeAndTheUnitShown) {
  Open();
  ASSERT_TRUE(ui::userChoose(Control(IDC_SIZE_LIST), 3));  // LT(8 1/2 x 11 in)
  EXPECT_EQ(host->record.PaperSize, 4);
  EXPECT_EQ(host->record.Width, 8.5);
  EXPECT_EQ(host->record.AreaHeight, 11.0);
  ASSERT_TRUE(ui::userChoose(Control(IDC_UNIT_LIST), kUnitCm));
  EXPECT_EQ(Text(IDC_WIDTH_EDIT), L"21.59");
  EXPECT_EQ(Text(IDC_HEIGHT_EDIT), L"27.94");
  ASSERT_TRUE(ui::userChoose(Control(IDC_UNIT_LIST), kUnitPixel));
  EXPECT_EQ(Text(IDC_WIDTH_EDIT), L"850");  // at 100 dpi
  const auto units = host->Received(WM_UNIT_CHANGED);
  ASSERT_FALSE(units.empty());
  // The unit message carries the new unit in wParam.
  EXPECT_EQ(units.back().wParam, static_cast<WPARAM>(kUnitPixel));
}

// Each case chooses LT before A4, so A4 is always a real change even when the previous case left
// A4 selected. A host area widened by 0.04 in keeps the standard size code, while 0.05 in turns
// the size user-defined.
TEST_F(SettingsPageTest, TheHostsAreaMessages) {
  Open();
  struct Case {
    double areaWidth;
    int paperSize;
  };
  for (const Case& c : {Case{0.04, 6}, Case{0.05, kUserPaperSize}}) {
    ASSERT_TRUE(ui::userChoose(Control(IDC_SIZE_LIST), 3));  // LT
    ASSERT_TRUE(ui::userChoose(Control(IDC_SIZE_LIST), 5));  // A4
    ScanSettingRecord area = host->record;
    area.AreaWidth = 8.268 + c.areaWidth;
    area.AreaLeft = 12;
    // The host's area arrives by pointer in lParam, and the page copies the area's width and left
    // edge into the record.
    SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(host->record.PaperSize, c.paperSize) << c.areaWidth;
    EXPECT_EQ(host->record.Width, 8.268 + c.areaWidth);
    EXPECT_EQ(host->record.AreaLeft, 12);
  }
  // Area commands: add two tabs, remove one, then remove through the button.
  ScanSettingRecord area = host->record;
  // Sent twice, the same command adds two scan-task tabs to the first one. That makes three, with
  // the last selected.
  AreaCommandPair command{0, 2};
  area.AreaCommand = &command;
  SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
  SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
  const HWND tasks = Control(IDC_SCAN_TASKS);
  EXPECT_EQ(SendMessageW(tasks, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(tasks, TCM_GETCURSEL, 0, 0), 2);
  host->log.clear();
  // Removing through the button must report the removal to the host as a command with index 2 and
  // op 3. It must then clear the record's command pointer again and select the tab before the
  // removed one.
  ASSERT_TRUE(ui::click(page, IDC_REMOVE_TASK));
  EXPECT_EQ(SendMessageW(tasks, TCM_GETITEMCOUNT, 0, 0), 2);
  const auto removed = host->Received(WM_SETTINGS_CHANGED);
  ASSERT_EQ(removed.size(), 1u);
  ASSERT_TRUE(removed[0].command.has_value());
  EXPECT_EQ(removed[0].command->index, 2);
  EXPECT_EQ(removed[0].command->op, 3);
  EXPECT_EQ(host->record.AreaCommand, nullptr);
  const auto selected = host->Received(WM_SCANTASK_SELECTED);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].wParam, 1u);

  // The host switches cropping off; another tab request changes nothing.
  host->record.AutoCrop = 1;
  SendMessageW(page, WM_CLEAR_AUTOCROP, 0, 0);
  EXPECT_EQ(host->record.AutoCrop, 0);
  EXPECT_EQ(SendMessageW(page, WM_HOST_QUERY, 0, 0), 0);
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 2, 0);
  EXPECT_TRUE(IsWindowVisible(page));
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 1, 0);
  EXPECT_FALSE(IsWindowVisible(page));
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 0, 0);
  EXPECT_TRUE(IsWindowVisible(page));
  // The unit message takes the unit in wParam and writes it to the record.
  SendMessageW(page, WM_SELECT_UNIT, kUnitCm, 0);
  EXPECT_EQ(host->record.Unit, kUnitCm);
}

// With lParam 0 and wParam 3 the page reads the size that the host already wrote into the record.
// It copies Width and Height into the area, then sends area, unit and cropping messages in that
// order.
TEST_F(SettingsPageTest, TheHostsCroppingNotice) {
  Open();
  ASSERT_TRUE(ui::click(page, IDC_AUTO_CROP));
  EXPECT_EQ(host->record.AutoCrop, 1);
  EXPECT_EQ(host->record.PaperSize, kUserPaperSize);
  // The host cropped its preview: the record holds the cropped size.
  host->record.Width = 4.25;
  host->record.Height = 5.5;
  host->log.clear();
  SendMessageW(page, WM_SETTINGS_CHANGED, 3, 0);
  EXPECT_EQ(host->record.AreaWidth, 4.25);
  EXPECT_EQ(host->record.AreaHeight, 5.5);
  std::vector<UINT> sent;
  for (const auto& m : host->log) sent.push_back(m.message);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(std::vector<UINT>(sent.begin(), sent.begin() + 3),
            (std::vector<UINT>{WM_AREA_CHANGED, WM_UNIT_CHANGED, WM_AUTOCROP_CHANGED}));
  EXPECT_EQ(host->log[2].wParam, 0u) << "cropping is on";
  // 4.25 in × 2.54 = 10.795 cm, shown with two decimals.
  EXPECT_EQ(Text(IDC_WIDTH_EDIT), L"10.80") << "in centimetres, the unit of the A4 configurations";
}

// Built-in entries cannot be saved as or deleted, so both buttons start disabled. Any change moves
// the selection to the Custom entry at index 5.
TEST_F(SettingsPageTest, ChoosingAConfigurationAndKeepingItAcrossOpenings) {
  Open();
  const HWND list = Control(IDC_CONFIG_LIST);
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(list, 0));  // "文字(OCR用)": black and white, 300 dpi
  EXPECT_EQ(RecordName(host->record), L"文字(OCR用)");
  EXPECT_EQ(host->record.ImageMode, kModeBlackWhite);
  EXPECT_EQ(host->record.Resolution, 300);
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SAVE_AS)));
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_DELETE)));
  EXPECT_FALSE(host->Received(WM_AUTOCROP_CHANGED).empty());

  // A change goes to the Custom entry, which becomes the chosen one.
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 1));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 5);
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SAVE_AS)));

  // Save As with a name of the user's own.
  ui::Hook naming(ui::Match::dialog(IDD_SCAN_CONFIG), [](HWND dialog) {
    const HWND edit = ui::findControl(dialog, IDC_NAME_EDIT);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ui::type(edit, L"  Receipts ");
    ui::click(dialog, IDC_NAME_SAVE);
  });
  ASSERT_TRUE(ui::click(page, IDC_SAVE_AS));
  EXPECT_EQ(naming.runs(), 1);
  // There are six built-in entries plus the new one, and a user entry can be deleted.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 7);
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_DELETE)));

  // Closing the host's window stores the lists.
  DestroyWindow(host->owner);
  // Closing the owner writes only the user's entries. There is one, and the active index 6 points
  // at it, just past the six built-in entries.
  EXPECT_EQ(ProfileValue(L"Config_Reflect", L"ConfigCount"), L"1");
  EXPECT_EQ(ProfileValue(L"Config_Reflect", L"FBActive"), L"6");
  tagSettingStructEx saved{};
  ASSERT_TRUE(CScanConfigStore::Decode(ProfileValue(L"Config_Reflect", L"Item0"), saved));
  EXPECT_EQ(RecordName(saved.settings), L"Receipts");
  EXPECT_EQ(saved.settings.ImageMode, kModeGrey);
  // The stored record must not keep an area-command pointer.
  EXPECT_EQ(saved.settings.AreaCommand, nullptr);
}

// A profile the user may not write: closing the host's window says that the
// configurations were not saved and why, and the profile stays as it was.
TEST_F(SettingsPageTest, ConfigurationsTheProfileRefusesAreToldOnClosing) {
  namespace fs = std::filesystem;
  // ProfileFile is a Windows path, and hostPath gives the real file so that its permissions can be
  // changed.
  const fs::path file = platform::hostPath(ProfileFile());
  fs::create_directories(file.parent_path());
  // The section is written first, so the file exists. The page opens before the file turns
  // read-only, so only the write at closing fails.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Config_Reflect", L"ConfigCount", L"0", ProfileFile().c_str()));
  Open();
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ui::AnsweredBoxes boxes;
  DestroyWindow(host->owner);
  // Write access is restored only after the close has tried to write and failed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, L"Could not save the saved scan configurations.\n\nAccess is denied.");
  EXPECT_EQ(boxes.shown[0].icon(), static_cast<UINT>(MB_ICONERROR));
  // Nothing was written for the feeder's section either.
  EXPECT_EQ(ProfileValue(L"Config_ADF", L"ConfigCount"), L"");
}

// A scanner-list file that cannot be written (here: a read-only one): the
// search the page makes as it opens, and closing the host's window, each say
// that the list of scanners was not saved and why.
TEST_F(SettingsPageTest, AScannerListTheFileRefusesIsTold) {
  namespace fs = std::filesystem;
  // The scanner list lives beside the profile. It is saved empty and then made read-only, so the
  // search made at opening cannot store what it finds.
  const fs::path file = platform::hostPath(ProfileFile()).parent_path() / "ScannerList.dat";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(SaveScannerList(platform::windowsPath(file), {}));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Armed before Open, because the first refusal already comes during opening.
  ui::AnsweredBoxes boxes;
  Open();
  ASSERT_EQ(boxes.shown.size(), 1u);
  DestroyWindow(host->owner);
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const auto& box : boxes.shown) {
    EXPECT_EQ(box.text, L"Could not save the list of scanners.\n\nAccess is denied.");
    EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONERROR));
  }
}

// The machine folder refused for a moment (opened to all users) as the page
// opens, and back before the host's dialog closes: the page could not read
// the saved configurations, the list of scanners or the chosen scanner, says
// so once, and leaves each as it is, byte for byte, whatever the user
// changed meanwhile; the next opening finds them. So does a list that cannot
// be read for good (a folder has its name), which is then never saved over.
TEST_F(SettingsPageTest, WhatThePageCouldNotReadAsItOpenedIsLeftAsItIs) {
  namespace fs = std::filesystem;
  // Three files hold the user's state: the configurations, the list of scanners and the chosen
  // scanner. Each is written before the page opens and compared byte for byte afterwards.
  const fs::path folder = platform::hostPath(ProfileFile()).parent_path();
  const fs::path profile = folder / "TwainProfile.ini", list = folder / "ScannerList.dat",
                 choice = folder / "TwainConfig.ini";
  fs::create_directories(folder);
  // The user's own: a saved configuration, a scanner found before, the chosen scanner.
  CScanConfigStore store;
  store.LoadDefaults(true);
  // Entry 5 of the glass defaults is the Custom entry. A copy of it becomes the user's own entry,
  // and Add reports one user entry.
  tagSettingStructEx mine = store.Entries(kSourceGlass)[5];
  SetRecordName(mine.settings, L"Receipts");
  mine.settings.ImageMode = kModeGrey;
  ASSERT_EQ(store.Add(kSourceGlass, nullptr, mine), 1);
  ASSERT_TRUE(store.Save(ProfileFile()));
  std::vector<tagDeviceInfo> scanners(1);
  SetDeviceAddress(scanners[0], platform::fromUtf8(devsim::testing::testAddress(9)));
  ASSERT_TRUE(SaveScannerList(platform::windowsPath(list), scanners));
  const std::wstring usbScanner = L"\\\\?\\usb#vid_1c4e&pid_0463#7";
  ASSERT_TRUE(
      WritePrivateProfileStringW(L"Device", L"Default", usbScanner.c_str(), platform::windowsPath(choice).c_str()));
  // A snapshot of all three files' bytes, taken before and after the failed opening.
  const auto contents = [&] {
    return std::vector<std::vector<uint8_t>>{quorra::test::ReadBytes(profile), quorra::test::ReadBytes(list),
                                             quorra::test::ReadBytes(choice)};
  };
  const auto before = contents();

  const fs::path machine = dir / "machine";
  ui::AnsweredBoxes boxes;
  // The machine folder is opened to all users only around Open. The page refuses to read while
  // that lasts, and the folder is back to 0700 before the user changes anything and the dialog
  // closes.
  ASSERT_EQ(::chmod(machine.c_str(), 0777), 0);
  const HWND opened = Open();
  ASSERT_EQ(::chmod(machine.c_str(), 0700), 0);
  ASSERT_NE(opened, nullptr);
  // A change in the settings gives the page something it would save on closing.
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));  // the user changes the settings and closes
  host.reset();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            L"Could not read the saved scan configurations, the list of scanners and the chosen scanner.\n\n"
            L"They are left as they are: changes made to them now are not saved.\n\nAccess is denied.");
  // The page must show a single warning that names all three files, and the bytes of all three
  // must be unchanged.
  EXPECT_EQ(boxes.shown[0].icon(), static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(contents(), before);

  // The next opening reads them.
  host.emplace();
  ASSERT_NE(Open(), nullptr);
  // The second opening reads the Receipts entry again: six built-in entries plus one. It raises no
  // second box.
  EXPECT_EQ(SendMessageW(Control(IDC_CONFIG_LIST), LVM_GETITEMCOUNT, 0, 0), 7);
  EXPECT_EQ(boxes.shown.size(), 1u);
  host.reset();

  // A list that cannot be read for good: the page says so at each opening,
  // and its searches are kept from it.
  fs::remove(list);
  fs::create_directory(list);
  host.emplace();
  ASSERT_NE(Open(), nullptr);
  host.reset();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text,
            L"Could not read the list of scanners.\n\n"
            L"They are left as they are: changes made to them now are not saved.\n\nAccess is denied.");
  EXPECT_TRUE(fs::is_directory(list));
}

// A saved entry whose values lie outside what the pages store (a damaged or
// hand-edited profile) reaches the host repaired when the user chooses it:
// neither the record nor any record the host is shown meanwhile holds them.
// Its separate-gammas flag is sound whatever its value: not 0, its colour
// gammas apply.
TEST_F(SettingsPageTest, ChoosingADamagedEntryHandsTheHostOnlySoundValues) {
  // Every field below is set outside the values the pages store. Only the colour gammas are kept
  // sound, so that they must reach the preview unchanged.
  CScanConfigStore defaults;
  defaults.LoadDefaults(true);
  tagSettingStructEx damaged = defaults.Entries(kSourceGlass)[5];
  SetRecordName(damaged.settings, L"Damaged");
  ScanSettingRecord& bad = damaged.settings;
  bad.Resolution = bad.ResolutionChoice = 0;
  bad.MoirePattern = 8;
  bad.MoireReduction = bad.SeparateGamma = bad.JpegTransfer = bad.ToneFlag = bad.Duplex = 7;
  bad.Saturation = 500;
  bad.Hue = -999;
  bad.GammaRed = 2.2, bad.GammaGreen = 1.8, bad.GammaBlue = 0.8;
  // The entry is marked as the user's, so it loads after the six built-in entries at index 6.
  damaged.UserEntry = 1;
  std::filesystem::create_directories(platform::hostPath(ProfileFile()).parent_path());
  WritePrivateProfileStringW(L"Config_Reflect", L"ConfigCount", L"1", ProfileFile().c_str());
  WritePrivateProfileStringW(L"Config_Reflect", L"Item0", CScanConfigStore::Encode(damaged).c_str(),
                             ProfileFile().c_str());
  CDib preview;
  // 3937 pixels per metre is about 100 dpi.
  ReadPreview(
      preview, 4, 2, [](int, int) { return RGB(250, 128, 10); }, 3937);
  host->preview = &preview;
  Open();
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(Control(IDC_CONFIG_LIST), 6));
  ASSERT_EQ(RecordName(host->record), L"Damaged");
  // These are the values the damaged fields are expected to become.
  const auto expectSound = [](const ScanSettingRecord& s, const std::string& where) {
    EXPECT_EQ(s.Resolution, 100) << where;
    EXPECT_EQ(s.ResolutionChoice, 100) << where;
    EXPECT_EQ(s.MoirePattern, 0) << where;
    EXPECT_EQ(s.MoireReduction, 0) << where;
    EXPECT_EQ(s.JpegTransfer, 0) << where;
    EXPECT_EQ(s.ToneFlag, 1) << where;
    EXPECT_EQ(s.Duplex, 0) << where;
    EXPECT_EQ(s.Saturation, 0) << where;
    EXPECT_EQ(s.Hue, 0) << where;
  };
  expectSound(host->record, "the record");
  // SeparateGamma 7 is kept as it stands, and the three colour gammas reach the preview unchanged.
  EXPECT_EQ(host->record.SeparateGamma, 7);
  EXPECT_EQ(preview.m_dGammaRed, 2.2);
  EXPECT_EQ(preview.m_dGammaGreen, 1.8);
  EXPECT_EQ(preview.m_dGammaBlue, 0.8);
  ASSERT_FALSE(host->Received(WM_AREA_CHANGED).empty());
  // Every logged message that carries a record is checked, not only the final record.
  for (const auto& m : host->log)
    if (m.record) expectSound(*m.record, "message " + std::to_string(m.message));
}

TEST_F(SettingsPageTest, DeletingAUserEntry) {
  Open();
  // The delete question is answered yes, so the entry is removed.
  Boxes boxes(IDYES);
  ui::Hook naming(ui::Match::dialog(IDD_SCAN_CONFIG), [](HWND dialog) {
    const HWND edit = ui::findControl(dialog, IDC_NAME_EDIT);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ui::type(edit, L"Mine");
    ui::click(dialog, IDC_NAME_SAVE);
  });
  ASSERT_TRUE(ui::click(page, IDC_SAVE_AS));
  const HWND list = Control(IDC_CONFIG_LIST);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 7);
  ASSERT_TRUE(ui::click(page, IDC_DELETE));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0], L"スキャナー設定 \"Mine\"を削除してもよろしいですか？");
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 6);
  // After the deletion the Custom entry at index 5 is selected, and its record goes to the host.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 5);
  EXPECT_EQ(RecordName(host->record), L"任意設定...");
}

// The question whether to overwrite a configuration of the same name, gone
// unanswered (0: its box went, as when the user's session ends under it),
// overwrites nothing: the naming dialog stays open.
TEST_F(SettingsPageTest, AnUnansweredOverwriteQuestionOverwritesNothing) {
  Open();
  // Every box is destroyed instead of answered, so the overwrite question returns 0.
  ui::Hook unanswered(
      ui::Match::messageBox(), [](HWND box) { DestroyWindow(box); }, ui::Times::Always);
  std::vector<bool> ended;
  ui::Hook naming(
      ui::Match::dialog(IDD_SCAN_CONFIG),
      [&](HWND dialog) {
        const HWND edit = ui::findControl(dialog, IDC_NAME_EDIT);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        ui::type(edit, L"Mine");
        ui::click(dialog, IDC_NAME_SAVE);
        // The first save ends the naming dialog. The second, asked about overwriting "Mine", must
        // leave it open. The hook then cancels it, so the test does not hang.
        ended.push_back(platform::modalLoopEnded(dialog));
        if (!ended.back()) ui::click(dialog, IDC_NAME_CANCEL);
      },
      ui::Times::Always);
  ASSERT_TRUE(ui::click(page, IDC_SAVE_AS));
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 1));
  ASSERT_TRUE(ui::click(page, IDC_SAVE_AS));
  EXPECT_EQ(ended, (std::vector<bool>{true, false}));
  EXPECT_EQ(unanswered.runs(), 1);
  // The list count stays at seven, with only the first "Mine".
  EXPECT_EQ(SendMessageW(Control(IDC_CONFIG_LIST), LVM_GETITEMCOUNT, 0, 0), 7);
}

TEST_F(SettingsPageTest, ThePreviewFollowsTheMode) {
  CDib preview;
  // A 4 x 2 preview at 100 dpi, every pixel blue 10, green 128, red 250.
  ReadPreview(
      preview, 4, 2, [](int, int) { return RGB(250, 128, 10); }, 3937);
  host->preview = &preview;
  Open();
  EXPECT_EQ(preview.m_lpImage[2], 250) << "colour: identity tables";
  // The owner is validated first, so the test can see that a mode change invalidates it again.
  ValidateRect(host->owner, nullptr);
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 1));
  // Grey fills all three channels of the pixel with 128.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(preview.m_lpImage[12 + 3 + i], 128);
  EXPECT_TRUE(ui::isInvalid(host->owner));
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));
  EXPECT_EQ(preview.m_lpImage[0], 0) << "green 128 is below the threshold 209";
  EXPECT_EQ(preview.m_nBrightness, 0);
}

TEST_F(SettingsPageTest, TheScannerOverUsbDecidesTheSources) {
  // A simulated USB scanner is plugged into a folder of its own under the fixture's directory
  // before the page opens, so the page finds it.
  std::filesystem::create_directories(dir / "usb");
  devsim::scanner::Scanner scanner;
  devsim::Device device;
  ASSERT_TRUE(device.plugUsb((dir / "usb").string(), 0, devsim::scanner::StillImageHandler(scanner)));
  Open();
  const auto selected = host->Received(WM_DEVICE_SELECTED);
  ASSERT_FALSE(selected.empty());
  bool usb = false;
  // Only device messages with wParam 0 count here, and one of them must name the device's second
  // USB path.
  for (const auto& m : selected)
    if (m.wParam == 0) usb = usb || DeviceAddress(*m.device) == device.usbDevicePaths()[1];
  EXPECT_TRUE(usb) << "the USB scanner was offered to the driver";
  wchar_t entry[64] = {};
  SendMessageW(Control(IDC_SCANNER_LIST), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
  EXPECT_EQ(std::wstring(entry), L"USB");
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SOURCE_LIST)));

  // Switching to the ADF ends on its Custom entry; duplex is offered.
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(Control(IDC_SOURCE_LIST), 1));
  EXPECT_EQ(host->record.Source, kSourceAdf);
  EXPECT_EQ(RecordName(host->record), L"任意設定...");
  EXPECT_TRUE(IsWindowVisible(Control(IDC_DUPLEX)));
  EXPECT_FALSE(IsWindowVisible(Control(IDC_AUTO_CROP)));
  const auto settings = host->Received(WM_SETTINGS_CHANGED);
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings[0].wParam, 1u);
  ASSERT_TRUE(ui::click(page, IDC_DUPLEX));
  EXPECT_EQ(host->record.Duplex, 1);
  device.stop();
}

TEST_F(SettingsPageTest, AddingAScannerByItsAddress) {
  // A simulated network scanner listens on a test address before the page opens.
  const std::string address = devsim::testing::testAddress(5);
  devsim::scanner::ScannerProfile profile;
  profile.name = "ORVAN ADDED";
  devsim::scanner::Scanner scanner(profile);
  ASSERT_TRUE(scanner.Start(address));
  Open();
  host->onDeviceSelected = nullptr;
  std::wstring invalidText;
  // The hook first types an invalid address and keeps the dialog's answer, then types the real
  // address in the same dialog.
  ui::Hook adding(ui::Match::dialog(IDD_ADD_SCANNER_IP), [&](HWND dialog) {
    const HWND edit = ui::findControl(dialog, IDC_ADDRESS_EDIT);
    ui::type(edit, L"999.1.1.1");
    ui::click(dialog, IDC_ADDRESS_OK);
    wchar_t result[128] = {};
    GetDlgItemTextW(dialog, IDC_ADDRESS_RESULT, result, 128);
    invalidText = result;
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ui::type(edit, std::wstring(address.begin(), address.end()));
    ui::click(dialog, IDC_ADDRESS_OK);
  });
  const HWND list = Control(IDC_SCANNER_LIST);
  // The entry for adding a scanner is the list's last one.
  const int addEntry = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)) - 1;
  host->log.clear();
  ASSERT_TRUE(ui::userChoose(list, addEntry));
  EXPECT_EQ(adding.runs(), 1);
  EXPECT_EQ(invalidText, L"IPアドレスが無効です");
  const std::wstring wide(address.begin(), address.end());
  EXPECT_EQ(Text(IDC_SCANNER_LIST), wide);
  const auto changed = host->Received(WM_SCANNER_CHANGED);
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().text, wide);
  const auto selected = host->Received(WM_DEVICE_SELECTED);
  ASSERT_FALSE(selected.empty());
  // After the address is added, the driver hears of the scanner with wParam 1, and the feeder the
  // scanner reports.
  EXPECT_EQ(selected.back().wParam, 1u);
  EXPECT_EQ(selected.back().device->HasAdf, 1) << "the driver hears of the scanner with its capabilities";
  EXPECT_TRUE(IsWindowEnabled(Control(IDC_SOURCE_LIST)));
}

// On the feeder a host's area makes the size user-defined, which the
// feeder's list does not offer, so the next refresh stores the size -1 in
// the Custom entry: the next opening brings the entry back all the same.
TEST_F(SettingsPageTest, TheFeedersSettingsComeBackAfterAHostsArea) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(ui::userChoose(Control(IDC_SOURCE_LIST), 1));
  ASSERT_EQ(host->record.Source, kSourceAdf);
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 1));
  const HWND resolutions = Control(IDC_RESOLUTION_LIST);
  const int dpi600 = static_cast<int>(SendMessageW(resolutions, CB_FINDSTRINGEXACT, -1, LPARAM(L"600dpi")));
  ASSERT_TRUE(ui::userChoose(resolutions, dpi600));
  ScanSettingRecord area = host->record;
  area.AreaWidth -= 0.1;
  // A host area narrower than the size, sent with a command, makes the size user-defined.
  AreaCommandPair command{0, 5};
  area.AreaCommand = &command;
  SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(host->record.PaperSize, kUserPaperSize);
  // The refresh stores size -1, which the feeder's list does not offer.
  EXPECT_EQ(host->Call(), page);  // the host's next call refreshes the page
  EXPECT_EQ(host->record.PaperSize, -1);
  host.reset();  // the host's dialog closes

  host.emplace();
  ASSERT_NE(Open(), nullptr);
  // The reopened feeder still brings back its Custom entry with grey and 600 dpi.
  ASSERT_TRUE(ui::userChoose(Control(IDC_SOURCE_LIST), 1));
  EXPECT_EQ(RecordName(host->record), L"任意設定...");
  EXPECT_EQ(host->record.ImageMode, kModeGrey);
  EXPECT_EQ(host->record.Resolution, 600);
}

TEST_F(SettingsPageTest, WithoutAnAdfTheSourceIsTheGlass) {
  host->onDeviceSelected = nullptr;
  // The host is called directly instead of through Open, with no device hook set.
  page = host->Call();
  EXPECT_FALSE(IsWindowEnabled(Control(IDC_SOURCE_LIST)));
  EXPECT_EQ(host->record.Source, kSourceGlass);
}

TEST_F(QualityPageTest, TheHostsTabChoosesThePage) {
  EXPECT_TRUE(IsWindowVisible(quality));
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_EQ(ItemText(IDC_MOIRE), L"ﾓｱﾚ除去");
  // wParam 0 swaps which of the two pages is shown.
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(quality));
  EXPECT_TRUE(IsWindowVisible(page));
}

TEST_F(QualityPageTest, TheGammaSliderForAllChannelsOrOne) {
  host->log.clear();
  // Slider positions map to gamma as (position + 10) / 100, so 240 gives 2.50, 190 gives 2.00, 90
  // gives 1.00 and 40 gives 0.50.
  Slide(IDC_ITEM1_SLIDER, 240);
  EXPECT_EQ(ItemText(IDC_ITEM1_EDIT), L"2.50");
  // On all channels one gamma is copied into all four fields. The record is then marked as holding
  // separate gammas, and its tone flag is cleared.
  for (double gamma : {host->record.Gamma, host->record.GammaRed, host->record.GammaGreen, host->record.GammaBlue})
    EXPECT_EQ(gamma, 2.5);
  EXPECT_EQ(host->record.SeparateGamma, 1);
  EXPECT_EQ(host->record.ToneFlag, 0);
  EXPECT_FALSE(host->Received(WM_SETTINGS_CHANGED).empty());

  ASSERT_TRUE(ui::userChoose(Item(IDC_CHANNEL_LIST), 1));  // red
  // With red chosen, only the red gamma changes, and the others keep 2.5.
  Slide(IDC_ITEM1_SLIDER, 90);
  EXPECT_EQ(host->record.GammaRed, 1.0);
  EXPECT_EQ(host->record.GammaGreen, 2.5);
  EXPECT_EQ(host->record.Gamma, 2.5);
}

TEST_F(QualityPageTest, EditsTakeOnlyValuesInRange) {
  // Gamma below 0.1 is refused, and the edit falls back to the gamma kept before.
  TypeInto(IDC_ITEM1_EDIT, L"0.05");
  EXPECT_EQ(ItemText(IDC_ITEM1_EDIT), L"1.00") << "below 0.1: the kept gamma comes back";
  TypeInto(IDC_ITEM1_EDIT, L"0.1");
  EXPECT_NEAR(host->record.Gamma, 0.1, 1e-6);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 1));
  EXPECT_EQ(ItemText(IDC_ITEM2_LABEL), L"ｺﾝﾄﾗｽﾄ：");
  // A lone minus sign reads as 0, while -100 is taken and moves the slider with it.
  TypeInto(IDC_ITEM2_EDIT, L"-");
  EXPECT_EQ(ItemText(IDC_ITEM2_EDIT), L"0");
  TypeInto(IDC_ITEM2_EDIT, L"-100");
  EXPECT_EQ(host->record.Contrast, -100);
  EXPECT_EQ(SendMessageW(Item(IDC_ITEM2_SLIDER), TBM_GETPOS, 0, 0), -100);
}

TEST_F(QualityPageTest, ResetTouchesOnlyTheTabShownButAlwaysTheMoireChoice) {
  // Brightness is reset on the tab shown, but the gamma of the other tab stays 2.0. The moiré
  // choices and fast transfer are reset whatever the tab, with the photo pattern checked again.
  Slide(IDC_ITEM1_SLIDER, 190);  // gamma 2.00
  ASSERT_TRUE(ui::click(quality, IDC_MOIRE));
  ASSERT_TRUE(ui::click(quality, IDC_MOIRE_NEWSPAPER));
  ASSERT_TRUE(ui::click(quality, IDC_FAST_TRANSFER));
  EXPECT_EQ(host->record.MoireReduction, 1);
  EXPECT_EQ(host->record.MoirePattern, 1);
  EXPECT_EQ(host->record.JpegTransfer, 1);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 1));
  Slide(IDC_ITEM1_SLIDER, 29);  // brightness 30
  EXPECT_EQ(host->record.Brightness, 30);
  ASSERT_TRUE(ui::click(quality, IDC_RESET));
  EXPECT_EQ(host->record.Brightness, 0);
  EXPECT_EQ(host->record.Gamma, 2.0);
  EXPECT_EQ(host->record.MoireReduction, 0);
  EXPECT_EQ(host->record.MoirePattern, 3);
  EXPECT_EQ(host->record.JpegTransfer, 0);
  EXPECT_EQ(IsDlgButtonChecked(quality, IDC_MOIRE_PHOTO), BST_CHECKED);
}

TEST_F(QualityPageTest, BlackAndWhiteOffersBrightnessAlone) {
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 0, 0);
  // Black and white is chosen on the settings page, then the quality page is shown again through
  // the host's message.
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));
  SendMessageW(page, WM_SHOW_SETTINGS_PAGE, 1, 0);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 1));
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_ITEM1_SLIDER)));
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_ITEM2_SLIDER)));
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_MOIRE)));
  // Only the brightness slider stays enabled, and the channel list offers a single entry.
  EXPECT_EQ(SendMessageW(Item(IDC_CHANNEL_LIST), CB_GETCOUNT, 0, 0), 1);
}

TEST_F(QualityPageTest, SaturationShowsInThePreview) {
  CDib preview;
  ReadPreview(preview, 4, 2, [](int, int) { return RGB(220, 120, 40); });
  host->Call(nullptr, nullptr, &preview);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 2));
  // TBM_SETPOS moves the slider without a notification, so a key press makes the page read it. The
  // key at -100 leaves it there.
  SendMessageW(Item(IDC_ITEM1_SLIDER), TBM_SETPOS, TRUE, -100);
  ASSERT_TRUE(ui::pressKey(Item(IDC_ITEM1_SLIDER), VK_LEFT));  // stays at -100
  EXPECT_EQ(host->record.Saturation, -100);
  // With saturation -100, the first pixel's blue equals its red, so the colour is gone.
  EXPECT_EQ(preview.m_lpImage[0], preview.m_lpImage[2]) << "no colour left";
  TypeInto(IDC_ITEM1_EDIT, L"0");
  EXPECT_EQ(preview.m_lpImage[2], 220) << "back to 0: the colour returns";
}

TEST_F(QualityPageTest, ARecordsHueOutOfRangeLoadsAsZero) {
  ScanSettingRecord record = TwainHost::DefaultRecord();
  // A hue of 200 is outside what the page accepts, so it loads as 0. Saturation 40 is in range and
  // is kept.
  record.Hue = 200;
  record.Saturation = 40;
  host->Call(nullptr, &record);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 2));
  EXPECT_EQ(ItemText(IDC_ITEM1_EDIT), L"40");
  EXPECT_EQ(ItemText(IDC_ITEM2_EDIT), L"0");
}

}  // namespace
