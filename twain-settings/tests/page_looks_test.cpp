// What the pages show besides their values: the icons of the mode and
// configuration lists, the width and height symbols, the numbered scan-task
// and image-quality tabs, the tool tips, and the controls that follow the
// page's size.
#include "IconComboBox.h"
#include "page_fixtures.h"

#include <layout_check.h>

#include <platform/draw.h>
#include <win/commctrl.h>
#include <win/gdi.h>

#include <fstream>

namespace {

using quorra::test::PlaceInPage;
using quorra::test::QualityPageTest;
using quorra::test::SettingsPageTest;
using quorra::test::TempFolder;
namespace ui = platform::ui;

// Pure colours; GetPixel results are compared with them exactly.
constexpr COLORREF kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

// How many pixels of a rectangle of the picture have the colour.
int Count(HDC picture, const RECT& area, COLORREF colour) {
  int count = 0;
  // The right and bottom edges are excluded, so the pixels counted number exactly width times
  // height.
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += GetPixel(picture, x, y) == colour;
  return count;
}

// The tool-tip window that holds `tools` tools.
HWND ToolTipsWithTools(int tools) {
  // The callback is a captureless lambda passed as a function pointer, so the search state travels
  // through EnumWindows' LPARAM.
  struct Search {
    int tools;
    HWND found;
  } search{tools, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // A tool-tip window is told from the others only by its tool count.
        if (std::wstring(name) == TOOLTIPS_CLASSW && SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0) == s->tools)
          s->found = window;
        // Returning FALSE after a match stops the enumeration, so the first window with that count
        // is kept.
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The number of images of a tab control's image list and their width.
std::pair<int, int> TabImages(HWND tabs) {
  const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(tabs, TCM_GETIMAGELIST, 0, 0));
  int cx = 0, cy = 0;
  // A missing image list, or one whose icon size cannot be read, gives {0, 0}, so the comparison
  // fails instead of reading a null list.
  if (!images || !ImageList_GetIconSize(images, &cx, &cy)) return {0, 0};
  return {ImageList_GetImageCount(images), cx};
}

// The page made wider and taller where it stands.
void Grow(HWND page, int dx, int dy) {
  const RECT place = PlaceInPage(page);
  // The top-left corner stays where it is; only the width and height grow, and the page is
  // repainted.
  MoveWindow(page, place.left, place.top, place.right - place.left + dx, place.bottom - place.top + dy, TRUE);
}

std::wstring ToolText(HWND tips, HWND window, UINT_PTR id) {
  // The buffer starts zeroed, so a tool with no text returns an empty string.
  wchar_t text[128] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window;
  tool.uId = id;
  tool.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
  return text;
}

TEST_F(SettingsPageTest, TheModeAndConfigurationListsShowTheModesIcons) {
  Open();
  HDC picture = ui::render(page);
  const RECT mode = PlaceInPage(Control(IDC_MODE_LIST));
  const int middle = (mode.top + mode.bottom) / 2;
  // The list draws its icon 5 pixels in from its left edge; this rectangle keeps the icon's
  // columns 3 to 12 and the 8 rows around the field's middle.
  const RECT modeIcon{mode.left + 5 + 3, middle - 4, mode.left + 5 + 13, middle + 4};  // the icon's face
  EXPECT_GT(Count(picture, modeIcon, kRed), 0) << "colour: the colour bands";
  EXPECT_EQ(Count(picture, modeIcon, kWhite), 0);
  const RECT list = PlaceInPage(Control(IDC_CONFIG_LIST));
  EXPECT_GT(Count(picture, list, kRed), 0) << "the colour presets";
  DeleteDC(picture);

  // Item 2 is black and white, and its icon has no red.
  ASSERT_TRUE(ui::userChoose(Control(IDC_MODE_LIST), 2));  // black and white
  picture = ui::render(page);
  EXPECT_EQ(Count(picture, modeIcon, kRed), 0);
  // More than 20 pixels of each colour are needed, so the test sees the checks pattern and not a
  // few stray pixels.
  EXPECT_GT(Count(picture, modeIcon, kWhite), 20) << "the black and white checks";
  EXPECT_GT(Count(picture, modeIcon, kBlack), 20);
  DeleteDC(picture);
}

TEST_F(SettingsPageTest, TheWidthAndHeightSymbolsAreTheirPictures) {
  Open();
  HDC picture = ui::render(page);
  const RECT width = PlaceInPage(Control(IDC_WIDTH_SYMBOL));
  const RECT height = PlaceInPage(Control(IDC_HEIGHT_SYMBOL));
  // A double arrow across and one along: the shaft through the middle.
  EXPECT_EQ(GetPixel(picture, width.left + 5, width.top + 7), kBlack);
  // The width symbol's shaft runs across through row 7, so the pixel at column 7, row 5 is off it;
  // the height symbol is the same turned a quarter, as the next two lines check.
  EXPECT_NE(GetPixel(picture, width.left + 7, width.top + 5), kBlack);
  EXPECT_EQ(GetPixel(picture, height.left + 7, height.top + 5), kBlack);
  EXPECT_NE(GetPixel(picture, height.left + 5, height.top + 7), kBlack);
  DeleteDC(picture);
}

TEST_F(SettingsPageTest, ScanTaskTabsShowTheirNumbers) {
  Open();
  const HWND tasks = Control(IDC_SCAN_TASKS);
  EXPECT_EQ(TabImages(tasks), (std::pair{10, 15})) << "the numbers 1 to 10, 15 pixels wide";
  ScanSettingRecord area = host->record;
  // The record with area command {0, 2} is sent twice; the loop below expects three task tabs
  // afterwards.
  AreaCommandPair add{0, 2};
  area.AreaCommand = &add;
  SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
  SendMessageW(page, WM_SETTINGS_CHANGED, 0, reinterpret_cast<LPARAM>(&area));
  for (int tab = 0; tab < 3; ++tab) {
    TCITEMW item{};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(SendMessageW(tasks, TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item)));
    // Image n is the number n + 1, so each tab's image index must equal its position.
    EXPECT_EQ(item.iImage, tab) << "tab " << tab << " shows the number " << tab + 1;
  }
  HDC picture = ui::render(page);
  EXPECT_GT(Count(picture, PlaceInPage(tasks), kBlack), 20) << "the numbers are drawn";
  DeleteDC(picture);
}

