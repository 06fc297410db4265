// The image-quality page's graph area as drawn: the gamma curve of the chosen
// channel, the histogram of the host's preview, the picture, and the read-outs
// under the pointer.
#include "ToneGraph.h"
#include "page_fixtures.h"

#include <platform/draw.h>
#include <win/commctrl.h>

namespace {

using quorra::test::PlaceInPage;
using quorra::test::QualityPageTest;
using quorra::test::ReadPreview;
namespace ui = platform::ui;

class QualityGraphTest : public QualityPageTest {
 protected:
  // The graph area in the page: the frame's inside, less a pixel each side.
  RECT Area() const {
    RECT area = PlaceInPage(Item(IDC_GRAPH));
    return {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  }
  // The page as drawn; DeleteDC releases it.
  HDC Picture() const { return ui::render(quality); }
  // The rows of column x (from the area's left) that have `colour`, counted
  // from the area's top.
  std::vector<int> RowsOf(HDC picture, int x, COLORREF colour) const {
    const RECT area = Area();
    std::vector<int> rows;
    for (int y = area.top; y < area.bottom; ++y)
      if (GetPixel(picture, area.left + x, y) == colour) rows.push_back(y - area.top);
    return rows;
  }
  std::wstring ReadOut(POINT inArea) {
    const RECT area = Area();
    EXPECT_TRUE(ui::mouse(quality, ui::Mouse::Move, {area.left + inArea.x, area.top + inArea.y}));
    return ItemText(IDC_X_VALUE) + L"," + ItemText(IDC_Y_VALUE);
  }
  static constexpr COLORREF kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0);
};

TEST_F(QualityGraphTest, TheGammaCurveOfTheChosenChannelInItsColour) {
  const RECT area = Area();
  const int w = area.right - area.left, h = area.bottom - area.top;
  ASSERT_GT(w, 100);
  ASSERT_TRUE(ui::userChoose(Item(IDC_CHANNEL_LIST), 1));  // red
  Slide(IDC_ITEM1_SLIDER, 190);                            // gamma 2.00 brightens: the curve bows up
  HDC picture = Picture();
  const int column = w / 3;
  auto rows = RowsOf(picture, column, kRed);
  ASSERT_FALSE(rows.empty()) << "the red curve crosses every column";
  const int expected = h - GammaCurveLevel(255 * column / w, 2.0) * h / 255;
  EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end());
  EXPECT_LT(rows.front(), h / 2);
  EXPECT_LE(RowsOf(picture, column, kBlack).size(), 3u) << "no black curve besides the grid's dots";
  // The grid: dotted lines at the quarters, the rest of the area button face.
  int dots = 0, gaps = 0;
  for (int x = 0; x < w / 4; ++x) (GetPixel(picture, area.left + x, area.top + h / 4) == kBlack ? dots : gaps) += 1;
  EXPECT_GT(dots, w / 16);
  EXPECT_GT(gaps, w / 16) << "dotted";
  EXPECT_EQ(GetPixel(picture, area.left + w / 8, area.top + h / 8), GetSysColor(COLOR_BTNFACE));
  DeleteDC(picture);

  Slide(IDC_ITEM1_SLIDER, 40);  // gamma 0.50 darkens: the curve sags
  picture = Picture();
  rows = RowsOf(picture, column, kRed);
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.front(), h / 2);
  DeleteDC(picture);

  // Back to all channels: the curve of the all-channel gamma, in black.
  ASSERT_TRUE(ui::userChoose(Item(IDC_CHANNEL_LIST), 0));
  picture = Picture();
  EXPECT_TRUE(RowsOf(picture, column, kRed).empty());
  const auto black = RowsOf(picture, column + 1, kBlack);
  const int point = h - GammaCurveLevel(255 * (column + 1) / w, 1.0) * h / 255;  // the all-channel gamma
  EXPECT_NE(std::find(black.begin(), black.end(), point), black.end());
  DeleteDC(picture);
}

TEST_F(QualityGraphTest, ThePointerReadsTheCurve) {
  Slide(IDC_ITEM1_SLIDER, 190);  // gamma 2.00
  const RECT area = Area();
  const int w = area.right - area.left, h = area.bottom - area.top;
  const int x = w / 2, level = x * 255 / w, output = GammaCurveLevel(level, 2.0);
  const int curveY = h - output * h / 255;
  EXPECT_EQ(ReadOut({x, curveY}), std::to_wstring(level) + L"," + std::to_wstring(output));
  EXPECT_GT(output, level);
  const std::wstring lower = ReadOut({x / 2, h - 1});
  EXPECT_EQ(lower, std::to_wstring(x / 2 * 255 / w) + L"," + std::to_wstring(GammaCurveLevel(x / 2 * 255 / w, 2.0)));

  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 2));  // no read-out on the picture
  EXPECT_EQ(ReadOut({1, 1}), lower);
}

