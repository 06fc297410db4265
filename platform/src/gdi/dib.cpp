/*
 * Converts between packed DIB rows (1, 4, 8, 16, 24 or 32 bits, BI_RGB) and the 0x00RRGGBB pixels
 * of a Bitmap's cairo surface, plus device-dependent bits as CreateBitmap takes them.
 * dibSupported, dibStride and dibColorCount describe a header's layout, and the converters and
 * bitmapFromPackedDib rely on it being accepted first. The converters take rows in DIB order, map
 * each to a bitmap row through bitmapRow and skip rows that fall outside the bitmap. Every writer
 * into a surface calls cairo_surface_mark_dirty after touching its pixels directly.
 */
#include "dib.h"

#include <cstring>
#include <limits>

namespace platform::gdi {

bool dibSupported(const BITMAPINFOHEADER& h) {
  int bpp = h.biBitCount;
  // LONG's minimum is refused because negating it to get a top-down height would overflow.
  return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && h.biCompression == BI_RGB && h.biWidth > 0 &&
         h.biHeight != 0 && h.biHeight != std::numeric_limits<LONG>::min() &&
         sizeAllowed(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight) &&
         (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
}

// Each row is padded to whole 32-bit words: 3 pixels of 24 bits take 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes; 10 pixels of 1 bit take one word, 4 bytes.
size_t dibStride(const BITMAPINFOHEADER& h) { return ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4; }

int dibColorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  int full = 1 << h.biBitCount;
  // A biClrUsed of 0, or one not below the full count, gives the full count: at 8 bits, 16 gives
  // 16 but 300 gives 256.
  return h.biClrUsed && static_cast<int>(h.biClrUsed) < full ? static_cast<int>(h.biClrUsed) : full;
}

namespace {
// The memory row that holds the DIB's scan line `line` (0 = bottom for a
// bottom-up DIB), and the bitmap row it shows as.
int bitmapRow(const BITMAPINFOHEADER& h, int line, int height) { return h.biHeight > 0 ? height - 1 - line : line; }

// Where pixel x of a row of 1, 4 or 8 bits lies: its byte and the shift of
// its bits (the leftmost pixel in the high bits).
size_t packedByte(int bits, int x) { return static_cast<size_t>(x / (8 / bits)); }
// The shift counts from the high end: at 4 bits, pixel 0 shifts by 4 and pixel 1 by 0; at 1 bit,
// pixel 0 shifts by 7.
int packedShift(int bits, int x) { return 8 - bits * (x % (8 / bits) + 1); }

Pixel fromQuad(const RGBQUAD& q) { return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue; }
// A pixel of 24 or 32 bits as a DIB and a DDB store it: blue, green, red.
Pixel fromBgr(const BYTE* p) { return (p[2] << 16) | (p[1] << 8) | p[0]; }

// The index with the smallest squared RGB distance; on a tie the first such entry wins, and an
// empty table gives 0.
int nearestIndex(const RGBQUAD* colors, int count, Pixel p) {
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (int i = 0; i < count; ++i) {
    long dr = static_cast<long>((p >> 16) & 0xFF) - colors[i].rgbRed;
    long dg = static_cast<long>((p >> 8) & 0xFF) - colors[i].rgbGreen;
    long db = static_cast<long>(p & 0xFF) - colors[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
}  // namespace

void dibToPixels(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const BYTE* bits, int start, int lines,
                 Bitmap& target) {
  const size_t stride = dibStride(h);
  const int colorCount = dibColorCount(h);
  // Columns past the narrower of the DIB and the bitmap are left as they were.
  const int width = std::min<int>(h.biWidth, target.width);
  for (int i = 0; i < lines; ++i) {
    int line = start + i;
    int y = bitmapRow(h, line, target.height);
    // Lines outside the bitmap are skipped, but `src` still advances by `i`, so `bits` always
    // points at line `start`.
    if (y < 0 || y >= target.height) continue;
    const BYTE* src = bits + static_cast<size_t>(i) * stride;
    Pixel* out = target.row(y);
    for (int x = 0; x < width; ++x) {
      switch (h.biBitCount) {
        case 1:
        case 4:
        case 8: {
          int index = (src[packedByte(h.biBitCount, x)] >> packedShift(h.biBitCount, x)) & ((1 << h.biBitCount) - 1);
          // An index past the colour table reads as black.
          out[x] = index < colorCount ? fromQuad(colors[index]) : kBlack;
          break;
        }
        case 16: {  // 5-5-5
          unsigned v = src[x * 2] | (src[x * 2 + 1] << 8);
          unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          // Each 5-bit channel is widened by repeating its top bits, so 31 becomes 248 | 7 = 255
          // and 0 stays 0.
          out[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
          break;
        }
        case 24:
          out[x] = fromBgr(src + x * 3);
          break;
        case 32:
          out[x] = fromBgr(src + x * 4);
          break;
      }
    }
  }
  // Tells cairo the surface was written behind its back.
  cairo_surface_mark_dirty(target.surface);
}

void pixelsToDib(Bitmap& source, const BITMAPINFOHEADER& h, const RGBQUAD* colors, BYTE* bits, int start, int lines) {
  const size_t stride = dibStride(h);
  const int colorCount = dibColorCount(h);
  const int width = std::min<int>(h.biWidth, source.width);
  for (int i = 0; i < lines; ++i) {
    int y = bitmapRow(h, start + i, source.height);
    BYTE* dst = bits + static_cast<size_t>(i) * stride;
    if (y < 0 || y >= source.height) continue;
    // Packed rows are cleared first because their pixels are ORed in; 16, 24 and 32-bit rows, and
    // their padding bytes, are written only where pixels land.
    if (h.biBitCount <= 8) std::memset(dst, 0, stride);
    for (int x = 0; x < width; ++x) {
      Pixel p = source.at(x, y);
      BYTE r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      switch (h.biBitCount) {
        case 1:
        case 4:
        case 8: {
          dst[packedByte(h.biBitCount, x)] |=
              static_cast<BYTE>(nearestIndex(colors, colorCount, p) << packedShift(h.biBitCount, x));
          break;
        }
        case 16: {
          // Channels are cut to their top 5 bits, so 255 becomes 31.
          unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
          dst[x * 2] = v & 0xFF;
          dst[x * 2 + 1] = (v >> 8) & 0xFF;
          break;
        }
        case 24:
          dst[x * 3] = b;
          dst[x * 3 + 1] = g;
          dst[x * 3 + 2] = r;
          break;
        case 32:
          dst[x * 4] = b;
          dst[x * 4 + 1] = g;
          dst[x * 4 + 2] = r;
          dst[x * 4 + 3] = 0;
          break;
      }
    }
  }
}

void ddbToPixels(const BYTE* bits, Bitmap& target) {
  // DDB rows pad to 16 bits: 10 pixels of 1 bit take (10 + 15) / 16 = 1 word, 2 bytes.
  const size_t stride = ((static_cast<size_t>(target.width) * target.bitsPixel + 15) / 16) * 2;
  for (int y = 0; y < target.height; ++y) {
    const BYTE* src = bits + y * stride;
    Pixel* out = target.row(y);
    for (int x = 0; x < target.width; ++x) {
      switch (target.bitsPixel) {
        case 1:
          out[x] = (src[x / 8] >> (7 - x % 8)) & 1 ? kWhite : kBlack;
          break;
        case 8:
          // A byte b becomes the grey 0xbbbbbb, 0x80 giving 0x808080; depths other than 1, 8, 24
          // and 32 leave the row untouched.
          out[x] = src[x] * 0x010101u;
          break;  // no palette: grey levels
        case 24:
          out[x] = fromBgr(src + x * 3);
          break;
        case 32:
          out[x] = fromBgr(src + x * 4);
          break;
      }
    }
  }
  cairo_surface_mark_dirty(target.surface);
}

Bitmap* bitmapFromPackedDib(const BYTE* data, size_t size) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (!dibSupported(h) || h.biSize > size) return nullptr;
  size_t colorsOffset = h.biSize;
  size_t colorCount = static_cast<size_t>(dibColorCount(h));
  size_t bitsOffset = colorsOffset + colorCount * sizeof(RGBQUAD);
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Dividing the bytes left by the stride tests that all rows fit without computing stride times
  // height, which could overflow; the stride is never zero as width and depth are positive.
  if (bitsOffset > size || (size - bitsOffset) / dibStride(h) < static_cast<size_t>(height)) return nullptr;
  std::vector<RGBQUAD> colors(colorCount);
  if (colorCount) std::memcpy(colors.data(), data + colorsOffset, colorCount * sizeof(RGBQUAD));
  Bitmap* b = newBitmap(h.biWidth, height, h.biBitCount);
  dibToPixels(h, colors.data(), data + bitsOffset, 0, height, *b);
  b->end(true);  // a 1-bit picture becomes a black and white bitmap whatever its two colours
  return b;
}

}  // namespace platform::gdi
