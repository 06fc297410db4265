// The shell pieces: tray icons and the shell's restart, ShellExecute and HTML
// Help records, the clipboard, the file dialogs and the folder browser.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/window_manager.h>
#include <win/shell.h>

#include <platform/test_folder.h>
#include <platform/test_threads.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace uitest;
namespace ui = platform::ui;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PLATFORM_HEADLESS", "1", 1);  // never a browser from a test
    ui::clearShellRecords();
  }
  void TearDown() override {
    for (HWND h : platform::topLevelWindows())
      if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
    ui::setShellRunning(true);
  }

  // The window that owns the icons: a popup of a class of its own.
  static HWND trayOwner(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"Tray", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }

  static NOTIFYICONDATAW iconData(HWND hwnd, UINT id, const std::wstring& tip) {
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    data.hWnd = hwnd;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 0x7EA;
    data.hIcon = reinterpret_cast<HICON>(0x1234);
    std::fill(std::begin(data.szTip), std::end(data.szTip), L'x');  // no NUL within the field
    tip.copy(data.szTip, std::min<size_t>(tip.size(), 128));
    if (tip.size() < 128) data.szTip[tip.size()] = L'\0';
    return data;
  }
};

TEST_F(ShellTest, TrayIconsAreAddedChangedAndRemovedAndComeBackAfterTheShellRestarts) {
  static UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  static int restarts = 0;
  restarts = 0;
  HWND owner = trayOwner(L"UiTestTrayOwner", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == taskbarCreated) ++restarts;
    return DefWindowProcW(h, m, w, l);
  });

  auto data = iconData(owner, 292, L"Ready");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // already there
  ASSERT_EQ(ui::trayIcons().size(), 1u);
  EXPECT_EQ(ui::trayIcons()[0].tip, L"Ready");
  EXPECT_EQ(ui::trayIcons()[0].callbackMessage, 0x7EAu);

  auto longer = iconData(owner, 292, std::wstring(200, L'a'));  // fills the field without a NUL
  longer.uFlags = NIF_TIP;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &longer));
  EXPECT_EQ(ui::trayIcons()[0].tip, std::wstring(127, L'a'));
  EXPECT_EQ(ui::trayIcons()[0].icon, reinterpret_cast<HICON>(0x1234));  // kept: no NIF_ICON

  ui::simulateShellRestart();
  EXPECT_TRUE(ui::trayIcons().empty());
  platform::pumpUntilIdle();
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));

  auto other = iconData(owner, 7, L"");
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &other));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &other));
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_TRUE(ui::trayIcons().empty());

  ui::setShellRunning(false);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
  data.cbSize = 40;
  ui::setShellRunning(true);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));  // a record too small
}

TEST_F(ShellTest, AClickOnATrayIconPostsItsCallbackForThePressAndTheRelease) {
  static std::vector<std::pair<WPARAM, LPARAM>> callbacks;
  callbacks.clear();
  HWND owner = trayOwner(L"UiTestTrayClicks", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == 0x7EA) callbacks.emplace_back(w, l);
    return DefWindowProcW(h, m, w, l);
  });
  auto data = iconData(owner, 292, L"Ready");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_FALSE(ui::clickTrayIcon(owner, 7));  // no such icon
  EXPECT_TRUE(ui::clickTrayIcon(owner, 292));
  EXPECT_TRUE(ui::clickTrayIcon(owner, 292, ui::MouseButton::Right));
  platform::pumpUntilIdle();
  const std::vector<std::pair<WPARAM, LPARAM>> expected{
      {292, WM_LBUTTONDOWN}, {292, WM_LBUTTONUP}, {292, WM_RBUTTONDOWN}, {292, WM_RBUTTONUP}};
  EXPECT_EQ(callbacks, expected);
  Shell_NotifyIconW(NIM_DELETE, &data);
  EXPECT_FALSE(ui::clickTrayIcon(owner, 292));
}