TEST_F(SettingsPageTest, ToolTipsOfTheSettingsControls) {
  Open();
  // 13 tools is what picks out the settings page's tool-tip window from the others.
  const HWND tips = ToolTipsWithTools(13);
  ASSERT_NE(tips, nullptr);
  // The tools are registered under the page window, with the control's handle as the tool id.
  const auto tip = [&](int id) { return ToolText(tips, page, reinterpret_cast<UINT_PTR>(Control(id))); };
  EXPECT_EQ(tip(IDC_SAVE_AS), L"現在の読み取り設定を保存します。");
  EXPECT_EQ(tip(IDC_MODE_LIST), L"読み取りﾓｰﾄﾞ。");
  EXPECT_EQ(tip(IDC_RESOLUTION_EDIT), L"解像度を設定します。");
  EXPECT_EQ(tip(IDC_WIDTH_SYMBOL), L"幅の値です。");
  EXPECT_EQ(tip(IDC_AUTO_CROP), L"自動検知(ｸﾛｯﾋﾟﾝｸﾞ)のﾌﾟﾚﾋﾞｭｰ。");
  EXPECT_EQ(tip(IDC_SCANNER_LIST), L"") << "the scanner list has none";
}

TEST_F(SettingsPageTest, TheListAndItsFrameGrowWithThePageAndTheRestMovesDown) {
  Open();
  const auto place = [&](int id) { return PlaceInPage(Control(id)); };
  // The places are taken before growing, so each check below compares against the original layout.
  const RECT frame = place(IDC_PAGE_FRAME), list = place(IDC_CONFIG_LIST), save = place(IDC_SAVE_AS),
             tasks = place(IDC_SCAN_TASKS), scanner = place(IDC_SCANNER_LIST), source = place(IDC_SOURCE_LIST);
  Grow(page, 30, 40);
  // Only the frame and the list take up the 40 extra rows; the controls below them move down by
  // 40, and the scanner and source lists above them stay put.
  EXPECT_EQ(place(IDC_PAGE_FRAME).bottom, frame.bottom + 40);
  EXPECT_EQ(place(IDC_CONFIG_LIST).bottom, list.bottom + 40);
  // The page also grew 30 pixels wider, yet no width changes.
  EXPECT_EQ(place(IDC_CONFIG_LIST).right, list.right) << "widths stay";
  EXPECT_EQ(place(IDC_SAVE_AS).top, save.top + 40);
  EXPECT_EQ(place(IDC_SCAN_TASKS).top, tasks.top + 40);
  EXPECT_EQ(place(IDC_SCANNER_LIST).top, scanner.top);
  EXPECT_EQ(place(IDC_SOURCE_LIST).top, source.top);
  // The list's one column spans the list, less its frame.
  EXPECT_EQ(SendMessageW(Control(IDC_CONFIG_LIST), LVM_GETCOLUMNWIDTH, 0, 0), list.right - list.left - 5);
}

