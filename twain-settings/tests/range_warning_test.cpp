// The range warning: a message box on a thread of its own while the handler
// that raised it goes on, and a host that unloads the library while the box
// is open or its thread is still ending.
#include "page_fixtures.h"

#include "../res/resource.h"

#include <platform/files.h>
#include <platform/ui.h>
#include <win/loader.h>

#include <filesystem>
#include <string>

namespace {

namespace ui = platform::ui;
using quorra::test::HandleMessagesUntil;
using quorra::test::SettingsPageTest;

constexpr const wchar_t* kDpiWarning = L"その数値は対象外です。75から19200 dpi.の範囲で入力してください";

class RangeWarningTest : public SettingsPageTest {
 protected:
  // Types a resolution out of range and returns the warning's box, once it
  // is up (its owner disabled), or null.
  HWND RaiseWarning() {
    Open();
    Type(IDC_RESOLUTION_EDIT, L"74");
    HWND box = nullptr;
    HandleMessagesUntil([&] {
      const auto boxes = ui::openMessageBoxes();
      box = boxes.empty() ? nullptr : boxes.front();
      return box && IsWindowVisible(box) && !IsWindowEnabled(host->owner);
    });
    return box;
  }
  static bool LibraryLoaded() {
    const std::wstring name = platform::windowsPath(std::filesystem::path(TWAIN_LIBRARY_FOLDER)) + L"\\Quorra.dll";
    return GetModuleHandleW(name.c_str()) != nullptr;
  }
  // Waits until the thread has ended altogether: the system has let it go.
  static bool Ended(DWORD thread) {
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread);
    return HandleMessagesUntil([&] { return !std::filesystem::exists(task); });
  }
};

TEST_F(RangeWarningTest, TheBoxComesFromItsOwnThreadWhileTheHandlerGoesOn) {
  HWND box = RaiseWarning();
  ASSERT_NE(box, nullptr);
  // Typing returned with the box still unanswered: the handler did not wait
  // for it, and has already put the field back.
  EXPECT_EQ(Text(IDC_RESOLUTION_EDIT), L"100");
  EXPECT_EQ(host->record.Resolution, 100);
  const auto info = ui::messageBoxInfo(box);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text, kDpiWarning);
  EXPECT_EQ(info->caption, L"Velmora");
  EXPECT_EQ(info->icon(), static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(info->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(GetWindow(box, GW_OWNER), host->owner);
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  EXPECT_NE(thread, GetCurrentThreadId());

  ASSERT_TRUE(ui::answer(box, IDOK));
  EXPECT_TRUE(HandleMessagesUntil([&] { return !IsWindow(box) && IsWindowEnabled(host->owner); }));
  ASSERT_TRUE(Ended(thread));
  EXPECT_TRUE(LibraryLoaded()) << "the host still holds the library";
  host.reset();
  EXPECT_FALSE(LibraryLoaded()) << "nothing else holds it";
}

TEST_F(RangeWarningTest, AHostUnloadingTheLibraryWhileTheBoxIsOpenGoesOn) {
  HWND box = RaiseWarning();
  ASSERT_NE(box, nullptr);
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  host.reset();  // the host closes its window and frees the library
  // The box's thread still runs the library's code, so the library stays
  // until the box is answered.
  EXPECT_TRUE(LibraryLoaded());
  EXPECT_TRUE(IsWindow(box));

  ASSERT_TRUE(ui::answer(box, IDOK));
  ASSERT_TRUE(Ended(thread));
  EXPECT_FALSE(LibraryLoaded()) << "the thread let go of the library as it ended";
}

TEST_F(RangeWarningTest, AHostUnloadingTheLibraryAsTheBoxClosesGoesOn) {
  HWND box = RaiseWarning();
  ASSERT_NE(box, nullptr);
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  ASSERT_TRUE(ui::answer(box, IDOK));
  host.reset();  // while the box's thread may still be ending
  ASSERT_TRUE(Ended(thread));
  EXPECT_FALSE(LibraryLoaded());
}

TEST_F(RangeWarningTest, AHostLoadingTheLibraryAgainWhileTheBoxIsOpenGetsNewPages) {
  HWND box = RaiseWarning();
  ASSERT_NE(box, nullptr);
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  host.reset();
  // The library never went away, so the host's next call is not the
  // library's first: its pages went with the host's dialog all the same.
  host.emplace();
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(GetParent(page), host->tab.m_hWnd);
  EXPECT_EQ(host->tab.GetItemCount(), 2);
  EXPECT_NE(ui::findControl(host->tab, IDC_QUALITY_TABS), nullptr);
  EXPECT_EQ(Text(IDC_RESOLUTION_EDIT), L"100");
  EXPECT_FALSE(host->Received(WM_AREA_CHANGED).empty());
  ASSERT_NO_FATAL_FAILURE(Type(IDC_RESOLUTION_EDIT, L"250"));
  EXPECT_EQ(host->record.Resolution, 250);

  ASSERT_TRUE(ui::answer(box, IDOK));
  ASSERT_TRUE(Ended(thread));
  EXPECT_TRUE(LibraryLoaded()) << "the second host holds it";
  host.reset();
  EXPECT_FALSE(LibraryLoaded());
}

}  // namespace
