// The visible forms of a window: the text dump and the picture.
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/draw.h>
#include <platform/window_manager.h>

#include <filesystem>

using namespace uitest;
namespace ui = platform::ui;

namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestResources();
    // A modeless dialog with no owner and no procedure, made from the registered test resources.
    dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kSampleDialog), nullptr, nullptr, 0);
    ASSERT_TRUE(dialog);
  }
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // The rectangle of a control inside the picture of its dialog.
  RECT inPicture(int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(dialog, &topLeft);
    // The picture puts a 3-pixel frame and a 20-pixel caption bar before the client area, so a
    // control at client (10,5) sits at (13,28) in the picture.
    const LONG x = topLeft.x + 3, y = topLeft.y + 3 + 20;  // frame and caption bar
    return {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  }
  HWND dialog = nullptr;
};

TEST_F(PictureTest, TheDumpShowsEveryControlWithItsTextStateAndItems) {
  // Typing and clicking as a user would set the focus and the check state that the dump then
  // shows.
  ui::type(GetDlgItem(dialog, kEditId), L"42");
  ui::click(dialog, kCheckId);
  EnableWindow(GetDlgItem(dialog, kButtonId), FALSE);
  SendDlgItemMessageW(dialog, kEditId, EM_LIMITTEXT, 8, 0);
  EXPECT_EQ(ui::dump(dialog),
            L"#32770 \"Sample\"\n"
            L"  Static id=65535 \"Name:\"\n"
            L"  Edit id=1000 \"42\"\n"
            L"      limit 8\n"
            L"  Button id=1001 \"&Remember\" focus checked\n"
            L"  Button id=1002 \"&Test\" disabled\n"
            L"  Button id=1 \"OK\" default\n"
            L"  Button id=2 \"Cancel\"\n");
  ShowWindow(dialog, SW_HIDE);
  // The first 26 characters cover the header line, now marked hidden, and the first letter of the
  // first control's line.
  EXPECT_EQ(ui::dump(dialog).substr(0, 26), L"#32770 \"Sample\" hidden\n  S");
  EXPECT_EQ(ui::dump(nullptr), L"");
}

TEST_F(PictureTest, ThePictureShowsTheFrameTheCaptionAndEachControlAsItDrawsItself) {
  SetDlgItemTextW(dialog, kEditId, L"Hello");
  CheckDlgButton(dialog, kCheckId, BST_CHECKED);
  HDC picture = ui::render(dialog);
  ASSERT_TRUE(picture);
  RECT client{};
  GetClientRect(dialog, &client);
  const SIZE size = platform::surfaceSize(picture);
  // The extra 6 is 3 pixels of frame on each side; the extra 26 in height is the 20-pixel caption
  // plus 3 pixels of frame top and bottom.
  EXPECT_EQ(size.cx, client.right + 6);
  EXPECT_EQ(size.cy, client.bottom + 26);
  EXPECT_EQ(GetPixel(picture, size.cx - 30, 6), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(GetPixel(picture, 5, size.cy - 5), GetSysColor(COLOR_BTNFACE));  // the dialog's own background

  // The edit: its window colour inside, its text somewhere in the left part.
  const RECT edit = inPicture(kEditId);
  EXPECT_EQ(GetPixel(picture, edit.right - 4, (edit.top + edit.bottom) / 2), GetSysColor(COLOR_WINDOW));
  // Counts pixels that differ from the background, skipping a 2-pixel margin so that borders are
  // not counted as ink.
  auto inkIn = [&](const RECT& r, COLORREF background) {
    int ink = 0;
    for (LONG y = r.top + 2; y < r.bottom - 2; ++y)
      for (LONG x = r.left + 2; x < r.right - 2; ++x) ink += GetPixel(picture, x, y) != background;
    return ink;
  };
  // The left 40 pixels of the edit hold the start of "Hello".
  EXPECT_GT(inkIn({edit.left, edit.top, edit.left + 40, edit.bottom}, GetSysColor(COLOR_WINDOW)), 10);
  // The OK button's caption, and the check mark of the check box.
  const RECT ok = inPicture(IDOK);
  EXPECT_GT(inkIn({ok.left + 10, ok.top, ok.right - 10, ok.bottom}, GetSysColor(COLOR_BTNFACE)), 10);
  const RECT check = inPicture(kCheckId);
  // The first 14 pixels of the check box are its box, whose inside is window colour; the mark is
  // the ink counted.
  EXPECT_GT(inkIn({check.left, check.top, check.left + 14, check.bottom}, GetSysColor(COLOR_WINDOW)), 4);

  // A hidden control is left out: the button's place shows the background.
  const RECT test = inPicture(kButtonId);
  ShowWindow(GetDlgItem(dialog, kButtonId), SW_HIDE);
  HDC without = ui::render(dialog);
  // This reads the first picture, taken while the button was shown, so its caption is still
  // counted there.
  EXPECT_GT(inkIn(test, GetSysColor(COLOR_BTNFACE)), 10);
  int changed = 0;
  for (LONG y = test.top; y < test.bottom; ++y)
    for (LONG x = test.left; x < test.right; ++x) changed += GetPixel(without, x, y) != GetSysColor(COLOR_BTNFACE);
  // In the new picture, every pixel of the hidden button's place is background.
  EXPECT_EQ(changed, 0);
  DeleteDC(without);

  // The PNG holds the same pixels.
  const auto file = std::filesystem::path(::testing::TempDir()) / ("ui-picture-" + std::to_string(getpid()) + ".png");
  // The button is shown again so the saved picture matches the first one.
  ShowWindow(GetDlgItem(dialog, kButtonId), SW_SHOW);
  ASSERT_TRUE(ui::savePng(dialog, file));
  HBITMAP read = platform::readPng(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(platform::bitmapPixel(read, size.cx - 30, 6), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(platform::bitmapPixel(read, edit.right - 4, (edit.top + edit.bottom) / 2), GetSysColor(COLOR_WINDOW));
  DeleteObject(read);
  std::filesystem::remove(file);
  // The first picture is deleted only now, since its size and the control places taken from it
  // were in use until here.
  DeleteDC(picture);
}

}  // namespace
