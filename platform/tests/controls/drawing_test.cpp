// Every control draws itself: its picture is not one flat colour, and it
// survives a round trip through a PNG file; pictures of image lists and
// resources show in the controls.
#include "controls_fixture.h"

#include <platform/resources.h>
#include <win/resources.h>

#include <unistd.h>
#include <filesystem>
#include <set>

namespace controls_test {
namespace {

// Visits every pixel and counts distinct colours, so a control that painted nothing returns 1.
int colourCount(HDC hdc) {
  const SIZE size = platform::surfaceSize(hdc);
  std::set<COLORREF> colours;
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) colours.insert(GetPixel(hdc, x, y));
  }
  return static_cast<int>(colours.size());
}

// One control to draw: name labels both the test instance and its PNG file, and fill, when set,
// gives the control content after it is created.
struct Picture {
  const char* name;
  LPCWSTR className;
  DWORD style;
  LPCWSTR text;
  std::function<void(HWND)> fill;
};

// Parameterised over Picture while keeping the ControlsTest parent window and its helpers.
class DrawingTest : public ControlsTest, public ::testing::WithParamInterface<Picture> {};

TEST_P(DrawingTest, ControlDrawsItselfAndWritesAPng) {
  const Picture& p = GetParam();
  // 180 by 80, larger than the fixture's default 160 by 30 control.
  HWND hwnd = create(p.className, p.style, {10, 10, 190, 90}, p.text);
  if (p.fill) p.fill(hwnd);
  HDC hdc = render(hwnd);
  EXPECT_GE(colourCount(hdc), 2) << "a flat picture shows nothing of the control";
  // The process id and case name give every case and every parallel run its own file.
  const auto file =
      std::filesystem::temp_directory_path() / ("controls-" + std::to_string(getpid()) + "-" + p.name + ".png");
  ASSERT_TRUE(platform::writePng(hdc, file));
  HBITMAP back = platform::readPng(file);
  ASSERT_NE(back, nullptr);
  const SIZE size = platform::surfaceSize(hdc);
  // Samples the centre and points just inside two opposite corners; on an example 180 by 80
  // surface these are (90, 40), (1, 1) and (178, 78).
  for (POINT at : {POINT{size.cx / 2, size.cy / 2}, POINT{1, 1}, POINT{size.cx - 2, size.cy - 2}}) {
    EXPECT_EQ(platform::bitmapPixel(back, at.x, at.y), GetPixel(hdc, at.x, at.y));
  }
  DeleteObject(back);
  std::filesystem::remove(file);
  DeleteDC(hdc);
}

// Adds the three names in this order. Neither the combo nor the list box below sets a sort style,
// so combo index 1 is A4 and list index 0 is Letter.
void fillList(HWND hwnd, UINT message) {
  for (LPCWSTR text : {L"Letter", L"A4", L"Legal"}) SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(text));
}