// 263 pixels in one row: red 255 in 200 of them (a bright peak), 14 each at
// 32, 64, 128 and 192, and 7 at 96; green and blue 0 throughout. The neutral
// tone tables show 255 as 254.
void ReadPeakedPreview(CDib& preview) {
  ReadPreview(preview, 263, 1, [](int x, int) -> COLORREF {
    constexpr BYTE kLevels[] = {32, 64, 128, 192};
    if (x < 200) return RGB(255, 0, 0);
    if (x < 256) return RGB(kLevels[(x - 200) / 14], 0, 0);
    return RGB(96, 0, 0);
  });
}

TEST_F(QualityGraphTest, TheHistogramShowsTheRestBesideABrightPeak) {
  CDib preview;
  ReadPeakedPreview(preview);
  host->Call(nullptr, nullptr, &preview);
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 1));
  ASSERT_TRUE(ui::userChoose(Item(IDC_CHANNEL_LIST), 1));  // red
  EXPECT_EQ(ItemText(IDC_GRAPH_LABEL), L"ﾋｽﾄｸﾞﾗﾑ：");
  const RECT area = Area();
  const int w = area.right - area.left, h = area.bottom - area.top;
  const auto columnOf = [&](int level) {  // the first column that shows the level
    for (int x = 0; x < w; ++x)
      if (HistogramLevelAt(x, w) == level) return x;
    return -1;
  };
  HDC picture = Picture();
  // The fifth-largest count (14) is the full height: the peak is cut there,
  // the four levels of 14 reach it and 96 (7) reaches half of it.
  for (int level : {32, 64, 128, 192, 254}) {
    const int x = columnOf(level);
    ASSERT_GE(x, 0) << level;
    EXPECT_EQ(RowsOf(picture, x, kRed).size(), static_cast<size_t>(h)) << level;
  }
  const auto half = RowsOf(picture, columnOf(96), kRed);
  EXPECT_EQ(half.size(), static_cast<size_t>(h * 7 / 14));
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(half.back(), h - 1) << "bars stand on the bottom";
  EXPECT_TRUE(RowsOf(picture, columnOf(100), kRed).empty());
  DeleteDC(picture);
  EXPECT_EQ(ReadOut({columnOf(96), h - 2}), L"96,7");
  EXPECT_EQ(ReadOut({columnOf(254), h - 2}), L"254,200");

  // All channels: green and blue hold level 0 alone, a full black bar at the left.
  ASSERT_TRUE(ui::userChoose(Item(IDC_CHANNEL_LIST), 0));
  picture = Picture();
  EXPECT_EQ(RowsOf(picture, 0, kBlack).size(), static_cast<size_t>(h));
  EXPECT_TRUE(RowsOf(picture, columnOf(96), kRed).empty());
  DeleteDC(picture);

  // Brightness changes the preview's tones: the histogram is counted again.
  Slide(IDC_ITEM1_SLIDER, 99);  // brightness 100: every level becomes 255
  picture = Picture();
  EXPECT_LT(RowsOf(picture, 0, kBlack).size(), 4u) << "the grid's dots alone";
  EXPECT_EQ(RowsOf(picture, w - 1, kBlack).size(), static_cast<size_t>(h));
  DeleteDC(picture);
}

TEST_F(QualityGraphTest, WithoutAPreviewTheHistogramIsTheGridAlone) {
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 1));
  const RECT area = Area();
  const int h = area.bottom - area.top;
  HDC picture = Picture();
  EXPECT_EQ(GetPixel(picture, area.left + 3, area.top + h - 1), GetSysColor(COLOR_BTNFACE));
  DeleteDC(picture);
  const int w = area.right - area.left;
  EXPECT_EQ(ReadOut({3, h - 2}), std::to_wstring(HistogramLevelAt(3, w)) + L",0");
}

TEST_F(QualityGraphTest, ThePictureTabShowsThePictureStretched) {
  ASSERT_TRUE(ui::userChoose(Item(IDC_QUALITY_TABS), 2));
  const RECT area = Area();
  HDC picture = Picture();
  // Hues across, from red at the left; saturation falls towards the bottom.
  const COLORREF topLeft = GetPixel(picture, area.left + 1, area.top + 1);
  EXPECT_GT(GetRValue(topLeft), 200);
  EXPECT_LT(GetGValue(topLeft), 80);
  const COLORREF third = GetPixel(picture, area.left + (area.right - area.left) / 3, area.top + 1);
  EXPECT_GT(GetGValue(third), 200) << "green a third of the way";
  const COLORREF bottom = GetPixel(picture, area.left + 1, area.bottom - 2);
  EXPECT_GT(GetGValue(bottom), 150) << "pale at the bottom";
  EXPECT_FALSE(IsWindowVisible(Item(IDC_CHANNEL_LIST)));
  DeleteDC(picture);
}

}  // namespace