TEST_F(QualityPageTest, TheInnerTabsShowTheirPicturesAndTips) {
  const HWND tabs = Item(IDC_QUALITY_TABS);
  // Three images, each 42 pixels wide.
  EXPECT_EQ(TabImages(tabs), (std::pair{3, 42}));
  const HWND tips = reinterpret_cast<HWND>(SendMessageW(tabs, TCM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
  // Only the first tool is looked up by window and id; the other two tips are looked for in the
  // dump of the whole tool-tip window.
  EXPECT_EQ(ToolText(tips, tabs, IDC_QUALITY_TABS), L"ｶﾞﾝﾏ値/鮮明度を調整します。");
  const std::wstring tools = ui::dump(tips);
  EXPECT_NE(tools.find(L"明るさ/ｺﾝﾄﾗｽﾄを調整します。"), std::wstring::npos) << tools;
  EXPECT_NE(tools.find(L"ｻﾁｭﾚｰｼｮﾝ/色調を調整します。"), std::wstring::npos) << tools;
}

TEST_F(QualityPageTest, TheGraphAndItsFrameGrowWithThePageAndTheRestMovesDown) {
  const auto place = [&](int id) { return PlaceInPage(Item(id)); };
  const RECT graph = place(IDC_GRAPH), frame = place(IDC_QUALITY_FRAME), reset = place(IDC_RESET),
             photo = place(IDC_MOIRE_PHOTO), tabs = place(IDC_QUALITY_TABS);
  Grow(quality, 0, 30);
  // The graph takes all 30 extra rows, and its top stays.
  EXPECT_EQ(place(IDC_GRAPH).bottom, graph.bottom + 30);
  EXPECT_EQ(place(IDC_GRAPH).top, graph.top);
  EXPECT_EQ(place(IDC_QUALITY_FRAME).bottom, frame.bottom + 30);
  // The reset button and the moiré option below the graph move down by the same 30 rows, while the
  // tabs above it stay.
  EXPECT_EQ(place(IDC_RESET).top, reset.top + 30);
  EXPECT_EQ(place(IDC_MOIRE_PHOTO).top, photo.top + 30);
  EXPECT_EQ(place(IDC_QUALITY_TABS).top, tabs.top);
}

// An icon list of its own, outside the pages.
class IconComboTest : public ::testing::Test {
 protected:
  // A plain window class for the window object that holds the list.
  static LPCWSTR HostClass() {
    // The class is registered once per process; if registration fails, the null class name makes
    // CreateEx fail, and SetUp's assertion reports it.
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = DefWindowProcW;
      windowClass.lpszClassName = L"QuorraIconComboHost";
      return RegisterClassW(&windowClass) != 0;
    }();
    return registered ? L"QuorraIconComboHost" : nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, HostClass(), L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    // The combo box is owner-drawn and keeps its strings, so items keep their text while the
    // control draws their icons.
    ASSERT_TRUE(combo.Create(L"ComboBox", L"",
                             WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 190, 90), &host, 40));
  }
  void TearDown() override { host.DestroyWindow(); }
  RECT Field() const { return PlaceInPage(combo.m_hWnd); }
  CWnd host;
  CIconComboBox combo;
};

