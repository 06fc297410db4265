// Blits and stretches with ternary raster operations, alpha blending, and
// device-independent bits drawn on a DC.
#include "dib.h"
#include "gdi_internal.h"

#include <platform/draw.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::gdi {
namespace {

std::atomic<std::uint64_t> pixelsWritten{0}, pixelsStretched{0};

// A block of source pixels, already in the destination's colours. Pixels
// that lay outside the source surface are not valid and draw nothing.
struct Image {
  int width = 0, height = 0;
  std::vector<Pixel> px;
  std::vector<BYTE> alpha;  // per-pixel alpha, 255 where the source has none
  std::vector<bool> valid;
};

Image readImage(Bitmap& b, int x0, int y0, int w, int h, const BYTE* alphaBits = nullptr) {
  Image img{w, h, std::vector<Pixel>(size_t(w) * h), std::vector<BYTE>(size_t(w) * h, 255),
            std::vector<bool>(size_t(w) * h, false)};
  b.begin();
  for (int y = 0; y < h; ++y) {
    const int sy = y0 + y;
    if (sy < 0 || sy >= b.height) continue;
    const Pixel* row = b.row(sy);  // a row at a time: a blit reads every pixel of its source
    for (int x = 0; x < w; ++x) {
      const int sx = x0 + x;
      if (sx < 0 || sx >= b.width) continue;
      size_t i = size_t(y) * w + x;
      img.px[i] = row[sx] & 0xFFFFFF;
      img.valid[i] = true;
      if (alphaBits) {
        int line = b.dibHeader.biHeight > 0 ? b.height - 1 - sy : sy;
        img.alpha[i] = alphaBits[size_t(line) * b.width * 4 + size_t(sx) * 4 + 3];
      }
    }
  }
  b.end(false);
  return img;
}

// Colour conversion between monochrome and colour, as GDI does it: a
// monochrome source draws its black in the destination's text colour and its
// white in the destination's background colour; a colour source gives white
// where it has the source DC's background colour and black elsewhere.
void convert(Image& img, bool sourceMono, COLORREF sourceBk, const DeviceContext* dest) {
  bool destMono = dest->target()->mono();
  if (sourceMono && !destMono) {
    Pixel fg = toPixel(dest->s.textColor), bg = toPixel(dest->s.bkColor);
    for (Pixel& p : img.px) p = p == kBlack ? fg : bg;
  } else if (!sourceMono && destMono) {
    Pixel bk = toPixel(sourceBk);
    for (Pixel& p : img.px) p = p == bk ? kWhite : kBlack;
  }
}

Pixel average(const Image& s, int x0, int x1, int y0, int y1, int mode, bool& valid) {
  unsigned long r = 0, g = 0, b = 0, n = 0;
  Pixel andAll = 0xFFFFFF, orAll = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      size_t i = size_t(y) * s.width + x;
      if (!s.valid[i]) continue;
      Pixel p = s.px[i];
      r += (p >> 16) & 0xFF;
      g += (p >> 8) & 0xFF;
      b += p & 0xFF;
      andAll &= p;
      orAll |= p;
      ++n;
    }
  valid = n > 0;
  if (!n) return 0;
  if (mode == BLACKONWHITE) return andAll;
  if (mode == WHITEONBLACK) return orAll;
  return Pixel(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n));
}

// Resizes to w x h: COLORONCOLOR samples the nearest pixel; BLACKONWHITE and
// WHITEONBLACK keep black or white of the pixels they merge; HALFTONE averages.
Image stretch(const Image& s, int w, int h, int mode, bool mirrorX, bool mirrorY) {
  Image out{w, h, std::vector<Pixel>(size_t(w) * h), std::vector<BYTE>(size_t(w) * h),
            std::vector<bool>(size_t(w) * h)};
  pixelsStretched.fetch_add(out.px.size(), std::memory_order_relaxed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx = mirrorX ? w - 1 - x : x, dy = mirrorY ? h - 1 - y : y;
      size_t o = size_t(dy) * w + dx;
      int nx = int((2LL * x + 1) * s.width / (2LL * w)), ny = int((2LL * y + 1) * s.height / (2LL * h));
      size_t n = size_t(ny) * s.width + nx;
      out.alpha[o] = s.alpha[n];
      if (mode == COLORONCOLOR || (s.width == w && s.height == h)) {
        out.px[o] = s.px[n];
        out.valid[o] = s.valid[n];
        continue;
      }
      int x0 = int(1LL * x * s.width / w), x1 = std::max(x0 + 1, int(1LL * (x + 1) * s.width / w));
      int y0 = int(1LL * y * s.height / h), y1 = std::max(y0 + 1, int(1LL * (y + 1) * s.height / h));
      bool valid = false;
      out.px[o] = average(s, x0, x1, y0, y1, mode, valid);
      out.valid[o] = valid;
    }
  return out;
}

