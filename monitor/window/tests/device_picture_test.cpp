#include "DevicePicture.h"
#include "StatusDisplay.h"

#include <platform/draw.h>
#include <win/resources.h>

#include <gtest/gtest.h>

namespace {

// A 4 x 4 picture: white on the left half, red and blue on the right.
HBITMAP quarterPicture() {
  HDC screen = platform::createSurfaceDC(1, 1);
  HBITMAP picture = CreateCompatibleBitmap(screen, 4, 4);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, picture);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      SetPixel(dc, x, y, x < 2 ? RGB(255, 255, 255) : (y < 2 ? RGB(255, 0, 0) : RGB(0, 0, 255)));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  return picture;
}

TEST(DevicePicture, TransparentPixelsLeaveTheTargetAndTheRestIsStretched) {
  HDC target = platform::createSurfaceDC(40, 40);
  RECT all{0, 0, 40, 40};
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  FillRect(target, &all, green);
  DeleteObject(green);
  HBITMAP picture = quarterPicture();
  ASSERT_TRUE(DrawTransparentBitmap(target, RECT{0, 0, 40, 40}, picture, RECT{0, 0, 4, 4}, RGB(255, 255, 255)));
  EXPECT_EQ(GetPixel(target, 5, 5), RGB(0, 160, 0));
  EXPECT_EQ(GetPixel(target, 15, 35), RGB(0, 160, 0));
  EXPECT_EQ(GetPixel(target, 30, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target, 30, 35), RGB(0, 0, 255));
  EXPECT_FALSE(DrawTransparentBitmap(target, RECT{0, 0, 0, 40}, picture, RECT{0, 0, 4, 4}, RGB(255, 255, 255)));
  EXPECT_FALSE(DrawTransparentBitmap(target, RECT{0, 0, 40, 40}, picture, RECT{0, 0, 4, 0}, RGB(255, 255, 255)));
  DeleteObject(picture);
  DeleteDC(target);
}

TEST(DevicePicture, LayersShowThroughEachOther) {
  constexpr int kSize = 240;  // twice the pictures' own size
  HDC target = platform::createSurfaceDC(kSize, kSize);
  // A ready printer with the optional tray, tray 1 marked.
  DrawPictureLayers(target, RECT{0, 0, kSize, kSize}, {201, 215, 216, 361});
  const COLORREF body = GetPixel(target, 2 * 60, 2 * 50);
  EXPECT_NE(body, RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target, 2 * 60, 2 * 92), body);                  // the optional tray
  EXPECT_EQ(GetPixel(target, 2 * 22 + 1, 2 * 74), RGB(220, 32, 32));  // the area's frame
  EXPECT_EQ(GetPixel(target, 2 * 100, 2 * 30), RGB(40, 170, 60));     // the state badge
  EXPECT_EQ(GetPixel(target, 4, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target, 2 * 60, 2 * 110), RGB(255, 255, 255));

  // Missing layers are skipped; the others are still drawn.
  DrawPictureLayers(target, RECT{0, 0, kSize, kSize}, {201, 9999});
  EXPECT_EQ(GetPixel(target, 2 * 60, 2 * 50), body);
  EXPECT_EQ(GetPixel(target, 2 * 60, 2 * 92), RGB(255, 255, 255));
  DeleteDC(target);
}

// Every pixel of two surfaces of `size` x `size` is the same.
bool samePixels(HDC a, HDC b, int size) {
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (GetPixel(a, x, y) != GetPixel(b, x, y)) return false;
  return true;
}

// The kept picture shows what a fresh drawing shows whatever its layers and
// size do, and stretches nothing again while they stay.
TEST(DevicePicture, AKeptPictureDrawsAsAFreshOneAndStretchesOnlyWhenItsLayersOrSizeChange) {
  constexpr int kSize = 150;
  struct Step {
    std::vector<int> layers;
    RECT rect;
    bool stretches;
  };
  const std::vector<Step> steps{
      {{201, 215, 216, 361}, {0, 0, 140, 130}, true},
      {{201, 215, 216, 361}, {0, 0, 140, 130}, false},   // the same again: copied
      {{201, 215, 216, 361}, {5, 10, 145, 140}, false},  // moved, the same size
      {{201, 9999}, {5, 10, 145, 140}, true},            // other layers
      {{201, 9999}, {0, 0, 100, 90}, true},              // another size
      {{}, {0, 0, 100, 90}, false},                      // none: all white
      {{201}, {0, 0, 0, 90}, false},                     // empty: nothing drawn
  };
  KeptDevicePicture kept;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    HDC fresh = platform::createSurfaceDC(kSize, kSize);
    HDC shown = platform::createSurfaceDC(kSize, kSize);
    for (HDC dc : {fresh, shown}) {  // something under the picture, to see what it covers
      RECT all{0, 0, kSize, kSize};
      HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
      FillRect(dc, &all, green);
      DeleteObject(green);
    }
    DrawPictureLayers(fresh, step.rect, step.layers);
    const std::uint64_t stretchedBefore = platform::blitCounts().stretched;
    kept.Draw(shown, step.rect, step.layers);
    EXPECT_EQ(platform::blitCounts().stretched != stretchedBefore, step.stretches) << "step " << i;
    EXPECT_TRUE(samePixels(fresh, shown, kSize)) << "step " << i;
    DeleteDC(fresh);
    DeleteDC(shown);
  }
}

}  // namespace
