// Drawing the device picture: layer bitmaps stretched over one rectangle,
// each with white showing what lies below.
#pragma once

#include <win/gdi.h>

#include <vector>

// Stretches `sourceRect` of `source` onto `targetRect`, leaving the target as
// it was wherever the source has the transparent colour. FALSE, drawing
// nothing, for an empty rectangle or when a memory bitmap cannot be made.
BOOL DrawTransparentBitmap(HDC target, const RECT& targetRect, HBITMAP source, const RECT& sourceRect,
                           COLORREF transparent);

// Fills the rectangle white and draws the picture resources `layers` over
// it, bottom first; a layer that cannot be loaded is skipped.
void DrawPictureLayers(HDC target, const RECT& rect, const std::vector<int>& layers);