bool usesPattern(DWORD rop) {
  unsigned index = (rop >> 16) & 0xFF;
  return ((index >> 4) ^ index) & 0x0F;
}
bool usesSource(DWORD rop) {
  unsigned index = (rop >> 16) & 0xFF;
  return ((index >> 2) ^ index) & 0x33;
}

// One ternary raster operation on whole pixels: bit i of the operation index
// is the result for pattern, source and destination bits (P << 2 | S << 1 | D).
Pixel applyRop(unsigned index, Pixel p, Pixel s, Pixel d) {
  Pixel result = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(index & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result & 0xFFFFFF;
}

// Where a combination takes its source pixels, row by row (beginRow, then
// `at` for the pixels of that row the clip lets through; false where the
// source has none, which draws nothing): none, for the operations that use
// no source; a block read before, stretched or converted; or a bitmap
// itself, read only where the clip lets the operation through.
struct NoSource {
  void beginRow(int) const {}
  bool at(int, Pixel& s) const {
    s = 0;
    return true;
  }
};

struct ImageSource {
  const Image& img;
  mutable std::size_t rowStart = 0;
  void beginRow(int j) const { rowStart = std::size_t(j) * std::size_t(img.width); }
  bool at(int i, Pixel& s) const {
    const std::size_t k = rowStart + std::size_t(i);
    if (!img.valid[k]) return false;
    s = img.px[k];
    return true;
  }
};

struct BitmapSource {
  Bitmap& bitmap;
  int x0, y0;  // the source pixel under the destination rectangle's corner
  mutable const Pixel* row = nullptr;
  void beginRow(int j) const { row = y0 + j >= 0 && y0 + j < bitmap.height ? bitmap.row(y0 + j) : nullptr; }
  bool at(int i, Pixel& s) const {
    const int x = x0 + i;
    if (!row || x < 0 || x >= bitmap.width) return false;
    s = row[x] & 0xFFFFFF;
    return true;
  }
};

// Combines the source with the destination rectangle at device (x, y).
template <class Source>
void combine(DeviceContext* dest, int x, int y, int w, int h, const Source& source, DWORD rop) {
  unsigned index = (rop >> 16) & 0xFF;
  bool pattern = usesPattern(rop);
  const Brush* brush = dest->s.brush;
  if (pattern && (!brush || brush->style == BS_NULL)) return;
  Bitmap* t = dest->target();
  // Row by row, over the spans of the row the clip lets through, the common
  // operations taken directly.
  const bool solid = pattern && brush->style != BS_PATTERN;
  const Pixel solidPixel = solid ? brushPixel(dest, brush, 0, 0) : 0;
  std::uint64_t reached = 0;
  int sourceRow = -1;
  t->begin();
  forEachClipSpan(dest, RECT{x, y, x + w, y + h}, [&](int dy, int left, int right) {
    const int j = dy - y;
    if (j != sourceRow) source.beginRow(sourceRow = j);
    Pixel* row = t->row(dy);
    reached += std::uint64_t(right - left);
    for (int i = left - x; i < right - x; ++i) {
      Pixel s = 0;
      if (!source.at(i, s)) continue;
      Pixel* d = &row[x + i];
      if (index == 0xCC) {
        *d = s & 0xFFFFFF;
        continue;
      }
      Pixel p = solid ? solidPixel : pattern ? brushPixel(dest, brush, x + i, dy) : 0;
      *d = index == 0xF0 ? p & 0xFFFFFF : applyRop(index, p, s, *d & 0xFFFFFF);
    }
  });
  pixelsWritten.fetch_add(reached, std::memory_order_relaxed);
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
}

// Blit sizes (negative ones mirror) within the bounds of a bitmap.
bool spanAllowed(int w, int h) {
  return w > -kMaxSide && w < kMaxSide && h > -kMaxSide && h < kMaxSide && sizeAllowed(std::abs(w), std::abs(h));
}

struct Span {
  int pos, size;
  bool mirrored;
};
Span normalise(int pos, int size) { return size < 0 ? Span{pos + size, -size, true} : Span{pos, size, false}; }

BOOL stretchImage(DeviceContext* dest, int x, int y, int w, int h, Image img, int srcW, int srcH, DWORD rop) {
  Span sx = normalise(0, srcW), sy = normalise(0, srcH), dx = normalise(x, w), dy = normalise(y, h);
  if (dx.size == 0 || dy.size == 0) return TRUE;
  if (dx.size != img.width || dy.size != img.height || dx.mirrored != sx.mirrored || dy.mirrored != sy.mirrored)
    img = stretch(img, dx.size, dy.size, dest->s.stretchMode, dx.mirrored != sx.mirrored, dy.mirrored != sy.mirrored);
  POINT p = device(dest, dx.pos, dy.pos);
  combine(dest, p.x, p.y, dx.size, dy.size, ImageSource{img}, rop);
  return TRUE;
}

BOOL blit(const char* name, HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, int srcW, int srcH,
          DWORD rop) {
  Guard g(lock());
  DeviceContext* dest = findDC(hdcDest);
  if (!dest) return FALSE;
  constexpr int kFar = 1 << 30;  // keeps coordinate sums within int
  if (std::abs(static_cast<long long>(x)) > kFar || std::abs(static_cast<long long>(y)) > kFar ||
      std::abs(static_cast<long long>(w)) > kFar || std::abs(static_cast<long long>(h)) > kFar)
    return FALSE;
  if (!usesSource(rop)) {  // nothing to allocate: any size, cut down to the clip
    logCall(dest, "%s %d,%d %dx%d rop=%08X", name, x, y, w, h, rop);
    Span dx = normalise(x, w), dy = normalise(y, h);
    POINT p = device(dest, dx.pos, dy.pos);
    combine(dest, p.x, p.y, dx.size, dy.size, NoSource{}, rop);
    return TRUE;
  }
  DeviceContext* src = findDC(hdcSrc);
  if (!src || !spanAllowed(w, h) || !spanAllowed(srcW, srcH)) return FALSE;
  logCall(dest, "%s %d,%d %dx%d src=%dx%d@%d,%d rop=%08X", name, x, y, w, h, srcW, srcH, xSrc, ySrc, rop);
  POINT sp = device(src, xSrc, ySrc);
  drawBitmap(dest, x, y, w, h, *src->target(), sp.x, sp.y, srcW, srcH, src->s.bkColor, rop);
  return TRUE;
}

// The top row, in bitmap rows, of a source rectangle given in DIB
// coordinates: a bottom-up DIB counts its rows from the bottom.
int dibTop(const BITMAPINFOHEADER& h, int y, int height) { return h.biHeight > 0 ? h.biHeight - (y + height) : y; }

// A DIB handed to a DC, as an untracked bitmap of colour depth (a 1-bit DIB
// keeps its own colour table rather than the DC's colours).
std::unique_ptr<Bitmap> dibBitmap(const BITMAPINFO* info, const void* bits) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  std::unique_ptr<Bitmap> b(newBitmap(h.biWidth, std::abs(h.biHeight), 32));
  untrack(b.get());
  dibToPixels(h, info->bmiColors, static_cast<const BYTE*>(bits), 0, std::abs(h.biHeight), *b);
  return b;
}

}  // namespace

