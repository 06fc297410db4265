// The controls in a dialog made from a template, driven by the scripted
// user: every class is found by its name, notifies the dialog, shows its
// items in the dump and draws itself in the picture.
#include <platform/dialog_builder.h>
#include <platform/draw.h>
#include <platform/resources.h>
#include <platform/ui.h>
#include <platform/window_manager.h>
#include <win/commctrl.h>
#include <win/dialogs.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Resource id of the template built by allControls, which CreateDialogParamW looks up.
constexpr int kAllControls = 4800;
// Ids count up from 10: kLabel 10, kName 11, kCheck 12, kPaper 13, and so on to kBusy 22. The dump
// test looks for "ComboBox id=13", so reordering the enum changes that expectation.
enum Id : WORD {
  kLabel = 10,
  kName,
  kCheck,
  kPaper,
  kTrays,
  kLog,
  kTree,
  kTabs,
  kAddress,
  kCopies,
  kCopiesSpin,
  kLevel,
  kBusy
};

using platform::res::control;

// Positions and sizes are in dialog units. Item order matters: UDS_AUTOBUDDY takes the control
// created just before the up-down as its buddy, so kCopiesSpin must follow kCopies. UDS_ALIGNRIGHT
// then moves the spin beside that edit, whatever its own 0,0 position.
platform::res::ResourceTable allControls() {
  platform::res::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.cx = 300;
  t.cy = 200;
  t.caption = L"All controls";
  t.items = {
      control(L"Static", kLabel, 7, 9, 40, 8, SS_LEFT, L"Name:"),
      control(L"Edit", kName, 50, 7, 100, 14, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
      control(L"Button", kCheck, 160, 9, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP, L"&Duplex"),
      control(L"ComboBox", kPaper, 7, 26, 100, 80, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
      control(L"ListBox", kTrays, 115, 26, 60, 40, LBS_NOTIFY | WS_BORDER | WS_TABSTOP),
      control(L"SysListView32", kLog, 7, 72, 140, 60, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP),
      control(L"SysTreeView32", kTree, 155, 72, 70, 60, TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER),
      control(L"SysTabControl32", kTabs, 185, 7, 108, 50, WS_TABSTOP),
      control(L"SysIPAddress32", kAddress, 7, 140, 90, 14, WS_TABSTOP),
      control(L"Edit", kCopies, 105, 140, 40, 14, WS_BORDER | ES_NUMBER | WS_TABSTOP, L"1"),
      control(L"msctls_updown32", kCopiesSpin, 0, 0, 10, 14, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT),
      control(L"msctls_trackbar32", kLevel, 155, 140, 100, 20, TBS_AUTOTICKS | WS_TABSTOP),
      control(L"msctls_progress32", kBusy, 7, 165, 286, 10, 0),
      control(L"Button", IDOK, 243, 180, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK"),
  };
  platform::res::ResourceTable table;
  table.dialog(kAllControls, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), t);
  return table;
}

// dialogProc is a plain function with no way to reach the fixture, so SetUp points this at its
// seen vector and TearDown resets it; while it is null, nothing is recorded.
std::vector<std::string>* notices = nullptr;

// Records "<id> command <code>" or "<id> notify <code>", for example "12 command 0" for BN_CLICKED
// from kCheck; returning FALSE leaves all handling to the default dialog code.
INT_PTR dialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!notices) return FALSE;
  if (message == WM_COMMAND)
    notices->push_back(std::to_string(LOWORD(wParam)) + " command " + std::to_string(HIWORD(wParam)));
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    notices->push_back(std::to_string(header->idFrom) + " notify " + std::to_string(static_cast<int>(header->code)));
  }
  return FALSE;
}

class ControlsInDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    notices = &seen;
    dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kAllControls), nullptr, &dialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // CBS_SORT keeps these as A4, Legal, Letter, whatever the insertion order.
    for (LPCWSTR paper : {L"Letter", L"A4", L"Legal"}) {
      SendDlgItemMessageW(dialog, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
    }
    for (LPCWSTR tray : {L"Tray 1", L"Tray 2"})
      SendDlgItemMessageW(dialog, kTrays, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray));
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(L"Job"), 0, 0, 0, 0};
    SendDlgItemMessageW(dialog, kLog, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (LPCWSTR job : {L"report.pdf", L"photo.jpg"}) {
      LVITEMW row{};
      row.mask = LVIF_TEXT;
      // An index past the end puts each row after the ones already inserted, which the dump's "[0]
      // report.pdf" relies on.
      row.iItem = 99;
      row.pszText = const_cast<LPWSTR>(job);
      SendDlgItemMessageW(dialog, kLog, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    }
    // One insert struct is reused with only the text changing; TVI_LAST appends each node at the
    // root.
    TVINSERTSTRUCTW node{};
    node.hParent = TVI_ROOT;
    node.hInsertAfter = TVI_LAST;
    node.item.mask = TVIF_TEXT;
    for (LPCWSTR text : {L"Status", L"Supplies"}) {
      node.item.pszText = const_cast<LPWSTR>(text);
      SendDlgItemMessageW(dialog, kTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&node));
    }
    for (LPCWSTR title : {L"General", L"Network"}) {
      // iImage -1 means no image. Index 9 in wParam is past the end, so each tab follows the last
      // one, giving "[1] Network" in the dump.
      TCITEMW tab{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(title), 0, -1, 0};
      SendDlgItemMessageW(dialog, kTabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&tab));
    }
    // UDM_SETRANGE32 takes the low end in wParam and the high end in lParam.
    SendDlgItemMessageW(dialog, kCopiesSpin, UDM_SETRANGE32, 1, 999);
    // With the default 0..100 range, this produces the dump's "position 40 (0..100)" and the 40%
    // filled bar that the picture test samples.
    SendDlgItemMessageW(dialog, kBusy, PBM_SETPOS, 40, 0);
    // Filling the controls may notify the dialog; clearing here leaves only what each test itself
    // causes.
    seen.clear();
  }
  void TearDown() override {
    DestroyWindow(dialog);
    notices = nullptr;
  }

  bool saw(const std::string& notice) const { return std::find(seen.begin(), seen.end(), notice) != seen.end(); }

  // Members are constructed before SetUp runs, so the template is registered under the null module
  // by the time CreateDialogParamW asks for it.
  platform::res::Registration resources{nullptr, allControls()};
  HWND dialog = nullptr;
  std::vector<std::string> seen;
};

TEST_F(ControlsInDialogTest, EveryClassIsMadeFromTheTemplate) {
  // kCopies and IDOK are left out; the buddy check below confirms that kCopies exists.
  const std::vector<std::pair<int, std::wstring>> expected = {{kLabel, L"Static"},
                                                              {kName, L"Edit"},
                                                              {kCheck, L"Button"},
                                                              {kPaper, L"ComboBox"},
                                                              {kTrays, L"ListBox"},
                                                              {kLog, L"SysListView32"},
                                                              {kTree, L"SysTreeView32"},
                                                              {kTabs, L"SysTabControl32"},
                                                              {kAddress, L"SysIPAddress32"},
                                                              {kCopiesSpin, L"msctls_updown32"},
                                                              {kLevel, L"msctls_trackbar32"},
                                                              {kBusy, L"msctls_progress32"}};
  for (const auto& [id, className] : expected) {
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_EQ(platform::windowClassName(control), className);
  }
  // UDM_GETBUDDY returns the buddy window as an LRESULT; matching kCopies shows that UDS_AUTOBUDDY
  // took the control before the spin.
  EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageW(dialog, kCopiesSpin, UDM_GETBUDDY, 0, 0)),
            GetDlgItem(dialog, kCopies));
}

