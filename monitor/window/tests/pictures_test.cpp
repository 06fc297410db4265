/*
 * Checks that the bitmaps and icons the status display loads from resources exist at the sizes its
 * drawing expects. allDeviceLayers runs DevicePictureLayers over every StatusDisplayTable row,
 * both multifunction settings and three picture kinds, and collects every layer id returned. Each
 * collected layer must load as a square of kDeviceLayerSize with white at its left corners. Tray
 * pictures, gauges, icons and logos are checked by fixed id lists against their own size
 * constants.
 */
#include "StatusDisplay.h"

#include <TavrinPictures.h>

#include <platform/draw.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Loads the bitmap only to read its size and frees it at once. A missing resource gives 0 by 0, so
// the callers' size checks fail instead of touching a null handle.
SIZE bitmapSize(int id) {
  HBITMAP picture = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
  if (!picture) return {0, 0};
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  DeleteObject(picture);
  return {info.bmWidth, info.bmHeight};
}

// Every layer that the device drawing can use, for every state and model kind.
std::set<int> allDeviceLayers() {
  std::set<int> ids;
  for (const StatusRow& row : StatusDisplayTable) {
    for (bool multifunction : {false, true}) {
      for (int picture : {kPictureOfPrinter, kPictureOf520SN, kPictureOfMultifunction}) {
        // A zeroed status block with only the state, substate and options bytes and byte 40 set,
        // held the same for every row so the layers differ only by row, model kind and picture.
        std::array<BYTE, 64> block{};
        block[kStateByte] = row.status;
        block[kSubStateByte] = row.subStatus;
        block[kOptionsByte] = 0x10;
        block[40] = 0x80;
        // DevicePictureLayers takes this counter by reference, and it is reset for each call so
        // that no call sees a count left by an earlier one.
        int tray2Seen = 0;
        for (int id : DevicePictureLayers({picture, multifunction, row.area, row.picture}, block, tray2Seen)) {
          ids.insert(id);
        }
      }
    }
  }
  return ids;
}

TEST(Pictures, EveryDeviceLayerLoadsAtTheLayerSizeWithWhiteAroundIt) {
  const std::set<int> ids = allDeviceLayers();
  // Requiring at least 20 distinct ids keeps the loop below from passing on an empty or nearly
  // empty set.
  EXPECT_GE(ids.size(), 20u);
  for (int id : ids) {
    HBITMAP picture = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
    ASSERT_NE(picture, nullptr) << id;
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, kDeviceLayerSize) << id;
    EXPECT_EQ(info.bmHeight, kDeviceLayerSize) << id;
    // The pixels at (0, 0) and (0, size - 1) are the top-left and bottom-left corners, and both
    // must be pure white.
    EXPECT_EQ(platform::bitmapPixel(picture, 0, 0), RGB(255, 255, 255)) << id;
    EXPECT_EQ(platform::bitmapPixel(picture, 0, kDeviceLayerSize - 1), RGB(255, 255, 255)) << id;
    DeleteObject(picture);
  }
  // Areas 4 to 7 are in the table even where no state row uses them.
  for (int id : {221, 327, 351, 350, 370, 369}) EXPECT_EQ(bitmapSize(id).cx, kDeviceLayerSize) << id;
}

TEST(Pictures, StatusPanelPicturesHaveTheirListSizes) {
  for (int id = 203; id <= 210; ++id) {
    EXPECT_EQ(bitmapSize(id).cx, kTrayPictureSize) << id;
    EXPECT_EQ(bitmapSize(id).cy, kTrayPictureSize) << id;
  }
  for (int id : {229, 230, 231, 232, 233, 234, 235, 242, 243, 244, 245, 246, 247}) {
    EXPECT_EQ(bitmapSize(id).cx, kGaugeWidth) << id;
    EXPECT_EQ(bitmapSize(id).cy, kGaugeHeight) << id;
  }
  // Fuller gauges hold more of the bar colour.
  HBITMAP quarter = LoadBitmapW(nullptr, MAKEINTRESOURCEW(230));
  HBITMAP full = LoadBitmapW(nullptr, MAKEINTRESOURCEW(233));
  // Pixel (150, 8) must differ between the quarter and full gauges, which shows the bar reaches
  // that point in one and not the other.
  EXPECT_NE(platform::bitmapPixel(quarter, 150, 8), platform::bitmapPixel(full, 150, 8));
  DeleteObject(quarter);
  DeleteObject(full);
}

TEST(Pictures, IconsComeInTwoSizesAndLogosInOne) {
  for (int id : {292, 301, 302, 303, 304, 305, 306, 307, 348}) {
    HICON large = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
    ASSERT_NE(large, nullptr) << id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(large, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32) << id;
    // GetIconInfo hands back new colour and mask bitmaps that the caller must delete as well as
    // destroying the icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(large);
    // The same id must also load at 16 by 16, after the default load reported a 32-pixel colour
    // bitmap.
    HICON small = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr) << id;
    DestroyIcon(small);
  }
  for (int logo : {211, 313, 315, 316}) {
    EXPECT_EQ(bitmapSize(logo).cx, kLogoWidth) << logo;
    EXPECT_EQ(bitmapSize(logo).cy, kLogoHeight) << logo;
  }
}

}  // namespace
