// Bitmaps, device-independent bits, pixels, clipping helpers and PNG files.
#include "dib.h"
#include "gdi_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::gdi {

// Only the cairo surface is released here; the DIB bits and colour table go with the members that
// hold them.
Bitmap::~Bitmap() {
  if (surface) cairo_surface_destroy(surface);
}

// The top byte of an RGB24 pixel carries no colour and is masked off. Callers read between begin()
// and end() so that a DIB section's bits have been copied in first.
Pixel Bitmap::at(int x, int y) { return row(y)[x] & 0xFFFFFF; }

namespace {
// Weighs red, green and blue at 30, 59 and 11 per hundred against a mid-grey of 128. Pure red
// gives 255 x 30 = 7650, below 12800, so it turns black; grey 128 gives exactly 12800 and turns
// white.
bool nearerWhite(Pixel p) {
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r * 30 + g * 59 + b * 11 >= 128 * 100;
}
}  // namespace

// Flushes cairo before the pixels are touched directly. A DIB section's bits may have been written
// through the pointer CreateDIBSection handed out, so they are copied into the surface and cairo
// is told its cached view is stale.
void Bitmap::begin() {
  cairo_surface_flush(surface);
  if (dibBits) {
    dibToPixels(dibHeader, dibColors.data(), dibBits.get(), 0, height, *this);
    cairo_surface_mark_dirty(surface);
  }
}

// Only after a change: a monochrome bitmap is forced back to pure black and white, and a DIB
// section's bits are refreshed from the pixels so its caller sees the drawing. Reads pass false
// and leave both untouched.
void Bitmap::end(bool changed) {
  if (!changed) return;
  cairo_surface_flush(surface);
  if (mono()) {
    for (int y = 0; y < height; ++y) {
      Pixel* p = row(y);
      for (int x = 0; x < width; ++x) p[x] = nearerWhite(p[x]) ? kWhite : kBlack;
    }
  }
  cairo_surface_mark_dirty(surface);
  if (dibBits) pixelsToDib(*this, dibHeader, dibColors.data(), dibBits.get(), 0, height);
}