TEST_F(ControlsInDialogTest, TheScriptedUserReachesEveryControl) {
  namespace ui = platform::ui;
  EXPECT_TRUE(ui::type(GetDlgItem(dialog, kName), L"Orvan"));
  EXPECT_TRUE(ui::click(dialog, kCheck));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kPaper), 1));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kTrays), 1));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kLog), 1));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kTree), 1));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kTabs), 1));
  // The test expects this to move the buddy edit from its template text 1 to 2 through
  // UDS_SETBUDDYINT.
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kCopiesSpin), 0));
  EXPECT_TRUE(ui::type(GetDlgItem(dialog, kAddress), L"10.1.2.3"));
  EXPECT_TRUE(ui::userChoose(GetDlgItem(dialog, kLevel), 30));

  wchar_t text[32] = {};
  GetDlgItemTextW(dialog, kName, text, 32);
  EXPECT_STREQ(text, L"Orvan");
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
  GetDlgItemTextW(dialog, kPaper, text, 32);
  EXPECT_STREQ(text, L"Legal");  // sorted: A4, Legal, Letter
  GetDlgItemTextW(dialog, kCopies, text, 32);
  EXPECT_STREQ(text, L"2");
  DWORD address = 0;
  EXPECT_EQ(SendDlgItemMessageW(dialog, kAddress, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)), 4);
  // MAKEIPADDRESS packs the fields high byte first: 10 goes in bits 24 to 31, down to 3 in bits 0
  // to 7.
  EXPECT_EQ(address, static_cast<DWORD>(MAKEIPADDRESS(10, 1, 2, 3)));
  EXPECT_EQ(SendDlgItemMessageW(dialog, kLevel, TBM_GETPOS, 0, 0), 30);

  EXPECT_TRUE(saw(std::to_string(kName) + " command " + std::to_string(EN_CHANGE)));
  EXPECT_TRUE(saw(std::to_string(kCheck) + " command " + std::to_string(BN_CLICKED)));
  EXPECT_TRUE(saw(std::to_string(kPaper) + " command " + std::to_string(CBN_SELCHANGE)));
  EXPECT_TRUE(saw(std::to_string(kTrays) + " command " + std::to_string(LBN_SELCHANGE)));
  EXPECT_TRUE(saw(std::to_string(kLog) + " notify " + std::to_string(static_cast<int>(LVN_ITEMCHANGED))));
  EXPECT_TRUE(saw(std::to_string(kTree) + " notify " + std::to_string(static_cast<int>(TVN_SELCHANGED))));
  EXPECT_TRUE(saw(std::to_string(kTabs) + " notify " + std::to_string(static_cast<int>(TCN_SELCHANGE))));
  EXPECT_TRUE(saw(std::to_string(kCopiesSpin) + " notify " + std::to_string(static_cast<int>(UDN_DELTAPOS))));
  EXPECT_TRUE(saw(std::to_string(kAddress) + " command " + std::to_string(EN_CHANGE)));
}

TEST_F(ControlsInDialogTest, DumpAndPictureShowTheControls) {
  // Index 0 of the sorted list is A4, which the dump must show as "[0] A4 selected".
  SendDlgItemMessageW(dialog, kPaper, CB_SETCURSEL, 0, 0);
  const std::wstring dump = platform::ui::dump(dialog);
  for (const wchar_t* expected : {L"ComboBox id=13", L"[0] A4 selected", L"[1] Tray 2", L"[0] report.pdf",
                                  L"[1] Supplies (level 0)", L"[1] Network", L"position 40 (0..100)"}) {
    EXPECT_NE(dump.find(expected), std::wstring::npos)
        << "missing: " << std::string(expected, expected + wcslen(expected));
  }
  // The process id in the name keeps parallel runs from writing the same file.
  const auto file = std::filesystem::temp_directory_path() / ("controls-dialog-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(platform::ui::savePng(dialog, file));
  HBITMAP picture = platform::readPng(file);
  ASSERT_NE(picture, nullptr);
  // The progress bar's filled part shows in the highlight colour. The
  // picture adds a frame round the client area and a caption bar above it.
  RECT bar{}, client{};
  GetWindowRect(GetDlgItem(dialog, kBusy), &bar);
  GetClientRect(dialog, &client);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  BITMAP size{};
  GetObjectW(picture, sizeof size, &size);
  // The saved picture is the whole window. Half the extra width is taken as each side frame, so a
  // 612-pixel picture over a 600-pixel client gives border 6; the height left after the client and
  // the bottom frame is the caption plus the top frame.
  const int border = (size.bmWidth - client.right) / 2;
  const int top = size.bmHeight - client.bottom - border;
  // Window rects are in screen coordinates. Subtracting the client origin gives the bar in client
  // terms, and the frame offsets map it into the picture. The sample sits 10 pixels inside the
  // bar's left end at its vertical middle, inside the 40% filled part.
  const int x = border + bar.left - origin.x + 10, y = top + (bar.top + bar.bottom) / 2 - origin.y;
  EXPECT_EQ(platform::bitmapPixel(picture, x, y), GetSysColor(COLOR_HIGHLIGHT));
  DeleteObject(picture);
  std::filesystem::remove(file);
}

}  // namespace