TEST_F(ShellTest, LaunchesAndHelpAreRecordedAndNothingIsOpenedWithoutADesktop) {
  // Nothing opens an address without a desktop: the shell says so.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(
                ShellExecuteW(nullptr, nullptr, L"https://portal.example/", nullptr, nullptr, SW_SHOWMAXIMIZED)),
            SE_ERR_NOASSOC);
  ShellExecuteW(nullptr, L"runas", L"setup.exe", L"/q", L"C:\\Temp", SW_SHOW);
  auto runs = ui::shellExecutions();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].file, L"https://portal.example/");
  EXPECT_EQ(runs[0].show, SW_SHOWMAXIMIZED);
  EXPECT_FALSE(runs[0].launched);
  EXPECT_EQ(runs[1].verb, L"runas");
  EXPECT_EQ(runs[1].parameters, L"/q");
  EXPECT_FALSE(runs[1].launched);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = L"http://portal.example/";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(info.hInstApp), SE_ERR_NOASSOC);

  EXPECT_EQ(HtmlHelpW(nullptr, L"C:\\APP\\TOOL.CHM::/statusdisplay_rtf/IDH_STATUS.htm", HH_DISPLAY_TOPIC, 0), nullptr);
  ASSERT_EQ(ui::helpRequests().size(), 1u);
  EXPECT_EQ(ui::helpRequests()[0].file, L"C:\\APP\\TOOL.CHM::/statusdisplay_rtf/IDH_STATUS.htm");
  EXPECT_EQ(ui::helpRequests()[0].command, HH_DISPLAY_TOPIC);
}