void drawBitmap(DeviceContext* dest, int x, int y, int w, int h, Bitmap& src, int xSrc, int ySrc, int srcW, int srcH,
                COLORREF sourceBk, DWORD rop) {
  Span sx = normalise(xSrc, srcW), sy = normalise(ySrc, srcH);
  if (sx.size == 0 || sy.size == 0) return;
  // A copy of the same size between bitmaps of one kind (no stretch, no
  // mirror, no colours to convert) reads its source only where the clip lets
  // it through: a frame's edges clipped from a page read those edges alone.
  Span dx = normalise(x, w), dy = normalise(y, h);
  if (dx.size == sx.size && dy.size == sy.size && dx.mirrored == sx.mirrored && dy.mirrored == sy.mirrored &&
      &src != dest->target() && src.mono() == dest->target()->mono()) {
    POINT p = device(dest, dx.pos, dy.pos);
    src.begin();
    combine(dest, p.x, p.y, dx.size, dy.size, BitmapSource{src, sx.pos, sy.pos}, rop);
    src.end(false);
    return;
  }
  Image img = readImage(src, sx.pos, sy.pos, sx.size, sy.size);
  convert(img, src.mono(), sourceBk, dest);
  stretchImage(dest, x, y, w, h, std::move(img), srcW, srcH, rop);
}

void drawMask(DeviceContext* dest, int x, int y, int w, int h, Bitmap& mask, int xSrc, int ySrc, int srcW, int srcH,
              DWORD rop) {
  COLORREF text = dest->s.textColor, bk = dest->s.bkColor;
  dest->s.textColor = RGB(0, 0, 0);
  dest->s.bkColor = RGB(255, 255, 255);
  drawBitmap(dest, x, y, w, h, mask, xSrc, ySrc, srcW, srcH, bk, rop);
  dest->s.textColor = text;
  dest->s.bkColor = bk;
}

