// GDI objects and device contexts as the layer keeps them.
//
// Every bitmap is a cairo RGB24 image surface (pixels 0x00RRGGBB); its
// reported depth (1, 8, 24, 32 bits) only decides how blits convert colours
// and how GetObject describes it. A DIB section also keeps the
// caller's bits, copied into the surface before each use and back after each
// change.
#pragma once

#include <platform/draw.h>
#include <win/gdi.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::gdi {

using Pixel = std::uint32_t;  // 0x00RRGGBB, as cairo stores RGB24

constexpr Pixel toPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
constexpr COLORREF toColorref(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
constexpr Pixel kBlack = 0x000000;
constexpr Pixel kWhite = 0xFFFFFF;

// One lock for all of GDI: objects are shared between threads by handle.
std::recursive_mutex& lock();
using Guard = std::lock_guard<std::recursive_mutex>;

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette, Icon, DC };

struct DeviceContext;

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool deletePending = false;  // DeleteObject while selected: freed once released
  int holders = 0;             // DCs and saved DC states that hold it selected
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Bitmap;

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  // BS_PATTERN: an 8 x 8 tile taken when the brush was made; a monochrome
  // tile is drawn in the DC's text (0 bits) and background (1 bits) colours.
  std::array<Pixel, 64> tile{};
  bool monoTile = false;
};

struct FontFace;

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW log{};
  // Resolved once: the file's face, the em size in pixels and the horizontal
  // stretch that lfWidth asks for.
  const FontFace* face = nullptr;
  double em = 0;
  double xScale = 1;
  TEXTMETRICW metrics{};
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  int width = 0;
  int height = 0;
  int bitsPixel = 32;
  cairo_surface_t* surface = nullptr;
  unsigned char* pixels = nullptr;  // the surface's rows, `stride` bytes apart
  int stride = 0;
  DeviceContext* selectedInto = nullptr;
  // DIB section: the caller's bits and their layout.
  std::unique_ptr<BYTE[]> dibBits;
  BITMAPINFOHEADER dibHeader{};
  std::vector<RGBQUAD> dibColors;

  bool mono() const { return bitsPixel == 1; }
  Pixel* row(int y) { return reinterpret_cast<Pixel*>(pixels + static_cast<std::ptrdiff_t>(y) * stride); }
  Pixel at(int x, int y);
  // Bracket every direct use of the pixels: begin() takes in a DIB section's
  // bits, end() writes changes back (and keeps a monochrome bitmap black and
  // white).
  void begin();
  void end(bool changed);
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  std::vector<RECT> rects;  // the union of these; empty means an empty region
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  ~Icon() override;
  bool isIcon = true;
  DWORD hotX = 0, hotY = 0;
  Bitmap* mask = nullptr;   // owned; AND mask (monochrome)
  Bitmap* color = nullptr;  // owned; XOR image, may be null for a monochrome icon
};

struct DcState {
  Pen* pen;
  Brush* brush;
  Font* font;
  Bitmap* bitmap;
  COLORREF textColor, bkColor;
  int bkMode, stretchMode;
  UINT textAlign;
  POINT position, origin;
  std::optional<std::vector<RECT>> clip;
};

struct DeviceContext : Object {
  DeviceContext() : Object(Kind::DC) {}
  ~DeviceContext() override;
  bool memory = true;               // a memory DC; otherwise a window surface DC
  std::shared_ptr<Bitmap> surface;  // the surface of a window surface DC, shared with its sub-DCs
  // Where a sub-DC lies on its surface: its (0, 0) and the part it may draw
  // on, in surface pixels. Clip regions cannot reach past `visible`.
  POINT dcOrigin{0, 0};
  std::optional<RECT> visible;
  DcState s{};
  std::vector<DcState> saved;
  bool logging = false;
  std::vector<std::string> log;

  Bitmap* target() const { return s.bitmap; }
};

