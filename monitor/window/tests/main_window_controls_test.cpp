// The main window's small controls, driven by the scripted user against
// devsim.
#include "MonitorGlobals.h"
#include "SavedPrinter.h"
#include "TYVGDIPCL.h"
#include "TYVGDIPCLDlg.h"

#include "device_fixture.h"
#include "ui_support.h"

#include <Data/LinkState.h>
#include <platform/ui.h>
#include <platform/windows.h>
#include <win/files.h>
#include <win/menus.h>

#include <gtest/gtest.h>

namespace ui = platform::ui;

namespace {

constexpr int kAboutButton = 1210;
constexpr int kCloseButton = 1533;

class MainWindowControls : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ProgramPathStem = L"C:\\TAVRIN\\TAVRIN.";
    CreateDirectoryW(L"C:\\TAVRIN", nullptr);
    ASSERT_TRUE(StartDevice()) << device_.lastError();
    ASSERT_TRUE(StorePrinterChoice({CString(WideAddress()), NetworkPrinterMarker}));
    ui::clearShellRecords();
  }
  // Runs the main window until the device has answered, then `steps`, then
  // closes it.
  void run(const std::function<void(HWND)>& steps) {
    ui::Hook hook(ui::Match::dialog(103), [&](HWND main) {
      EXPECT_TRUE(PumpUntil([&] { return platform::windowText(GetDlgItem(main, 1214)).starts_with(L"Ready"); }));
      steps(main);
      ui::click(main, kCloseButton);
    }, ui::Times::Once, ui::When::AtIdle);
    CTYVGDIPCLDlg dialog(nullptr);
    MainDialogObject = &dialog;
    dialog.DoModal();
    MainDialogObject = nullptr;
    EXPECT_EQ(hook.runs(), 1);
  }
};

TEST_F(MainWindowControls, AboutFromTheSystemMenuAndTheButton) {
  std::vector<std::wstring> firstLines;
  bool ownerDisabled = false;
  ui::Hook about(ui::Match::dialog(101), [&](HWND box) {
    wchar_t line[128] = {};
    for (int i = 0; i < 2; ++i) {
      SendDlgItemMessageW(box, 1206, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
      firstLines.emplace_back(line);
    }
    ownerDisabled = !IsWindowEnabled(MainWindowHandle);
    ui::answer(box, IDOK);
  }, ui::Times::Always);
  std::wstring itemText;
  bool chosen = false;
  run([&](HWND main) {
    HMENU menu = GetSystemMenu(main, FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), 0x10u);
    wchar_t text[32] = {};
    GetMenuStringW(menu, 0x10, text, 32, MF_BYCOMMAND);
    itemText = text;
    chosen = ui::chooseSystemMenuItem(main, 0x10);
    EXPECT_EQ(about.runs(), 1);
    EXPECT_TRUE(ui::click(main, kAboutButton));
    EXPECT_EQ(about.runs(), 2);
    EXPECT_TRUE(IsWindowEnabled(main));
  });
  EXPECT_EQ(itemText, L"About");
  EXPECT_TRUE(chosen);
  ASSERT_EQ(firstLines.size(), 4u);
  EXPECT_EQ(firstLines[0], L"Tavrin");
  EXPECT_EQ(firstLines[1], L"Version 1.03");
  EXPECT_EQ(firstLines[3], L"Version 1.03");
  EXPECT_TRUE(ownerDisabled);  // the button's box disables the main window
}

}  // namespace
