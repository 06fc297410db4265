// Drawing the device picture: layer bitmaps stretched over one rectangle,
// each with white showing what lies below.
#pragma once

#include <win/gdi.h>

#include <optional>
#include <vector>

// Stretches `sourceRect` of `source` onto `targetRect`, leaving the target as
// it was wherever the source has the transparent colour. FALSE, drawing
// nothing, for an empty rectangle or when a memory bitmap cannot be made.
BOOL DrawTransparentBitmap(HDC target, const RECT& targetRect, HBITMAP source, const RECT& sourceRect,
                           COLORREF transparent);

// Fills the rectangle white and draws the picture resources `layers` over
// it, bottom first; a layer that cannot be loaded is skipped.
void DrawPictureLayers(HDC target, const RECT& rect, const std::vector<int>& layers);

// The device picture kept drawn at the size it was last asked for: drawn
// again only when its layers or its size change, else copied. The owner-drawn
// control is painted at every picture taken of its window, the stretching of
// the layers being most of that paint.
class KeptDevicePicture {
 public:
  KeptDevicePicture() = default;
  ~KeptDevicePicture();
  KeptDevicePicture(const KeptDevicePicture&) = delete;
  KeptDevicePicture& operator=(const KeptDevicePicture&) = delete;

  // Draws as DrawPictureLayers does.
  void Draw(HDC target, const RECT& rect, const std::vector<int>& layers);

 private:
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  SIZE size_{};
  std::optional<std::vector<int>> layers_;  // those drawn on it
};