// The last argument names each instance after Picture::name, so names must stay unique and valid
// as test names.
INSTANTIATE_TEST_SUITE_P(
    Controls, DrawingTest,
    ::testing::Values(Picture{"push", L"Button", BS_DEFPUSHBUTTON, L"OK", nullptr},
                      Picture{"check", L"Button", BS_AUTOCHECKBOX, L"Duplex",
                              [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0); }},
                      Picture{"radio", L"Button", BS_AUTORADIOBUTTON, L"Colour", nullptr},
                      Picture{"group", L"Button", BS_GROUPBOX, L"Paper", nullptr},
                      Picture{"static", L"Static", SS_LEFT, L"Model name", nullptr},
                      Picture{"edit", L"Edit", WS_BORDER, L"192.168.0.1", nullptr},
                      Picture{"combo", L"ComboBox", CBS_DROPDOWNLIST, L"",
                              [](HWND h) {
                                fillList(h, CB_ADDSTRING);
                                SendMessageW(h, CB_SETCURSEL, 1, 0);
                              }},
                      Picture{"listbox", L"ListBox", LBS_NOTIFY | WS_BORDER, L"",
                              [](HWND h) {
                                fillList(h, LB_ADDSTRING);
                                SendMessageW(h, LB_SETCURSEL, 0, 0);
                              }},
                      Picture{"listview", L"SysListView32", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, L"",
                              [](HWND h) {
                                LVCOLUMNW column{
                                    LVCF_TEXT | LVCF_WIDTH, 0, 90, const_cast<LPWSTR>(L"Item"), 0, 0, 0, 0};
                                SendMessageW(h, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
                                LVITEMW item{};
                                // LVIS_SELECTED in both state and stateMask inserts the row
                                // already selected; LVS_SHOWSELALWAYS keeps the highlight drawn
                                // without focus.
                                item.mask = LVIF_TEXT | LVIF_STATE;
                                item.pszText = const_cast<LPWSTR>(L"Toner");
                                item.state = item.stateMask = LVIS_SELECTED;
                                SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                              }},
                      Picture{"tree", L"SysTreeView32", TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER, L"",
                              [](HWND h) {
                                TVINSERTSTRUCTW insert{};
                                insert.hParent = TVI_ROOT;
                                insert.hInsertAfter = TVI_LAST;
                                insert.item.mask = TVIF_TEXT;
                                insert.item.pszText = const_cast<LPWSTR>(L"Printer");
                                // The reply holds the new item's HTREEITEM, which is reused as the
                                // parent of the second insert and as the item to expand.
                                auto root = SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
                                insert.hParent = reinterpret_cast<HTREEITEM>(root);
                                insert.item.pszText = const_cast<LPWSTR>(L"Trays");
                                SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
                                SendMessageW(h, TVM_EXPAND, TVE_EXPAND, root);
                              }},
                      Picture{"tab", L"SysTabControl32", 0, L"",
                              [](HWND h) {
                                // The fields are mask, state, state mask, text, text length, image
                                // -1 for none, and lParam.
                                TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(L"Status"), 0, -1, 0};
                                SendMessageW(h, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
                              }},
                      Picture{"ipaddress", L"SysIPAddress32", 0, L"",
                              [](HWND h) { SendMessageW(h, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 0, 0, 1)); }},
                      Picture{"updown", L"msctls_updown32", 0, L"", nullptr},
                      Picture{"trackbar", L"msctls_trackbar32", TBS_AUTOTICKS, L"",
                              [](HWND h) { SendMessageW(h, TBM_SETPOS, TRUE, 30); }},
                      Picture{"scrollbar", L"ScrollBar", SBS_HORZ, L"",
                              [](HWND h) {
                                // The range 0 to 100 goes in wParam and lParam, then position 30
                                // is set with lParam TRUE so the bar redraws.
                                SendMessageW(h, SBM_SETRANGE, 0, 100);
                                SendMessageW(h, SBM_SETPOS, 30, TRUE);
                              }},
                      Picture{"progress", L"msctls_progress32", 0, L"",
                              [](HWND h) { SendMessageW(h, PBM_SETPOS, 60, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

class PictureInControlTest : public ControlsTest {};

TEST_F(PictureInControlTest, PictureStaticLoadsItsBitmapFromTheTemplateText) {
  platform::res::ResourceTable table;
  // An 8 by 8, 24-bit packed DIB with every pixel RGB(0, 0, 200), stored as bitmap 4711 under
  // language 0x0409.
  table.bitmap(4711, 0x0409, platform::res::makePackedDib(8, 8, 24, {}, [](int, int) { return RGB(0, 0, 200); }));
  // The registration lives to the end of the test, so the control can find the bitmap when it is
  // created.
  platform::res::Registration resources(nullptr, std::move(table));
  HWND picture = create(L"Static", SS_BITMAP, {10, 10, 30, 30}, L"#4711");
  EXPECT_NE(SendMessageW(picture, STM_GETIMAGE, 0, 0), 0);
  HDC hdc = render(picture);
  EXPECT_EQ(GetPixel(hdc, 10, 10), RGB(0, 0, 200));
  DeleteDC(hdc);
  // Id 101 keeps this apart from the first control. 4712 is not registered, so no icon is
  // expected, and rendering must still work.
  HWND missing = create(L"Static", SS_ICON, {40, 10, 60, 30}, L"#4712", 101);
  EXPECT_EQ(SendMessageW(missing, STM_GETICON, 0, 0), 0);
  DeleteDC(render(missing));
}

TEST_F(PictureInControlTest, ListViewDrawsItsRowPictures) {
  HDC screen = platform::createSurfaceDC(1, 1);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP red = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(memory, red);
  // Fills the 16 by 16 bitmap with RGB(200, 0, 0) through the memory DC, then selects the old
  // object back so the bitmap is out of the DC before it joins the image list.
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
  FillRect(memory, &all, brush);
  SelectObject(memory, old);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  // The first image gets index 0, which item.iImage refers to below.
  ASSERT_EQ(ImageList_Add(list, red, nullptr), 0);

  HWND view = create(L"SysListView32", LVS_REPORT, {10, 10, 210, 110});
  SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(L"Tray"), 0, 0, 0, 0};
  SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.pszText = const_cast<LPWSTR>(L"Tray 1");
  item.iImage = 0;
  SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  RECT icon{};
  // LVM_GETITEMRECT reads from left which part of the row to measure; LVIR_ICON asks for the
  // picture's rectangle.
  icon.left = LVIR_ICON;
  ASSERT_TRUE(SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
  HDC hdc = render(view);
  // icon.left + 8 is the middle column of the 16-pixel picture, taken at the rectangle's vertical
  // middle.
  EXPECT_EQ(GetPixel(hdc, icon.left + 8, (icon.top + icon.bottom) / 2), RGB(200, 0, 0));
  DeleteDC(hdc);
  DestroyWindow(view);
  ImageList_Destroy(list);
  DeleteObject(brush);
  DeleteObject(red);
  DeleteDC(memory);
  DeleteDC(screen);
}

}  // namespace
}  // namespace controls_test
