// The rulers: the tick and label model for each unit, and the ticks as a
// ruler window paints them.
#include "Rulers.h"
#include "RulerScale.h"

#include <platform/ui.h>
#include <win/user.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace mirvo {
namespace {

std::vector<int> Labels(const std::vector<RulerTick>& ticks) {
  std::vector<int> labels;
  for (const RulerTick& t : ticks)
    if (t.label) labels.push_back(*t.label);
  return labels;
}

TEST(RulerScale, InchesAtFiftyNinePixelsPerInch) {
  const auto ticks = HorizontalTicks({0, 502, 59, 300, 0});
  EXPECT_EQ(ticks.size(), 85u);
  EXPECT_EQ(Labels(ticks), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The first inch: its tick reaches up to 6, the half inch to 10, tenths to 12.
  const auto inch = std::find_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.label == 1; });
  EXPECT_EQ(inch->reach, 6);
  EXPECT_EQ(inch->at, 58);
  EXPECT_EQ(ticks[4].reach, 10);
  EXPECT_EQ(ticks[0].reach, 12);
}

TEST(RulerScale, CentimetresFineBelowFortyMillimetresCoarseFrom) {
  // 30 mm long: a tick each millimetre, a label each centimetre.
  const auto fine = HorizontalTicks({1, 69, 59, 300, 0});
  EXPECT_EQ(Labels(fine), (std::vector<int>{1, 2}));
  EXPECT_EQ(fine.size(), 29u);
  // The whole page: labels every 2 cm, ticks every 2 mm.
  const auto coarse = HorizontalTicks({1, 502, 59, 300, 0});
  EXPECT_EQ(Labels(coarse), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(coarse.size(), 107u);
}

TEST(RulerScale, PixelLabelStepsByResolution) {
  EXPECT_EQ(Labels(HorizontalTicks({2, 502, 59, 300, 0})).at(1), 400);
  const auto at1250 = Labels(HorizontalTicks({2, 502, 59, 1250, 0}));
  EXPECT_EQ((std::vector<int>(at1250.begin(), at1250.begin() + 3)), (std::vector<int>{0, 3000, 6000}));
  EXPECT_EQ(PixelLabelStep(3000, 8.5), 8000);
  EXPECT_EQ(PixelLabelStep(99, 8.5), 150);
  EXPECT_EQ(PixelLabelStep(600, 1.5), 100);
  int step = 0;
  HorizontalTicks({2, 502, 59, 300, 0}, &step);
  EXPECT_EQ(step, 400);
  // The vertical ruler counts with the horizontal one's step, and draws
  // nothing without one.
  EXPECT_EQ(Labels(VerticalTicks({2, 690, 59, 300, 400})).at(2), 800);
  EXPECT_TRUE(VerticalTicks({2, 690, 59, 300, 0}).empty());
}

TEST(RulerWindows, TheHorizontalRulerPaintsItsInchTicks) {
  RegisterRulerClasses(nullptr);
  WNDCLASSW parentClass{};
  parentClass.lpfnWndProc = DefWindowProcW;
  parentClass.lpszClassName = L"RulerTestParent";
  RegisterClassW(&parentClass);
  HWND parent = CreateWindowExW(0, L"RulerTestParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 100, nullptr,
                                nullptr, nullptr, nullptr);
  HWND window =
      CreateWindowExW(0, L"HRuler", L"", WS_CHILD | WS_VISIBLE, 0, 0, 503, 20, parent, nullptr, nullptr, nullptr);
  CHRuler* ruler = CHRuler::Of(window);
  ASSERT_NE(ruler, nullptr);
  ruler->m_nScale = 59;
  ruler->m_extent = CRect(0, 0, 502, 20);
  HDC picture = platform::ui::render(window);
  ASSERT_NE(picture, nullptr);
  // The one-inch tick runs from y = 16 up to y = 6 at x = 58; a tenth tick only to 12.
  EXPECT_EQ(GetPixel(picture, 58, 8), RGB(0x40, 0x40, 0x40));
  EXPECT_NE(GetPixel(picture, 4, 8), RGB(0x40, 0x40, 0x40));
  EXPECT_EQ(GetPixel(picture, 4, 14), RGB(0x40, 0x40, 0x40));
  DeleteDC(picture);
  DestroyWindow(parent);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  UnregisterRulerClasses(nullptr);
}

}  // namespace
}  // namespace mirvo
