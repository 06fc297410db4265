// Every dialog of the library opens as the driver's settings code opens it,
// from the library loaded as a data file, with each of its controls made by
// its class, and draws. The pictures go to a temporary folder, or to
// PLATFORM_SCREEN_DIR when that is set (to look at them).
#include "pommel_library.h"

#include <platform/draw.h>
#include <platform/resources.h>
#include <platform/ui.h>
#include <win/commctrl.h>
#include <win/dialogs.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace pommel_test {
namespace {

using platform::res::DialogItem;
using platform::res::DialogTemplate;

constexpr int kDialogs[] = {100, 200, 300, 346, 347, 348, 400, 600, 611, 614, 617, 702, 714, 715};
constexpr int kWatermarks = 400;
constexpr int kPositionBar = 1015;

// The page's own procedure, as far as these tests need one: it sets the
// position bars' ranges as the driver does when the page opens, and keeps
// the last scroll notice.
struct PageLog {
  HWND bar = nullptr;
  WORD code = 0xFFFF;
  int notices = 0;
};
PageLog pageLog;

INT_PTR pageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      for (int bar = 1015; bar <= 1018; ++bar) {
        SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE | SIF_POS, -50, 50, 10, 0, 0};
        SendDlgItemMessageW(dialog, bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&range));
      }
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      pageLog.bar = reinterpret_cast<HWND>(lParam);
      pageLog.code = LOWORD(wParam);
      ++pageLog.notices;
      return TRUE;
    default:
      return FALSE;
  }
}

class OpenDialogs : public PommelLibrary {
 protected:
  void SetUp() override {
    PommelLibrary::SetUp();
    // The driver's property sheet, which the pages sit in.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"PommelTestSheet";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    sheet_ = CreateWindowExW(0, L"PommelTestSheet", L"Sheet", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 900, 700,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet_, nullptr);
    if (const char* dir = std::getenv("PLATFORM_SCREEN_DIR"); dir && *dir) {
      pictures_ = dir;
    } else {
      pictures_ = std::filesystem::temp_directory_path() / ("pommel-dialogs-" + std::to_string(getpid()));
      temporary_ = true;
    }
    std::filesystem::create_directories(pictures_);
  }
  void TearDown() override {
    DestroyWindow(sheet_);
    if (temporary_) std::filesystem::remove_all(pictures_);
    PommelLibrary::TearDown();
  }

  HWND open(int id) {
    SetLastError(0);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), sheet_, pageProc, 0);
    EXPECT_NE(dialog, nullptr) << "dialog " << id << ", error " << GetLastError();
    return dialog;
  }

  HWND sheet_ = nullptr;
  std::filesystem::path pictures_;
  bool temporary_ = false;
};

std::wstring classOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// A control leaves a mark where it sits unless it is a text without text.
bool drawsSomething(const DialogItem& item) { return !(item.className == L"Static" && item.text.empty()); }

TEST_F(OpenDialogs, EachDialogOpensWithAllItsControlsAndDraws) {
  for (int id : kDialogs) {
    SCOPED_TRACE(id);
    const auto found = platform::res::loadDialog(module, MAKEINTRESOURCEW(id));
    ASSERT_TRUE(found);
    const DialogTemplate& d = *found;
    HWND dialog = open(id);
    if (!dialog) continue;
    EXPECT_EQ(platform::ui::dialogTemplateId(dialog), id);

    for (const DialogItem& item : d.items) {
      HWND control = GetDlgItem(dialog, item.id);
      ASSERT_NE(control, nullptr) << item.id;
      EXPECT_EQ(classOf(control), item.className) << item.id;
    }

    // The picture, through a PNG file, as someone looking at it sees it
    // once the sheet shows the page.
    ShowWindow(dialog, SW_SHOW);
    const auto file = pictures_ / ("dialog-" + std::to_string(id) + ".png");
    ASSERT_TRUE(platform::ui::savePng(dialog, file));
    HBITMAP picture = platform::readPng(file);
    ASSERT_NE(picture, nullptr);
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_GE(size.bmWidth, client.right);
    EXPECT_GE(size.bmHeight, client.bottom);
    // The client area sits in the picture's frame: as wide at left, right
    // and bottom, with the caption above.
    const int border = (size.bmWidth - client.right) / 2;
    const int top = size.bmHeight - client.bottom - border;
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);

    const COLORREF face = platform::bitmapPixel(picture, border + client.right - 1, top + client.bottom - 1);
    for (const DialogItem& item : d.items) {
      if (!drawsSomething(item)) continue;
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, item.id), &r);
      std::set<COLORREF> colours;
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
          colours.insert(platform::bitmapPixel(picture, border + x - origin.x, top + y - origin.y));
      colours.erase(face);
      EXPECT_FALSE(colours.empty()) << "control " << item.id << " ("
                                    << std::string(item.className.begin(), item.className.end()) << ") left no mark";
    }
    DeleteObject(picture);
    DestroyWindow(dialog);
  }
}

TEST_F(OpenDialogs, WatermarkPagePositionBarsTellThePage) {
  HWND page = open(kWatermarks);
  ASSERT_NE(page, nullptr);
  ShowWindow(page, SW_SHOW);
  HWND bar = GetDlgItem(page, kPositionBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 0);
  pageLog = {};
  // The page is created disabled, as every property page: the bar takes no
  // input until the sheet enables it.
  EXPECT_FALSE(platform::ui::userChoose(bar, 20));
  EnableWindow(page, TRUE);
  EXPECT_TRUE(platform::ui::userChoose(bar, 20));
  EXPECT_EQ(pageLog.bar, bar);
  EXPECT_EQ(pageLog.code, SB_ENDSCROLL);
  EXPECT_EQ(pageLog.notices, 3);  // track, position, end
  EXPECT_FALSE(platform::ui::userChoose(bar, 42)) << "beyond the last page of -50..50";
  DestroyWindow(page);
}

}  // namespace
}  // namespace pommel_test