Bitmap* copyBitmap(Bitmap& source) {
  Bitmap* copy = newBitmap(source.width, source.height, source.bitsPixel);
  source.begin();
  cairo_t* cr = cairo_create(copy->surface);
  cairo_set_source_surface(cr, source.surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  source.end(false);
  return copy;
}

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return blit("BitBlt", dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                DWORD rop) {
  return blit("StretchBlt", dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  if (usesSource(rop)) return FALSE;
  return blit("PatBlt", hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC hdcDest, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
  Guard g(lock());
  DeviceContext* dest = findDC(hdcDest);
  DeviceContext* src = findDC(hdcSrc);
  if (!dest || !src || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0 ||
      !spanAllowed(width, height) || !spanAllowed(srcWidth, srcHeight)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bitmap* sb = src->target();
  POINT sp = device(src, xSrc, ySrc);
  // The source rectangle must lie inside the source surface.
  if (sp.x < 0 || sp.y < 0 || sp.x + srcWidth > sb->width || sp.y + srcHeight > sb->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  logCall(dest, "AlphaBlend %d,%d %dx%d src=%dx%d@%d,%d alpha=%u format=%u", x, y, width, height, srcWidth, srcHeight,
          xSrc, ySrc, blend.SourceConstantAlpha, blend.AlphaFormat);
  if (!width || !height || !srcWidth || !srcHeight) return TRUE;
  // Per-pixel alpha exists only where the bits are kept: a 32-bit DIB section.
  const BYTE* alphaBits =
      (blend.AlphaFormat & AC_SRC_ALPHA) && sb->dibBits && sb->dibHeader.biBitCount == 32 ? sb->dibBits.get() : nullptr;
  Image img = readImage(*sb, sp.x, sp.y, srcWidth, srcHeight, alphaBits);
  if (width != srcWidth || height != srcHeight) img = stretch(img, width, height, COLORONCOLOR, false, false);
  Bitmap* t = dest->target();
  POINT dp = device(dest, x, y);
  auto clip = clipRects(dest);
  unsigned ca = blend.SourceConstantAlpha;
  t->begin();
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      int dx = dp.x + i, dy = dp.y + j;
      size_t k = size_t(j) * width + i;
      if (!img.valid[k] || !inClip(clip, dx, dy)) continue;
      Pixel s = img.px[k];
      Pixel* d = &t->row(dy)[dx];
      // Source pixels with their own alpha are premultiplied, as GDI takes them.
      unsigned keep = 255 - (alphaBits ? img.alpha[k] * ca / 255 : ca);
      Pixel out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        unsigned sc = (s >> shift) & 0xFF, dc = (*d >> shift) & 0xFF;
        unsigned v = (sc * ca + dc * keep + 127) / 255;
        out |= std::min(v, 255u) << shift;
      }
      *d = out;
    }
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
  return TRUE;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !bits || !info || usage != DIB_RGB_COLORS || !dibSupported(info->bmiHeader) || startScan != 0 ||
      !spanAllowed(static_cast<int>(std::min<DWORD>(width, kMaxSide)),
                   static_cast<int>(std::min<DWORD>(height, kMaxSide))))
    return 0;
  logCall(dc, "SetDIBitsToDevice %d,%d %ux%u", xDest, yDest, width, height);
  auto b = dibBitmap(info, bits);
  int count = std::min<int>(static_cast<int>(lines), b->height);
  int top = dibTop(info->bmiHeader, ySrc, static_cast<int>(height));
  Image img = readImage(*b, xSrc, top, static_cast<int>(width), static_cast<int>(height));
  POINT p = device(dc, xDest, yDest);
  combine(dc, p.x, p.y, static_cast<int>(width), static_cast<int>(height), ImageSource{img}, SRCCOPY);
  return count;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !bits || !info || usage != DIB_RGB_COLORS || !dibSupported(info->bmiHeader) ||
      !spanAllowed(destWidth, destHeight) || !spanAllowed(srcWidth, srcHeight))
    return 0;
  logCall(dc, "StretchDIBits %d,%d %dx%d src=%dx%d@%d,%d rop=%08X", xDest, yDest, destWidth, destHeight, srcWidth,
          srcHeight, xSrc, ySrc, rop);
  auto b = dibBitmap(info, bits);
  Span sx = normalise(xSrc, srcWidth), sy = normalise(ySrc, srcHeight);
  if (sx.size == 0 || sy.size == 0) return b->height;
  Image img = readImage(*b, sx.pos, dibTop(info->bmiHeader, sy.pos, sy.size), sx.size, sy.size);
  stretchImage(dc, xDest, yDest, destWidth, destHeight, std::move(img), srcWidth, srcHeight, rop);
  return b->height;
}

namespace platform {

BlitCounts blitCounts() {
  return {gdi::pixelsWritten.load(std::memory_order_relaxed), gdi::pixelsStretched.load(std::memory_order_relaxed)};
}

}  // namespace platform
