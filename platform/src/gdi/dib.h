// Device-independent bitmap layouts (BI_RGB, 1/4/8/16/24/32 bits per pixel,
// bottom-up or top-down rows padded to 32 bits) to and from bitmap pixels.
#pragma once

#include "gdi_internal.h"

#include <cstddef>

namespace platform::gdi {

bool dibSupported(const BITMAPINFOHEADER& h);
size_t dibStride(const BITMAPINFOHEADER& h);
// Colour-table entries that follow the header (biClrUsed, or all for <= 8 bits).
int dibColorCount(const BITMAPINFOHEADER& h);

// Rows [start, start + lines) counted from the bottom for a bottom-up DIB,
// from the top for a top-down one, as DIB rows are counted.
void dibToPixels(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const BYTE* bits, int start, int lines,
                 Bitmap& target);
void pixelsToDib(Bitmap& source, const BITMAPINFOHEADER& h, const RGBQUAD* colors, BYTE* bits, int start, int lines);

// Device-dependent bits as CreateBitmap takes them (top-down, rows padded to
// 16 bits; 1 bit: 1 is white; 24/32 bits: blue, green, red[, unused]).
void ddbToPixels(const BYTE* bits, Bitmap& target);

// A bitmap from a packed DIB (header, colour table, bits: an RT_BITMAP
// resource, or a .bmp file after its 14-byte file header). Null when the data
// is short, malformed or of an unsupported format.
Bitmap* bitmapFromPackedDib(const BYTE* data, size_t size);

}  // namespace platform::gdi