// The surface is always 32-bit RGB24 whatever `bitsPixel` says; `bitsPixel` only decides mono()
// and the depth handed on by CreateCompatibleBitmap.
Bitmap* newBitmap(int width, int height, int bitsPixel) {
  auto* b = new Bitmap;
  b->width = width;
  b->height = height;
  b->bitsPixel = bitsPixel;
  b->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  b->pixels = cairo_image_surface_get_data(b->surface);
  b->stride = cairo_image_surface_get_stride(b->surface);
  // A new bitmap is black, as GDI gives it (a DIB section: zero bits).
  cairo_t* cr = cairo_create(b->surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  track(b);
  return b;
}

// The surface is cut to the DC's visible area, then each clip rectangle to that. On a 100 x 50
// target with visible {-10,0,60,80}, bounds become {0,0,60,50}, and a clip rectangle
// {50,40,200,200} becomes {50,40,60,50}. Rectangles left empty are dropped, so the result may be
// empty.
std::vector<RECT> clipRects(const DeviceContext* dc) {
  const Bitmap* t = dc->target();
  RECT bounds{0, 0, t->width, t->height};
  if (dc->visible)
    bounds = RECT{std::max(bounds.left, dc->visible->left), std::max(bounds.top, dc->visible->top),
                  std::min(bounds.right, dc->visible->right), std::min(bounds.bottom, dc->visible->bottom)};
  std::vector<RECT> out;
  auto add = [&](const RECT& r) {
    RECT c{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
           std::min(r.bottom, bounds.bottom)};
    if (c.left < c.right && c.top < c.bottom) out.push_back(c);
  };
  if (!dc->s.clip)
    add(bounds);
  else
    for (const RECT& r : *dc->s.clip) add(r);
  return out;
}

// Rectangles are half-open: right and bottom edges are outside.
bool inClip(const std::vector<RECT>& clip, int x, int y) {
  return std::any_of(clip.begin(), clip.end(),
                     [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

// The constructor calls begin() and the destructor end(true), so all cairo drawing through this
// context lies between them. The clip is the union of clipRects' rectangles.
Canvas::Canvas(DeviceContext* dc, bool antialias) : target_(dc->target()) {
  target_->begin();
  cr_ = cairo_create(target_->surface);
  for (const RECT& r : clipRects(dc)) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr_);  // no rectangles: everything is clipped
  cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  target_->end(true);
}

void setSource(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// Pattern tiles are indexed by the low three bits of device x and y, so patterns line up from the
// surface's corner: x 10, y 3 reads tile[3 * 8 + 2]. A monochrome tile draws its black in the text
// colour and anything else in the background colour.
Pixel brushPixel(const DeviceContext* dc, const Brush* brush, int x, int y) {
  if (brush->style != BS_PATTERN) return toPixel(brush->color);
  Pixel p = brush->tile[(y & 7) * 8 + (x & 7)];
  if (brush->monoTile) return p == kBlack ? toPixel(dc->s.textColor) : toPixel(dc->s.bkColor);
  return p;
}

// False means there is nothing to paint, and the caller skips the fill. A pattern is built as an 8
// x 8 surface repeated with nearest sampling; cairo's pattern and source keep their own
// references, so both are released here.
bool setBrushSource(cairo_t* cr, const DeviceContext* dc, const Brush* brush) {
  if (!brush || brush->style == BS_NULL) return false;
  if (brush->style != BS_PATTERN) {
    setSource(cr, brush->color);
    return true;
  }
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  auto* data = cairo_image_surface_get_data(tile);
  int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<Pixel*>(data + y * stride)[x] = brushPixel(dc, brush, x, y);
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
  return true;
}

// Pixel by pixel over the clip's spans, as cairo would fill the rectangle
// (its pattern tiled from the surface's corner): a fill of a thin strip
// costs that strip, not a cairo context and clip made for it.
void fillDeviceRect(DeviceContext* dc, const RECT& r, const Brush* brush) {
  if (r.right <= r.left || r.bottom <= r.top || !brush || brush->style == BS_NULL) return;
  Bitmap* t = dc->target();
  const bool solid = brush->style != BS_PATTERN;
  std::array<Pixel, 64> tile{};  // the brush's 8 x 8 pixels as drawn on this DC
  // A solid brush fills only tile[0]; a pattern computes its 64 pixels once, not once for each
  // pixel drawn.
  for (int i = 0; i < (solid ? 1 : 64); ++i) tile[std::size_t(i)] = brushPixel(dc, brush, i % 8, i / 8) & 0xFFFFFF;
  // end(true) re-thresholds a monochrome target and copies the result into a DIB section's bits.
  t->begin();
  forEachClipSpan(dc, r, [&](int y, int left, int right) {
    Pixel* row = t->row(y);
    if (solid) {
      std::fill(row + left, row + right, tile[0]);
      return;
    }
    const Pixel* tileRow = &tile[std::size_t(y & 7) * 8];
    for (int x = left; x < right; ++x) row[x] = tileRow[x & 7];
  });
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
}

void fillDeviceRect(DeviceContext* dc, const RECT& r, COLORREF color) {
  Brush solid;
  solid.color = color;
  fillDeviceRect(dc, r, &solid);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  Guard g(lock());
  if (!sizeAllowed(width, height) || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero width or height gives a 1 x 1 monochrome bitmap, and `bits` are ignored.
  if (width == 0 || height == 0) return reinterpret_cast<HBITMAP>(newBitmap(1, 1, 1));
  Bitmap* b = newBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (bits) ddbToPixels(static_cast<const BYTE*>(bits), *b);
  return reinterpret_cast<HBITMAP>(b);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc || !sizeAllowed(width, height)) return nullptr;
  // As in GDI: a zero size gives a 1 x 1 monochrome bitmap, and a memory DC
  // hands out bitmaps of the depth of the bitmap selected into it.
  if (width == 0 || height == 0) return reinterpret_cast<HBITMAP>(newBitmap(1, 1, 1));
  return reinterpret_cast<HBITMAP>(newBitmap(width, height, dc->target()->bitsPixel));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  Guard g(lock());
  if (bits) *bits = nullptr;
  // `*bits` was cleared first, so every failure leaves the caller's pointer null.
  if (!info || usage != DIB_RGB_COLORS || !dibSupported(info->bmiHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative biHeight marks a top-down DIB; the surface takes its magnitude.
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  Bitmap* b = newBitmap(h.biWidth, height, h.biBitCount);
  size_t size = dibStride(h) * static_cast<size_t>(height);
  // At least one byte is allocated so the pointer handed out is never null, even for a zero-size
  // DIB.
  b->dibBits = std::make_unique<BYTE[]>(size ? size : 1);
  std::memset(b->dibBits.get(), 0, size);
  b->dibHeader = h;
  b->dibHeader.biSizeImage = static_cast<DWORD>(size);
  b->dibColors.assign(info->bmiColors, info->bmiColors + dibColorCount(h));
  if (bits) *bits = b->dibBits.get();
  return reinterpret_cast<HBITMAP>(b);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = device(dc, x, y);
  // Points outside the clip read as CLR_INVALID, as they do for SetPixel.
  if (!inClip(clipRects(dc), p.x, p.y)) return CLR_INVALID;
  Bitmap* t = dc->target();
  t->begin();
  COLORREF c = toColorref(t->at(p.x, p.y));
  t->end(false);
  return c;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = device(dc, x, y);
  if (!inClip(clipRects(dc), p.x, p.y)) return CLR_INVALID;
  logCall(dc, "SetPixel %d,%d %06X", x, y, color & 0xFFFFFF);
  Bitmap* t = dc->target();
  t->begin();
  t->row(p.y)[p.x] = toPixel(color);
  cairo_surface_mark_dirty(t->surface);
  t->end(true);
  // Read back after end(true), so a monochrome target reports the black or white it kept:
  // RGB(200,200,200) comes back white.
  return toColorref(t->at(p.x, p.y));
}

namespace platform {

bool writePng(HBITMAP bitmap, const std::filesystem::path& file) {
  Guard g(lock());
  Bitmap* b = findBitmap(bitmap);
  if (!b) return false;
  b->begin();
  // begin() first, so a DIB section's latest bits are what gets written.
  bool ok = cairo_surface_write_to_png(b->surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  b->end(false);
  return ok;
}

bool writePng(HDC hdc, const std::filesystem::path& file) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return false;
  Bitmap* b = dc->target();
  b->begin();
  bool ok = cairo_surface_write_to_png(b->surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  b->end(false);
  return ok;
}

std::vector<std::uint32_t> surfacePixels(HDC hdc) { return surfacePixels(hdc, {0, 0, INT_MAX, INT_MAX}); }

std::vector<std::uint32_t> surfacePixels(HDC hdc, const RECT& area) {
  Guard g(lock());
  DeviceContext* dc = findDC(hdc);
  if (!dc) return {};
  Bitmap* b = dc->target();
  // The area is clamped to the surface; the default INT_MAX corners take it all. The result is
  // row-major, (right - left) pixels a row, and empty when nothing is left.
  const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
  const int right = std::min<int>(area.right, b->width), bottom = std::min<int>(area.bottom, b->height);
  if (right <= left || bottom <= top) return {};
  b->begin();
  // Appended row by row through a row of its own: zero-filling the whole
  // vector first cost as much again.
  const auto width = static_cast<std::size_t>(right - left);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(width * static_cast<std::size_t>(bottom - top));
  std::vector<std::uint32_t> line(width);
  for (int y = top; y < bottom; ++y) {
    const Pixel* row = b->row(y) + left;
    std::transform(row, row + width, line.begin(), [](Pixel p) { return p & 0xFFFFFFu; });
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  b->end(false);
  return pixels;
}

HBITMAP readPng(const std::filesystem::path& file) {
  Guard g(lock());
  cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  // The PNG is painted over the new black surface, so any transparency is composited onto black.
  Bitmap* b = newBitmap(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png), 32);
  cairo_t* cr = cairo_create(b->surface);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  return reinterpret_cast<HBITMAP>(b);
}

COLORREF bitmapPixel(HBITMAP bitmap, int x, int y) {
  Guard g(lock());
  Bitmap* b = findBitmap(bitmap);
  // Coordinates are checked against the bitmap itself, with no DC, mapping or clip.
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
  b->begin();
  COLORREF c = toColorref(b->at(x, y));
  b->end(false);
  return c;
}

}  // namespace platform