// A desktop whose opener (xdg-open, found on PATH) is a script that writes
// the address it is given to "opened" in `folder`, for as long as the object
// lives. Its last step replaces it (exec), so that it is one process until
// it ends: a child of its own would outlive a stop of the opener and write
// into the folder while the test removes it.
class FakeDesktop {
 public:
  explicit FakeDesktop(const std::filesystem::path& folder) : opened_(folder / "opened") {
    const auto opener = folder / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (folder / "opening").string() << "'\nexec /bin/mv '"
                          << (folder / "opening").string() << "' '" << opened_.string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    for (const char* name : {"PATH", "DISPLAY", "PLATFORM_HEADLESS"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    setenv("PATH", folder.c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    unsetenv("PLATFORM_HEADLESS");
  }
  ~FakeDesktop() {
    for (const char* name : {"PATH", "DISPLAY", "PLATFORM_HEADLESS"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // The address the opener was given, once it has written it.
  std::string opened() const {
    for (int i = 0; i < 1000 && !std::filesystem::exists(opened_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path opened_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The children of the calling thread not yet reaped.
std::string unreapedChildren() {
  std::ifstream in("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The children of the calling thread once those that end have been reaped
// by the threads that wait for them (10 s at the most).
std::string childrenOnceReaped() {
  for (int i = 0; i < 1000 && !unreapedChildren().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return unreapedChildren();
}

TEST_F(ShellTest, AnAddressGoesToTheDesktopsOpenerAsOneArgument) {
  platform::testing::TempFolder folder;
  const FakeDesktop desktop(folder.path());
  EXPECT_GT(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", L"https://portal.example/a b;$(id)", nullptr,
                                                      nullptr, SW_SHOWMAXIMIZED)),
            32u);
  EXPECT_EQ(desktop.opened(), "https://portal.example/a b;$(id)");
  ASSERT_EQ(ui::shellExecutions().size(), 1u);
  EXPECT_TRUE(ui::shellExecutions()[0].launched);
  EXPECT_EQ(childrenOnceReaped(), "");  // the opener, ended, was reaped
}

// The opener's child is reaped by a thread of its own. Where no thread can be
// had, the shell says so (no exception leaves it) and leaves no child behind.
TEST_F(ShellTest, WithoutAThreadToReapTheOpenerNothingIsOpenedAndNoChildIsLeft) {
  platform::testing::TempFolder folder;
  const FakeDesktop desktop(folder.path());
  ULONG_PTR answer = 0;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = L"https://portal.example/";
  BOOL started = TRUE;
  DWORD error = 0;
  // An opener an earlier test started is reaped by its own thread once it
  // ends, which under load may come after this test began: what is left at
  // the end must be this test's.
  ASSERT_EQ(childrenOnceReaped(), "") << "an earlier test's child is still running";
  platform::testing::NoNewThreads noThreads;
  ASSERT_TRUE(noThreads.applied());
  EXPECT_NO_THROW({
    answer = reinterpret_cast<ULONG_PTR>(
        ShellExecuteW(nullptr, nullptr, L"https://portal.example/", nullptr, nullptr, SW_SHOWMAXIMIZED));
    started = ShellExecuteExW(&info);
    error = GetLastError();
  });
  EXPECT_EQ(answer, SE_ERR_OOM);
  EXPECT_FALSE(started);
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(info.hInstApp), SE_ERR_OOM);
  EXPECT_EQ(unreapedChildren(), "");
  for (const auto& run : ui::shellExecutions()) EXPECT_FALSE(run.launched);
}

TEST_F(ShellTest, TheClipboardHoldsUnicodeTextForOneOpenerAtATime) {
  ui::setClipboardText(L"12.5");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  BOOL openedElsewhere = TRUE;
  std::thread([&] { openedElsewhere = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(openedElsewhere);
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(static_cast<HGLOBAL>(data)))), L"12.5");
  GlobalUnlock(static_cast<HGLOBAL>(data));

  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, 4 * sizeof(wchar_t));
  wcscpy(static_cast<wchar_t*>(GlobalLock(copy)), L"abc");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, copy), copy);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(ui::clipboardText(), std::optional<std::wstring>(L"abc"));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, copy), nullptr);  // closed
}

TEST_F(ShellTest, TheOpenDialogIsAnsweredByTypingAName) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* defaultExtension;
    DWORD bufferSize;
    bool cancel;
    BOOL result;
    const wchar_t* path;
    WORD offset, extension;
  };
  const Case cases[] = {
      {L"cover.cov", nullptr, MAX_PATH, false, TRUE, L"C:\\Covers\\cover.cov", 10, 16},
      {L"D:\\x\\letter", L"cov", MAX_PATH, false, TRUE, L"D:\\x\\letter.cov", 5, 12},
      {L"plain", nullptr, MAX_PATH, false, TRUE, L"C:\\Covers\\plain", 10, 15},
      {L"cover.cov", nullptr, 8, false, FALSE, nullptr, 0, 0},
      {L"cover.cov", nullptr, MAX_PATH, true, FALSE, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    ui::Hook user(ui::Match::titled(L"Open Cover Sheet"), [&](HWND dialog) {
      HWND edit = GetDlgItem(dialog, edt1);
      EXPECT_EQ(platform::windowText(edit), L"");
      ui::type(edit, c.typed);
      ui::click(dialog, c.cancel ? L"Cancel" : L"Open");
    });
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.bufferSize;
    ofn.lpstrInitialDir = L"C:\\Covers";
    ofn.lpstrTitle = L"Open Cover Sheet";
    ofn.lpstrDefExt = c.defaultExtension;
    EXPECT_EQ(GetOpenFileNameW(&ofn), c.result) << c.typed;
    if (!c.path) continue;
    EXPECT_EQ(std::wstring(file), c.path);
    EXPECT_EQ(ofn.nFileOffset, c.offset) << c.typed;
    EXPECT_EQ(ofn.nFileExtension, c.extension) << c.typed;
  }
}

TEST_F(ShellTest, TheFolderBrowserStartsWhereItsCallbackSaysAndGivesTheChosenFolder) {
  std::wstring shownTitle;
  ui::Hook user(ui::Match::titled(L"Browse For Folder"), [&](HWND dialog) {
    shownTitle = platform::windowText(GetDlgItem(dialog, kBrowseTitleText));
    HWND edit = GetDlgItem(dialog, kBrowseFolderEdit);
    EXPECT_EQ(platform::windowText(edit), L"C:\\Scans");
    ui::type(edit, L"\\2026");
    ui::click(dialog, IDOK);
  });
  BROWSEINFOW info{};
  info.lpszTitle = L"Select a Folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lParam = reinterpret_cast<LPARAM>(L"C:\\Scans");
  info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
    if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
  };
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  ASSERT_TRUE(list);
  EXPECT_EQ(shownTitle, L"Select a Folder");
  wchar_t path[MAX_PATH]{};
  EXPECT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::wstring(path), L"C:\\Scans\\2026");
  CoTaskMemFree(list);
  EXPECT_FALSE(SHGetPathFromIDListW(list, path)) << "a freed list is none of ours";

  ui::Hook cancel(ui::Match::titled(L"Browse For Folder"), [](HWND dialog) { ui::pressKey(dialog, VK_ESCAPE); });
  info.lpfn = nullptr;
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
}

}  // namespace