TEST_F(IconComboTest, AnItemWithoutAnIconDrawsNothing) {
  // A resource id with no icon adds no item and returns -1.
  EXPECT_EQ(combo.AddIconItem(9999, L"no such icon"), -1);
  EXPECT_EQ(combo.GetCount(), 0);
  // A string added the plain way has no icon, so the icon item that follows gets index 1.
  combo.AddString(L"plain");
  EXPECT_EQ(combo.AddIconItem(IDI_MODE_COLOUR, L"colour"), 1);
  combo.SelectItem(0);
  const RECT field = Field();
  // The inner area leaves out a 4-pixel border and the 24 pixels at the right where the drop
  // button is.
  const RECT inside{field.left + 4, field.top + 4, field.right - 24, field.bottom - 4};
  HDC picture = ui::render(host.m_hWnd);
  const int area = (inside.right - inside.left) * (inside.bottom - inside.top);
  EXPECT_EQ(Count(picture, inside, GetSysColor(COLOR_WINDOW)), area) << "neither icon nor text";
  DeleteDC(picture);

  combo.SelectItem(1);
  picture = ui::render(host.m_hWnd);
  // The icon lies within the first 5 + 16 pixels; from pixel 30 onward (margin 5, icon 16, gap 9)
  // there is no red, so the icon is drawn only at the left.
  EXPECT_GT(Count(picture, {field.left, field.top, field.left + 5 + 16, field.bottom}, kRed), 0);
  EXPECT_EQ(Count(picture, {field.left + 5 + 16 + 9, field.top, field.right - 20, field.bottom}, kRed), 0);
  // Fewer pixels of window colour than the area right of the icon holds means something, the
  // item's text, is drawn there.
  EXPECT_LT(
      Count(picture, {field.left + 5 + 16 + 9, inside.top, inside.right, inside.bottom}, GetSysColor(COLOR_WINDOW)),
      (inside.right - field.left - 30) * (inside.bottom - inside.top))
      << "the text beside the icon";
  DeleteDC(picture);

  combo.EnableWindow(FALSE);  // drawn on grey, the icon all the same
  picture = ui::render(host.m_hWnd);
  EXPECT_GT(Count(picture, {field.left, field.top, field.left + 5 + 16, field.bottom}, kRed), 0);
  DeleteDC(picture);
}

// The icon files the list takes items from: one 16 x 16 image of a colour.
std::wstring WriteIconFile(const TempFolder& dir, const std::string& name, COLORREF colour) {
  const std::vector<BYTE> image = platform::res::makeIconImage(
      16, 16, 24, {}, [&](int, int) { return colour; }, [](int, int) { return false; });
  // An icon directory for one image: reserved 0, type 1, count 1, then an entry for a 16 x 16
  // image with one plane at 24 bits. The loop adds the image's size and its offset, 22 (a 6-byte
  // header plus a 16-byte entry), as little-endian values.
  std::vector<BYTE> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 24, 0};
  for (DWORD value : {static_cast<DWORD>(image.size()), DWORD{22}})
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<BYTE>(value >> shift));
  file.insert(file.end(), image.begin(), image.end());
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return dir.win(name);
}

TEST_F(IconComboTest, ItemsFromIconFilesFoundAndDeletedByText) {
  TempFolder dir;
  const std::wstring red = WriteIconFile(dir, "red.ico", kRed);
  const std::wstring blue = WriteIconFile(dir, "blue.ico", RGB(0, 0, 255));
  std::ofstream(dir / "notes.txt") << "no icon here";
  // A file that is not an icon and a file that does not exist both give -1 and add nothing.
  EXPECT_EQ(combo.AddFileIconItem(dir.win("notes.txt").c_str()), -1);
  EXPECT_EQ(combo.AddFileIconItem(dir.win("missing.ico").c_str()), -1);
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.AddFileIconItem(red.c_str()), 0);
  // Inserting at 0 moves the red item to index 1.
  EXPECT_EQ(combo.InsertFileIconItem(0, blue.c_str()), 0);
  ASSERT_EQ(combo.GetCount(), 2);
  CString text;
  combo.GetLBText(1, text);
  EXPECT_EQ(std::wstring(text), red) << "the path is the item's text";

  CString upper = red.c_str();
  upper.MakeUpper();
  // The text match ignores case: the upper-case path still selects the red item.
  combo.SelectItemByText(upper);
  EXPECT_EQ(combo.GetCurSel(), 1);
  const RECT field = Field();
  HDC picture = ui::render(host.m_hWnd);
  EXPECT_GT(Count(picture, {field.left, field.top, field.left + 5 + 16, field.bottom}, kRed), 0) << "its icon";
  DeleteDC(picture);
  combo.SelectItemByText(L"no such item");
  EXPECT_EQ(combo.GetCurSel(), 0) << "none has the text: the first item";

  // Deleting by text succeeds once; deleting the same text again, or index 1 when only one item is
  // left, gives CB_ERR.
  EXPECT_EQ(combo.DeleteIconItemByText(red.c_str()), 1);
  EXPECT_EQ(combo.DeleteIconItemByText(red.c_str()), CB_ERR);
  EXPECT_EQ(combo.DeleteIconItem(1), CB_ERR);
  EXPECT_EQ(combo.DeleteIconItem(0), 0);
  combo.SelectItemByText(blue.c_str());
  EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "an empty list selects nothing";
}

// Every dialog template of Quorra, laid out by the template alone: no
// control covers another.
TEST(QuorraDialogs, NoTemplateLaysOneControlOverAnother) { EXPECT_EQ(layout::templatesCovering(nullptr), ""); }

}  // namespace