// Registry of live handles: a stale or foreign handle is refused, never used.
void track(Object* object);
void untrack(Object* object);
Object* findAny(const void* handle);
template <class T>
T* find(const void* handle, Kind kind) {
  Object* o = findAny(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
DeviceContext* findDC(HDC hdc);
Bitmap* findBitmap(HBITMAP h);

// Holding objects selected (so that a pending delete waits for release).
void hold(Object* o);
void release(Object* o);

// Stock objects.
Pen* stockPen(int index);
Brush* stockBrush(int index);
Font* stockFont(int index);
Bitmap* stockMonoBitmap();

// Bitmaps and surfaces stay within these bounds; larger requests fail. A
// side is at most cairo's largest image side (a wider surface is not made).
constexpr int kMaxSide = 0x7FFF;
constexpr long long kMaxPixels = 1LL << 26;
bool sizeAllowed(int width, int height);
Bitmap* newBitmap(int width, int height, int bitsPixel);

// Surface pixels from logical coordinates (viewport origin and DC origin
// added), and back.
inline POINT device(const DeviceContext* dc, int x, int y) {
  return {x + dc->s.origin.x + dc->dcOrigin.x, y + dc->s.origin.y + dc->dcOrigin.y};
}
RECT deviceRect(const DeviceContext* dc, const RECT& r);
RECT logicalRect(const DeviceContext* dc, const RECT& r);

// The clip in surface pixels, bounded by the surface and the DC's visible
// part; empty when all is clipped.
std::vector<RECT> clipRects(const DeviceContext* dc);
bool inClip(const std::vector<RECT>& clip, int x, int y);

// Calls `f(y, left, right)` for each row y of `area` (surface pixels) and
// each span [left, right) of it that the DC's clip lets through, the spans
// of a row merged and in order, so that each pixel comes once.
template <class F>
void forEachClipSpan(const DeviceContext* dc, const RECT& area, F f) {
  std::vector<RECT> clip;
  std::vector<LONG> edges;  // where the rows' spans may change
  for (const RECT& c : clipRects(dc)) {
    const RECT part{std::max(c.left, area.left), std::max(c.top, area.top), std::min(c.right, area.right),
                    std::min(c.bottom, area.bottom)};
    if (part.left >= part.right || part.top >= part.bottom) continue;
    clip.push_back(part);
    edges.push_back(part.top);
    edges.push_back(part.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Band by band: the rows between two edges share their spans.
  std::vector<std::pair<LONG, LONG>> spans;
  for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
    const LONG top = edges[band], bottom = edges[band + 1];
    spans.clear();
    for (const RECT& c : clip)
      if (c.top <= top && c.bottom >= bottom) spans.emplace_back(c.left, c.right);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& [from, to] : spans) {
      if (!merged.empty() && from <= merged.back().second)
        merged.back().second = std::max(merged.back().second, to);
      else
        merged.emplace_back(from, to);
    }
    for (LONG y = top; y < bottom; ++y)
      for (const auto& [from, to] : merged) f(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to));
  }
}

// A cairo context on the DC's target with the clip applied, released (and the
// target's changes written back) at the end of its scope.
class Canvas {
 public:
  explicit Canvas(DeviceContext* dc, bool antialias = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }

 private:
  Bitmap* target_;
  cairo_t* cr_;
};

void setSource(cairo_t* cr, COLORREF color);
// Sets the cairo source to a brush as drawn on this DC; false for a null brush.
bool setBrushSource(cairo_t* cr, const DeviceContext* dc, const Brush* brush);
// The colour a brush gives at device pixel (x, y).
Pixel brushPixel(const DeviceContext* dc, const Brush* brush, int x, int y);

// Draws part of a bitmap (stretched when sizes differ) on a DC at logical
// coordinates, converting monochrome and colour as a blit between DCs does;
// `sourceBk` is the background colour of the DC the bitmap is taken from.
void drawBitmap(DeviceContext* dest, int x, int y, int w, int h, Bitmap& src, int xSrc, int ySrc, int srcW, int srcH,
                COLORREF sourceBk, DWORD rop);
// The same for a monochrome mask, drawn in black and white whatever the DC's
// text and background colours.
void drawMask(DeviceContext* dest, int x, int y, int w, int h, Bitmap& mask, int xSrc, int ySrc, int srcW, int srcH,
              DWORD rop);
Bitmap* copyBitmap(Bitmap& source);

void fillDeviceRect(DeviceContext* dc, const RECT& deviceRect, const Brush* brush);
void fillDeviceRect(DeviceContext* dc, const RECT& deviceRect, COLORREF color);

// Draw log.
void logCall(DeviceContext* dc, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string quoted(const wchar_t* text, int count);

}  // namespace platform::gdi
