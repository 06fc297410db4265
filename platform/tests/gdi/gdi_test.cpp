/*
 * Pixel-level checks of the GDI calls the program draws with, run against surface DCs from the
 * platform layer: lines, shapes, brushes, raster operations, clipping, stretching, alpha blending,
 * DIBs, text, frame controls, image lists, size limits, sub-DCs, regions and palettes. Surface and
 * MemoryBitmap own the DCs and bitmaps and free them in their destructors. Tests that select their
 * own pens, brushes or fonts put a stock object back before deleting them. The clip tests draw the
 * same operation twice from identical starting pixels, once clipped and once not, and compare the
 * two pixel by pixel.
 */
#include <platform/draw.h>
#include <platform/utf8.h>
#include <win/gdi.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

namespace {

// RGB puts red in the low byte, so kRed as a COLORREF is 0x0000FF. surfacePixels uses the other
// order, 0x00RRGGBB.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white surface DC, deleted with the test.
class Surface {
 public:
  Surface(int w, int h) : dc_(platform::createSurfaceDC(w, h)) {}
  ~Surface() { DeleteDC(dc_); }
  // The implicit conversion lets a Surface be passed straight to any GDI call.
  operator HDC() const { return dc_; }
  void fill(COLORREF c) {
    SIZE s = platform::surfaceSize(dc_);
    fill(RECT{0, 0, s.cx, s.cy}, c);
  }
  void fill(RECT r, COLORREF c) {
    // FillRect takes the brush as an argument, so nothing needs selecting, and the brush is freed
    // right after.
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  // Pixels in the rectangle that differ from `background`.
  int inked(RECT r, COLORREF background) const {
    // Each pixel whose value differs from background adds one. CLR_INVALID, which GetPixel gives
    // outside the surface or clip, counts as inked too.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc_, x, y) != background;
    return n;
  }

 private:
  HDC dc_;
};

// A memory DC with a new bitmap of the given depth selected, both freed with it.
class MemoryBitmap {
 public:
  MemoryBitmap(HDC like, int w, int h, int bits = 0) {
    dc_ = CreateCompatibleDC(like);
    // bits 0 means the depth of `like`; otherwise CreateBitmap makes that depth, where 1 is
    // monochrome.
    bitmap_ = bits ? CreateBitmap(w, h, 1, bits, nullptr) : CreateCompatibleBitmap(like, w, h);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryBitmap() {
    // The bitmap is deselected before it is deleted, and the DC goes last.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  operator HDC() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// RECT{2, 2, 5, 4} fills columns 2 to 4 and rows 2 and 3. x = 10 is past a 10-wide surface, so
// GetPixel gives CLR_INVALID.
TEST(Surface, StartsWhiteAndFillRectExcludesRightAndBottom) {
  Surface s(10, 8);
  EXPECT_EQ(GetPixel(s, 0, 0), kWhite);
  s.fill(RECT{2, 2, 5, 4}, kRed);
  EXPECT_EQ(GetPixel(s, 2, 2), kRed);
  EXPECT_EQ(GetPixel(s, 4, 3), kRed);
  EXPECT_EQ(GetPixel(s, 5, 3), kWhite);
  EXPECT_EQ(GetPixel(s, 4, 4), kWhite);
  EXPECT_EQ(GetPixel(s, 10, 0), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(s, BITSPIXEL), 32);
}

// A surface's pixels come row by row from the top, each 0x00RRGGBB, and a
// blit from part of another surface, reaching past its edge, copies what lies
// inside it.
TEST(Surface, PixelsComeRowByRowAndABlitReadsItsSourcesRows) {
  Surface source(7, 5), copy(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) SetPixel(source, x, y, RGB(10 * x, 20 * y, 3));
  // Pixel (2, 1) was set to red 20, green 20, blue 3, so it reads 0x00141403 at index 1 * 7 + 2 =
  // 9.
  const std::vector<std::uint32_t> pixels = platform::surfacePixels(source);
  ASSERT_EQ(pixels.size(), 35u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(pixels[static_cast<std::size_t>(y * 7 + x)],
                std::uint32_t(10 * x) << 16 | std::uint32_t(20 * y) << 8 | 3u)
          << x << "," << y;
  EXPECT_TRUE(platform::surfacePixels(nullptr).empty());

  // With the source offset (2, 1), destination (x, y) takes source (x + 2, y + 1). Columns 5 and 6
  // and row 4 fall past the 7 x 5 source and stay white.
  ASSERT_TRUE(BitBlt(copy, 0, 0, 7, 5, source, 2, 1, SRCCOPY));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(GetPixel(copy, x, y), x + 2 < 7 && y + 1 < 5 ? RGB(10 * (x + 2), 20 * (y + 1), 3) : kWhite)
          << x << "," << y;
}

TEST(Lines, OnePixelLineLeavesOutItsLastPoint) {
  Surface s(10, 10);
  SelectObject(s, GetStockObject(BLACK_PEN));
  MoveToEx(s, 1, 1, nullptr);
  LineTo(s, 6, 1);
  // The line from (1, 1) to (6, 1) inks x = 1 to 5, five pixels.
  EXPECT_EQ(s.inked(RECT{0, 0, 10, 10}, kWhite), 5);
  EXPECT_EQ(GetPixel(s, 5, 1), kBlack);
  EXPECT_EQ(GetPixel(s, 6, 1), kWhite);
  MoveToEx(s, 0, 3, nullptr);
  LineTo(s, 4, 7);  // a diagonal: one pixel per row
  // The pixels are (0, 3), (1, 4), (2, 5) and (3, 6). The end point (4, 7) is left out.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(s, i, 3 + i), kBlack) << i;
  EXPECT_EQ(GetPixel(s, 4, 7), kWhite);
}

TEST(Lines, PenStyles) {
  struct Case {
    int style, width, bkMode;
    int expectedInk;  // pixels of the pen colour along a 30-pixel line
    int expectedBk;   // pixels of the background colour
  } cases[] = {
      {PS_SOLID, 1, TRANSPARENT, 30, 0}, {PS_DOT, 1, TRANSPARENT, 15, 0}, {PS_DOT, 1, OPAQUE, 15, 15},
      {PS_DASH, 1, TRANSPARENT, 24, 0},  {PS_NULL, 1, OPAQUE, 0, 0},
  };
  for (const Case& c : cases) {
    Surface s(40, 5);
    HPEN pen = CreatePen(c.style, c.width, kRed);
    SelectObject(s, pen);
    SetBkMode(s, c.bkMode);
    SetBkColor(s, kBlue);
    MoveToEx(s, 0, 2, nullptr);
    LineTo(s, 30, 2);
    int ink = 0, bk = 0;
    for (int x = 0; x < 40; ++x) {
      ink += GetPixel(s, x, 2) == kRed;
      bk += GetPixel(s, x, 2) == kBlue;
    }
    EXPECT_EQ(ink, c.expectedInk) << c.style;
    EXPECT_EQ(bk, c.expectedBk) << c.style;
    // The stock pen goes back in before DeleteObject, so the pen is no longer selected when it is
    // freed.
    SelectObject(s, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(Lines, WidePenCoversItsWidth) {
  Surface s(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 5, kBlack);
  SelectObject(s, pen);
  MoveToEx(s, 2, 10, nullptr);
  LineTo(s, 17, 10);
  // A 5-wide pen centred on y = 10 covers rows 8 to 12 and nothing two rows further out.
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(GetPixel(s, 10, y), kBlack) << y;
  EXPECT_EQ(GetPixel(s, 10, 6), kWhite);
  EXPECT_EQ(GetPixel(s, 10, 14), kWhite);
  SelectObject(s, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Shapes, RectangleOutlinesWithPenAndFillsWithBrush) {
  Surface s(12, 12);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(s, brush);
  SelectObject(s, pen);
  // The box spans x 2 to 7 and y 2 to 6: the outline takes its first and last column and row, and
  // the brush fills the inside.
  Rectangle(s, 2, 2, 8, 7);
  EXPECT_EQ(GetPixel(s, 2, 2), kRed);
  EXPECT_EQ(GetPixel(s, 7, 6), kRed);  // the last column and row hold the outline
  EXPECT_EQ(GetPixel(s, 8, 6), kWhite);
  EXPECT_EQ(GetPixel(s, 5, 4), kBlue);
  SelectObject(s, GetStockObject(NULL_BRUSH));
  s.fill(kWhite);
  // With NULL_BRUSH the outline is drawn again but the inside keeps the white fill.
  Rectangle(s, 2, 2, 8, 7);
  EXPECT_EQ(GetPixel(s, 5, 4), kWhite);
  EXPECT_EQ(GetPixel(s, 2, 4), kRed);
  SelectObject(s, GetStockObject(BLACK_PEN));
  SelectObject(s, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  DeleteObject(pen);
}

TEST(Shapes, EllipseAndPolygonFillInside) {
  Surface s(30, 30);
  SelectObject(s, GetStockObject(BLACK_BRUSH));
  Ellipse(s, 0, 0, 20, 20);
  EXPECT_EQ(GetPixel(s, 10, 10), kBlack);
  EXPECT_EQ(GetPixel(s, 0, 0), kWhite);  // corners of the box stay outside
  EXPECT_EQ(GetPixel(s, 25, 25), kWhite);
  s.fill(kWhite);
  POINT triangle[] = {{2, 2}, {27, 2}, {2, 27}};
  Polygon(s, triangle, 3);
  // The triangle's hypotenuse runs where x + y = 29. (6, 6), with a sum of 12, lies inside; (24,
  // 24), with 48, lies outside.
  EXPECT_EQ(GetPixel(s, 6, 6), kBlack);
  EXPECT_EQ(GetPixel(s, 24, 24), kWhite);
  SelectObject(s, GetStockObject(WHITE_BRUSH));
}

// The eight diagonal-stripe brushes of the scan preview: row r of brush k is
// byte P[(r + k) mod 8], drawn in the text colour (0 bits) and the
// background colour (1 bits).
TEST(Brushes, MonochromePatternUsesTextAndBackgroundColours) {
  const BYTE rows[8] = {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1};
  for (int k : {0, 3}) {
    WORD bits[8];
    // For k = 3, row 0 takes rows[3] = 0x1E, so each brush is the pattern shifted by k rows.
    for (int r = 0; r < 8; ++r) bits[r] = rows[(r + k) % 8];  // rows padded to 16 bits
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pattern);
    ASSERT_NE(brush, nullptr);
    Surface s(16, 16);
    SetTextColor(s, RGB(0, 255, 255));
    SetBkColor(s, RGB(0, 0, 255));
    RECT all{0, 0, 16, 16};
    FillRect(s, &all, brush);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The leftmost pixel is the row's top bit and the pattern repeats every 8 pixels. For k =
        // 0, y = 0: x = 0 reads bit 7 of 0xF0, 1, blue; x = 4 reads bit 3, 0, cyan.
        bool one = (rows[(y % 8 + k) % 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(GetPixel(s, x, y), one ? RGB(0, 0, 255) : RGB(0, 255, 255)) << k << " " << x << "," << y;
      }
    DeleteObject(brush);
    DeleteObject(pattern);
  }
}

TEST(Brushes, SystemColourIndexStandsForABrush) {
  Surface s(4, 4);
  s.fill(kBlack);
  RECT r{0, 0, 2, 2};
  // A system colour index plus one, cast to HBRUSH, stands in for a brush of that colour. FillRect
  // reports 1.
  EXPECT_EQ(FillRect(s, &r, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1))), 1);
  EXPECT_EQ(GetPixel(s, 1, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  HBRUSH sys = GetSysColorBrush(COLOR_WINDOW);
  DeleteObject(sys);  // a system brush survives deletion
  // The handle still answers GetObject with the size of a LOGBRUSH.
  EXPECT_EQ(GetObject(sys, 0, nullptr), static_cast<int>(sizeof(LOGBRUSH)));
}

// Truth tables of the raster operations on black (0) and white (1) pixels:
// source 0011, destination 0101.
TEST(BitBlt, RasterOperationTruthTables) {
  struct Case {
    DWORD rop;
    const char* name;
    int expected[4];
  } cases[] = {
      {SRCCOPY, "SRCCOPY", {0, 0, 1, 1}},       {SRCAND, "SRCAND", {0, 0, 0, 1}},
      {SRCPAINT, "SRCPAINT", {0, 1, 1, 1}},     {SRCINVERT, "SRCINVERT", {0, 1, 1, 0}},
      {NOTSRCCOPY, "NOTSRCCOPY", {1, 1, 0, 0}}, {SRCERASE, "SRCERASE", {0, 0, 1, 0}},
      {DSTINVERT, "DSTINVERT", {1, 0, 1, 0}},   {BLACKNESS, "BLACKNESS", {0, 0, 0, 0}},
      {WHITENESS, "WHITENESS", {1, 1, 1, 1}},
  };
  // Index i pairs source[i] with dest[i], so each expected array lists the four input combinations
  // in order. SRCERASE, source AND NOT destination, gives 0, 0, 1, 0, and DSTINVERT ignores the
  // source.
  const int source[4] = {0, 0, 1, 1}, dest[4] = {0, 1, 0, 1};
  Surface screen(1, 1);
  for (const Case& c : cases) {
    // Fresh bitmaps each case, compatible with the 32-bit surface, keep one operation's result out
    // of the next.
    MemoryBitmap src(screen, 4, 1), dst(screen, 4, 1);
    for (int i = 0; i < 4; ++i) {
      SetPixel(src, i, 0, source[i] ? kWhite : kBlack);
      SetPixel(dst, i, 0, dest[i] ? kWhite : kBlack);
    }
    ASSERT_TRUE(BitBlt(dst, 0, 0, 4, 1, src, 0, 0, c.rop));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(dst, i, 0), c.expected[i] ? kWhite : kBlack) << c.name << " " << i;
  }
}

// A blit clipped to a frame's four edges, as a window's paint is when only
// those edges are invalid: it combines the pixels of those edges alone, each
// once where the edges overlap, with the source's pixels under them (none
// where the source ends), for a copy, an operation with the destination and
// a copy within one surface; and counts the pixels it reached.
TEST(BitBlt, AClippedBlitCombinesTheClipsPixelsAloneEachOnce) {
  const RECT frame{2, 3, 18, 14};
  // The top and bottom edges are 16 pixels long. The side columns are 11 tall, but 2 of their
  // pixels are corners already in the rows, so the union holds 2 * 16 + 2 * 9 = 50 pixels.
  const std::vector<RECT> edges{{frame.left, frame.top, frame.right, frame.top + 1},
                                {frame.left, frame.bottom - 1, frame.right, frame.bottom},
                                {frame.left, frame.top, frame.left + 1, frame.bottom},
                                {frame.right - 1, frame.top, frame.right, frame.bottom}};
  const auto onEdge = [&](int x, int y) {
    const POINT p{x, y};
    return std::any_of(edges.begin(), edges.end(),
                       [&](const RECT& e) { return p.x >= e.left && p.x < e.right && p.y >= e.top && p.y < e.bottom; });
  };
  // Colours change with position, so a pixel read from the wrong place or written twice shows up,
  // which SRCINVERT would undo on a second pass.
  const auto sourceColour = [](int x, int y) { return RGB(10 * x, 12 * y, 200); };
  const auto destColour = [](int x, int y) { return RGB(5 * y, 90, 7 * x); };
  struct Case {
    const char* what;
    DWORD rop;
    bool sameSurface;
  };
  for (const Case& c :
       {Case{"copy", SRCCOPY, false}, Case{"invert", SRCINVERT, false}, Case{"within", SRCCOPY, true}}) {
    Surface source(16, 12), dest(20, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) {
        if (x < 16 && y < 12) SetPixel(source, x, y, sourceColour(x, y));
        // In the "within" case the source is dest itself, so its top-left 16 x 12 holds the source
        // colours and one formula fits all three cases.
        SetPixel(dest, x, y, c.sameSurface && x < 16 && y < 12 ? sourceColour(x, y) : destColour(x, y));
      }
    const HDC from = c.sameSurface ? static_cast<HDC>(dest) : static_cast<HDC>(source);
    // SaveDC and RestoreDC drop the clip afterwards, so GetPixel can read every pixel.
    const int saved = SaveDC(dest);
    platform::intersectClipRects(dest, edges);
    const platform::BlitCounts before = platform::blitCounts();
    // The source's corner lies under (1, 1): beyond its right and bottom
    // edges the blit draws nothing.
    ASSERT_TRUE(BitBlt(dest, 0, 0, 20, 16, from, -1, -1, c.rop)) << c.what;
    // The counter difference covers this blit alone and must equal the 50 edge pixels in every
    // case.
    EXPECT_EQ(platform::blitCounts().written - before.written, 2u * 16 + 2u * 9) << c.what;
    RestoreDC(dest, saved);
    // What the source held before the blit, where it has pixels.
    const SIZE sourceSize = c.sameSurface ? SIZE{20, 16} : SIZE{16, 12};
    const auto held = [&](int x, int y) {
      return c.sameSurface && !(x < 16 && y < 12) ? destColour(x, y) : sourceColour(x, y);
    };
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) {
        // Destination (x, y) reads source (x - 1, y - 1). For the 16 x 12 source, column 17 and
        // row 13 of the frame fall outside it and keep their old colour.
        const bool read = x >= 1 && y >= 1 && x - 1 < sourceSize.cx && y - 1 < sourceSize.cy;
        COLORREF expected = c.sameSurface && x < 16 && y < 12 ? sourceColour(x, y) : destColour(x, y);
        if (onEdge(x, y) && read) {
          const COLORREF from = held(x - 1, y - 1);
          // SRCINVERT is expected to XOR each colour channel of source and destination.
          expected = c.rop == SRCCOPY
                         ? from
                         : RGB(GetRValue(from) ^ GetRValue(expected), GetGValue(from) ^ GetGValue(expected),
                               GetBValue(from) ^ GetBValue(expected));
        }
        ASSERT_EQ(GetPixel(dest, x, y), expected) << c.what << " at " << x << "," << y;
      }
  }
}

// Fills and blits through clip regions of odd shapes (bands, holes, parts
// beyond the bitmap), on colour and monochrome bitmaps under a moved origin,
// from sources of either depth, through pattern brushes and within one
// bitmap overlapping itself: each pixel the clip lets through holds what the
// same operation unclipped gives there, and every other pixel is untouched.
TEST(Clip, FillsAndBlitsThroughOddRegionsChangeTheRegionsPixelsAlone) {
  constexpr int kW = 40, kH = 30;
  // The fixed seed makes the 150 trials, and any failure message naming a trial, the same on every
  // run.
  std::mt19937 random(11);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const COLORREF palette[] = {kWhite, kBlack, kRed, kBlue, RGB(0, 128, 0), RGB(200, 180, 20)};
  const auto someColour = [&] { return palette[pick(6)]; };
  const auto someRect = [&] {
    // x runs from -8 to 41 and y from -8 to 31, with width 1 to 40 and height 1 to 30, so
    // rectangles often cross or lie past the bitmap's edges.
    const int x = pick(kW + 10) - 8, y = pick(kH + 10) - 8;
    return RECT{x, y, x + 1 + pick(kW), y + 1 + pick(kH)};
  };
  Surface like(1, 1);
  MemoryBitmap colourSource(like, kW, kH, 32), monoSource(like, kW, kH, 1);
  MemoryBitmap colourTile(like, 8, 8, 32), monoTile(like, 8, 8, 1);
  for (HDC dc : {static_cast<HDC>(colourSource), static_cast<HDC>(monoSource)})
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetPixel(dc, x, y, someColour());
  for (HDC dc : {static_cast<HDC>(colourTile), static_cast<HDC>(monoTile)})
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, someColour());
  SetBkColor(colourSource, palette[0]);  // the colour a copy to monochrome turns white
  const HBRUSH colourPattern = CreatePatternBrush(colourTile.bitmap());
  const HBRUSH monoPattern = CreatePatternBrush(monoTile.bitmap());
  const DWORD rops[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY, MERGECOPY, PATINVERT, DSTINVERT};
  for (int trial = 0; trial < 150; ++trial) {
    // One destination in three is monochrome, where each stored colour becomes black or white.
    MemoryBitmap dest(like, kW, kH, pick(3) == 0 ? 1 : 32);
    std::vector<COLORREF> before(kW * kH);
    for (COLORREF& c : before) c = someColour();
    // The clip: a rectangle with others added (overlapping ones, rings
    // around a hole) or crossed.
    const RECT first = someRect();
    HRGN clip = CreateRectRgnIndirect(&first);
    const auto combine = [&](const RECT& r, int mode) {
      HRGN other = CreateRectRgnIndirect(&r);
      CombineRgn(clip, clip, other, mode);
      DeleteObject(other);
    };
    // pick(5) gives 0 to 4, so 1 to 5 shapes are joined to the clip.
    for (int i = pick(5); i >= 0; --i) {
      const RECT r = someRect();
      if (pick(3) == 0) {
        combine(r, pick(2) ? RGN_OR : RGN_AND);
        continue;
      }
      // Any other case adds a ring: four sides around a hole inset 1 to 4 pixels on each side,
      // which leaves a gap in the region.
      const RECT hole{r.left + 1 + pick(4), r.top + 1 + pick(4), r.right - 1 - pick(4), r.bottom - 1 - pick(4)};
      for (const RECT& side :
           {RECT{r.left, r.top, r.right, hole.top}, RECT{r.left, hole.bottom, r.right, r.bottom},
            RECT{r.left, hole.top, hole.left, hole.bottom}, RECT{hole.right, hole.top, r.right, hole.bottom}})
        combine(side, RGN_OR);
    }
    const POINT origin{pick(9) - 4, pick(9) - 4};
    const RECT target = someRect();
    const int kind = pick(6);
    const DWORD rop = rops[pick(8)];
    const HBRUSH solid = CreateSolidBrush(someColour());
    const HBRUSH brush = pick(3) == 0 ? solid : pick(2) ? colourPattern : monoPattern;
    const POINT from{pick(kW) - 8, pick(kH) - 8};
    // The self-copy reads within 3 pixels of the target's corner, so source and destination
    // overlap.
    const POINT nearby{target.left + pick(7) - 3, target.top + pick(7) - 3};
    const COLORREF text = someColour(), back = someColour();
    std::ostringstream what;
    what << "trial " << trial << " kind " << kind << " rop " << std::hex << rop;
    // Draws on `dest` from `before`, clipped or not, and gives its pixels.
    const auto run = [&](HRGN region) {
      // The clip and origin are reset before `before` is written back, so both runs start from the
      // same pixels whatever the earlier run left.
      SelectClipRgn(dest, nullptr);
      SetViewportOrgEx(dest, 0, 0, nullptr);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) SetPixel(dest, x, y, before[std::size_t(y * kW + x)]);
      SelectClipRgn(dest, region);
      SetViewportOrgEx(dest, origin.x, origin.y, nullptr);
      SetTextColor(dest, text);
      SetBkColor(dest, back);
      const HGDIOBJ old = SelectObject(dest, brush);
      const int w = target.right - target.left, h = target.bottom - target.top;
      switch (kind) {
        case 0:
          FillRect(dest, &target, brush);
          break;
        case 1:
          // PatBlt gets only operations that need no source: DSTINVERT as drawn, anything else as
          // PATINVERT.
          PatBlt(dest, target.left, target.top, w, h, rop == DSTINVERT ? DSTINVERT : PATINVERT);
          break;
        case 2:
          BitBlt(dest, target.left, target.top, w, h, colourSource, from.x, from.y, rop);
          break;
        case 3:
          BitBlt(dest, target.left, target.top, w, h, monoSource, from.x, from.y, rop);
          break;
        case 4:  // within itself, overlapping
          BitBlt(dest, target.left, target.top, w, h, dest, nearby.x, nearby.y, rop);
          break;
        case 5:
          // The source size, w / 2 + 1 by h + 2, differs from the target's, so this case scales
          // both ways.
          StretchBlt(dest, target.left, target.top, w, h, colourSource, from.x, from.y, w / 2 + 1, h + 2, rop);
          break;
      }
      SelectObject(dest, old);
      SetViewportOrgEx(dest, 0, 0, nullptr);
      SelectClipRgn(dest, nullptr);  // GetPixel reads within the clip alone
      std::vector<COLORREF> after(kW * kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) after[std::size_t(y * kW + x)] = GetPixel(dest, x, y);
      return after;
    };
    const std::vector<COLORREF> unclipped = run(nullptr);
    const std::vector<COLORREF> clipped = run(clip);
    // `untouched` holds what the bitmap actually stores for `before`, so a monochrome
    // destination's black-and-white rounding is not taken for damage.
    std::vector<COLORREF> untouched = before;
    {
      // What the bitmap holds of `before` (a monochrome one turns it black and white).
      SelectClipRgn(dest, nullptr);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          SetPixel(dest, x, y, before[std::size_t(y * kW + x)]);
          untouched[std::size_t(y * kW + x)] = GetPixel(dest, x, y);
        }
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::size_t i = std::size_t(y * kW + x);
        // The clip region is in device coordinates, so the viewport origin moves the drawing but
        // not this test of which pixels the clip admits.
        const COLORREF expected = PtInRegion(clip, x, y) ? unclipped[i] : untouched[i];
        ASSERT_EQ(clipped[i], expected) << what.str() << " at " << x << "," << y;
      }
    DeleteObject(solid);
    DeleteObject(clip);
  }
  DeleteObject(colourPattern);
  DeleteObject(monoPattern);
}

TEST(BitBlt, OperatesOnEveryColourBit) {
  Surface a(1, 1), b(1, 1);
  a.fill(RGB(0xF0, 0x0F, 0xAA));
  b.fill(RGB(0x3C, 0xFF, 0x55));
  BitBlt(b, 0, 0, 1, 1, a, 0, 0, SRCAND);
  // Each channel is ANDed bit by bit: F0 & 3C = 30, 0F & FF = 0F, AA & 55 = 00. The OR below gives
  // FC, FF, FF.
  EXPECT_EQ(GetPixel(b, 0, 0), RGB(0x30, 0x0F, 0x00));
  b.fill(RGB(0x3C, 0xFF, 0x55));
  BitBlt(b, 0, 0, 1, 1, a, 0, 0, SRCPAINT);
  EXPECT_EQ(GetPixel(b, 0, 0), RGB(0xFC, 0xFF, 0xFF));
}

TEST(BitBlt, MonochromeAndColourConvertThroughDcColours) {
  Surface screen(4, 1);
  MemoryBitmap mono(screen, 2, 1, 1);
  SetPixel(mono, 0, 0, kBlack);
  SetPixel(mono, 1, 0, kWhite);
  SetTextColor(screen, kRed);
  SetBkColor(screen, kBlue);
  BitBlt(screen, 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(screen, 0, 0), kRed);   // black takes the text colour
  EXPECT_EQ(GetPixel(screen, 1, 0), kBlue);  // white takes the background colour

  // Colour to monochrome: the source's background colour becomes white.
  screen.fill(RECT{0, 0, 2, 1}, RGB(255, 0, 255));
  screen.fill(RECT{2, 0, 4, 1}, RGB(10, 20, 30));
  MemoryBitmap mask(screen, 4, 1, 1);
  // The source DC's background colour decides which colour pixels become white in the monochrome
  // copy. Here that is the magenta of columns 0 and 1.
  SetBkColor(screen, RGB(255, 0, 255));
  BitBlt(mask, 0, 0, 4, 1, screen, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mask, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mask, 3, 0), kBlack);
  BITMAP bm{};
  ASSERT_EQ(GetObject(mask.bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
}

// The layered device picture: white is transparent, drawn with a mask (AND)
// and the picture with its white turned black (OR).
TEST(BitBlt, TransparentLayerThroughMaskAndPaint) {
  Surface target(4, 1);
  target.fill(kBlue);
  Surface layer(4, 1);
  layer.fill(RECT{0, 0, 2, 1}, kWhite);
  layer.fill(RECT{2, 0, 4, 1}, kRed);
  MemoryBitmap mask(layer, 4, 1, 1);
  SetBkColor(layer, kWhite);
  BitBlt(mask, 0, 0, 4, 1, layer, 0, 0, SRCCOPY);
  MemoryBitmap copy(layer, 4, 1);
  BitBlt(copy, 0, 0, 4, 1, layer, 0, 0, SRCCOPY);
  SetTextColor(copy, kWhite);  // the mask arrives inverted: transparent pixels black
  SetBkColor(copy, kBlack);
  // Pixel 0 is white in the layer, so its mask bit is white, which arrives here as black: white
  // AND black is black, and the later OR leaves the blue target. Pixel 2 is red, so its mask bit
  // is black and arrives white: red survives the AND.
  BitBlt(copy, 0, 0, 4, 1, mask, 0, 0, SRCAND);
  SetTextColor(target, kBlack);
  SetBkColor(target, kWhite);
  // With text black and background white the mask arrives unchanged: white pixels keep the target
  // and black ones clear it for the OR.
  BitBlt(target, 0, 0, 4, 1, mask, 0, 0, SRCAND);
  BitBlt(target, 0, 0, 4, 1, copy, 0, 0, SRCPAINT);
  EXPECT_EQ(GetPixel(target, 0, 0), kBlue);
  EXPECT_EQ(GetPixel(target, 1, 0), kBlue);
  EXPECT_EQ(GetPixel(target, 2, 0), kRed);
  EXPECT_EQ(GetPixel(target, 3, 0), kRed);
}

TEST(StretchBlt, ColorOnColorScalesByNearestPixel) {
  Surface src(2, 2), dst(6, 6);
  src.fill(RECT{0, 0, 1, 1}, kRed);
  src.fill(RECT{1, 1, 2, 2}, kBlue);
  SetStretchBltMode(dst, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY));
  // Each source pixel becomes a 2 x 2 block. (2, 0) comes from source (1, 0), which is white, and
  // (3, 3) comes from the blue (1, 1).
  EXPECT_EQ(GetPixel(dst, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dst, 1, 1), kRed);
  EXPECT_EQ(GetPixel(dst, 2, 0), kWhite);
  EXPECT_EQ(GetPixel(dst, 3, 3), kBlue);
  EXPECT_EQ(GetPixel(dst, 4, 4), kWhite);  // nothing beyond the 4 x 4 target
  // Shrinking picks one pixel of each block.
  Surface small(1, 1);
  SetStretchBltMode(small, COLORONCOLOR);
  StretchBlt(small, 0, 0, 1, 1, dst, 0, 0, 4, 4, SRCCOPY);
  COLORREF c = GetPixel(small, 0, 0);
  EXPECT_TRUE(c == kRed || c == kBlue || c == kWhite);
}

TEST(StretchBlt, HalftoneAveragesAndMirrorsWithNegativeWidth) {
  Surface src(2, 1), dst(2, 1);
  src.fill(RECT{0, 0, 1, 1}, kBlack);
  SetStretchBltMode(dst, HALFTONE);
  StretchBlt(dst, 0, 0, 1, 1, src, 0, 0, 2, 1, SRCCOPY);
  // HALFTONE averages one black and one white source pixel into one pixel, near 128.
  EXPECT_NEAR(GetRValue(GetPixel(dst, 0, 0)), 128, 1);
  SetStretchBltMode(dst, COLORONCOLOR);
  // A width of -2 anchored at x = 2 mirrors the copy: destination 0 gets source 1 (white) and
  // destination 1 gets source 0 (black).
  StretchBlt(dst, 2, 0, -2, 1, src, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(dst, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(dst, 1, 0), kBlack);
}

TEST(AlphaBlend, ConstantAlphaGivesTheMidColour) {
  Surface src(2, 2), dst(2, 2);
  dst.fill(kBlack);
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst, 0, 0, 2, 2, src, 0, 0, 2, 2, half));
  COLORREF c = GetPixel(dst, 1, 1);
  // A constant alpha of 128 puts the white source half over the black destination, about 128 on
  // each channel.
  EXPECT_NEAR(GetRValue(c), 128, 1);
  EXPECT_NEAR(GetGValue(c), 128, 1);
  EXPECT_NEAR(GetBValue(c), 128, 1);
  BLENDFUNCTION none{AC_SRC_OVER, 0, 0, 0};
  dst.fill(kBlack);
  AlphaBlend(dst, 0, 0, 2, 2, src, 0, 0, 2, 2, none);
  EXPECT_EQ(GetPixel(dst, 0, 0), kBlack);
  // A source rectangle outside the source fails.
  EXPECT_FALSE(AlphaBlend(dst, 0, 0, 2, 2, src, 1, 1, 2, 2, half));
}

TEST(AlphaBlend, PerPixelAlphaOfA32BitDibSection) {
  BITMAPINFO info{};
  // The negative height makes the 2 x 1 section top-down, with 32 bits a pixel.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* px = static_cast<BYTE*>(bits);
  const BYTE opaqueRed[4] = {0, 0, 255, 255}, clear[4] = {0, 0, 0, 0};  // premultiplied BGRA
  std::memcpy(px, opaqueRed, 4);
  std::memcpy(px + 4, clear, 4);
  Surface dst(2, 1);
  dst.fill(kBlue);
  HDC mem = CreateCompatibleDC(dst);
  HGDIOBJ old = SelectObject(mem, dib);
  // With AC_SRC_ALPHA each pixel's own alpha applies: 255 replaces the blue with red, and 0 leaves
  // the blue.
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dst, 0, 0, 2, 1, mem, 0, 0, 2, 1, perPixel);
  EXPECT_EQ(GetPixel(dst, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dst, 1, 0), kBlue);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST(Bitmaps, CompatibleBitmapTakesTheDepthOfTheDc) {
  Surface screen(1, 1);
  HDC mem = CreateCompatibleDC(screen);
  BITMAP bm{};
  HBITMAP fromMem = CreateCompatibleBitmap(mem, 5, 3);  // a fresh memory DC holds a 1 x 1 monochrome bitmap
  GetObject(fromMem, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HBITMAP fromScreen = CreateCompatibleBitmap(screen, 5, 3);
  GetObject(fromScreen, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  // A bitmap sits in one DC at a time.
  HDC other = CreateCompatibleDC(screen);
  ASSERT_NE(SelectObject(mem, fromScreen), nullptr);
  // The bitmap is already selected into mem, so a second DC cannot take it.
  EXPECT_EQ(SelectObject(other, fromScreen), nullptr);
  DeleteDC(other);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(fromScreen));
  EXPECT_TRUE(DeleteObject(fromMem));
  // After DeleteObject the handle is invalid: GetObject returns 0 and SelectObject refuses it.
  EXPECT_EQ(GetObject(fromMem, 0, nullptr), 0);  // a deleted handle is refused
  EXPECT_EQ(SelectObject(screen, fromMem), nullptr);
}

TEST(Bitmaps, DeletingASelectedObjectWaitsForItsRelease) {
  Surface s(10, 3);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(s, pen);
  // DeleteObject reports success, yet the pen still draws red until the stock pen replaces it.
  // Only then is the handle gone.
  EXPECT_TRUE(DeleteObject(pen));
  MoveToEx(s, 0, 1, nullptr);
  LineTo(s, 5, 1);
  EXPECT_EQ(GetPixel(s, 2, 1), kRed);
  SelectObject(s, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObject(pen, 0, nullptr), 0);
}

TEST(Bitmaps, InfoHeaderKeepsTheFileLayout) {
  // These sizes and offsets match the bitmap file layout, which lets headers be written to and
  // read from files as raw bytes, as atlimage_test does.
  EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biWidth), 4u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
  EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
  EXPECT_EQ(sizeof(RGBQUAD), 4u);
}

TEST(Bitmaps, DibSectionBitsAndDrawingStayInStep) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};  // bottom-up
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* px = static_cast<BYTE*>(bits);
  px[0] = 255;  // first stored row is the bottom row: pixel (0, 1) blue
  Surface screen(1, 1);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, dib);
  EXPECT_EQ(GetPixel(mem, 0, 1), kBlue);
  EXPECT_EQ(GetPixel(mem, 0, 0), kBlack);
  RECT top{0, 0, 3, 1};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(mem, &top, red);
  // A positive height of 2 makes the section bottom-up: each row is 9 bytes padded to 12, and the
  // top row is stored at offset 12.
  const size_t stride = 12;        // 3 pixels x 3 bytes, padded to 4
  EXPECT_EQ(px[stride + 2], 255);  // the top row is stored second
  EXPECT_EQ(px[stride + 0], 0);
  DIBSECTION ds{};
  EXPECT_EQ(GetObject(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(red);
  DeleteObject(dib);
}

TEST(Bitmaps, StretchDibitsDrawsABottomUpDib) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Each 1-pixel row is 3 BGR bytes padded to 4. The first stored row, blue, is the bottom, and
  // the second, red, is the top.
  const BYTE bits[8] = {255, 0, 0, 0, 0, 0, 255, 0};  // bottom blue, top red
  Surface s(2, 4);
  SetStretchBltMode(s, COLORONCOLOR);
  // The 1 x 2 DIB is stretched to 2 x 4, and the return value counts the 2 scan lines drawn.
  EXPECT_EQ(StretchDIBits(s, 0, 0, 2, 4, 0, 0, 1, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(s, 1, 0), kRed);
  EXPECT_EQ(GetPixel(s, 1, 3), kBlue);
}

TEST(Clipping, IntersectClipRectAndRegionsLimitDrawing) {
  Surface s(10, 10);
  int saved = SaveDC(s);
  EXPECT_EQ(IntersectClipRect(s, 2, 2, 5, 5), SIMPLEREGION);
  s.fill(kRed);
  EXPECT_EQ(GetPixel(s, 0, 0), CLR_INVALID);  // outside the clip
  EXPECT_EQ(GetPixel(s, 2, 2), kRed);
  EXPECT_EQ(GetPixel(s, 5, 4), CLR_INVALID);
  EXPECT_TRUE(RestoreDC(s, saved));
  // The clip admitted only the 3 x 3 block from (2, 2) to (4, 4), so after the restore exactly 9
  // pixels are red.
  EXPECT_EQ(s.inked(RECT{0, 0, 10, 10}, kWhite), 9);

  HRGN a = CreateRectRgn(0, 0, 2, 10), b = CreateRectRgn(8, 0, 10, 10);
  // Two separate 2-wide columns cannot be one rectangle, so the union is a complex region.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(a, 9, 9));
  EXPECT_FALSE(PtInRegion(a, 5, 5));
  SelectClipRgn(s, a);
  s.fill(kBlue);
  SelectClipRgn(s, nullptr);
  EXPECT_EQ(GetPixel(s, 1, 0), kBlue);
  EXPECT_EQ(GetPixel(s, 9, 0), kBlue);
  EXPECT_EQ(GetPixel(s, 3, 3), kRed);
  EXPECT_EQ(GetPixel(s, 5, 5), kWhite);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(SaveDC, RestoresObjectsAndColours) {
  Surface s(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  int saved = SaveDC(s);
  SelectObject(s, pen);
  SetTextColor(s, kBlue);
  EXPECT_TRUE(DeleteObject(pen));  // still held by the DC
  // -1 restores the most recent save. That brings back the default black text and the stock black
  // pen and releases the deleted red pen, which then becomes invalid.
  ASSERT_TRUE(RestoreDC(s, -1));
  EXPECT_EQ(GetTextColor(s), kBlack);
  EXPECT_EQ(SelectObject(s, GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObject(pen, 0, nullptr), 0);
  // The saved level was removed by the restore above, so restoring it again fails.
  EXPECT_FALSE(RestoreDC(s, saved));  // already restored
}

HFONT dialogFont() { return platform::createDialogFont(L"MS Shell Dlg", 8); }

TEST(Text, ExtentIsDeterministicAndAdditive) {
  Surface s(10, 10);
  HFONT font = dialogFont();
  SelectObject(s, font);
  SIZE hello{}, he{}, llo{}, again{};
  ASSERT_TRUE(GetTextExtentPoint32W(s, L"Hello", 5, &hello));
  GetTextExtentPoint32W(s, L"He", 2, &he);
  GetTextExtentPoint32W(s, L"llo", 3, &llo);
  GetTextExtentPoint32W(s, L"Hello", 5, &again);
  EXPECT_EQ(hello.cx, again.cx);
  // Measuring "He" and "llo" separately gives the same total as "Hello": no spacing between the
  // two parts is added or removed.
  EXPECT_EQ(hello.cx, he.cx + llo.cx);
  EXPECT_GT(hello.cx, 20);
  EXPECT_LT(hello.cx, 40);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(s, &tm));
  EXPECT_EQ(hello.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 11);
  // Every machine with the same font package gives the same numbers.
  EXPECT_EQ(hello.cx, 28);
  EXPECT_EQ(tm.tmHeight, 13);
  SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(Text, HeightAndWidthOfALogicalFont) {
  Surface s(10, 10);
  // The cover-sheet fonts: cell height and average width, no face name.
  HFONT font =
      CreateFontW(30, 16, 0, 0, FW_BOLD, 0, 0, 0, OEM_CHARSET, OUT_TT_ONLY_PRECIS, 0, PROOF_QUALITY, 0, nullptr);
  ASSERT_NE(font, nullptr);
  SelectObject(s, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(s, &tm);
  EXPECT_NEAR(tm.tmHeight, 30, 1);
  EXPECT_EQ(tm.tmAveCharWidth, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  LOGFONTW lf{};
  EXPECT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 30);
  EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
  SIZE wide{}, narrow{};
  GetTextExtentPoint32W(s, L"xxxxxxxxxx", 10, &wide);
  HFONT thin = CreateFontW(30, 8, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  SelectObject(s, thin);
  GetTextExtentPoint32W(s, L"xxxxxxxxxx", 10, &narrow);
  // The second font asks for half the average width, so ten characters come out about half as
  // wide, within 10 pixels.
  EXPECT_NEAR(wide.cx, 2 * narrow.cx, 10);
  SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteObject(thin);
}

TEST(Text, FaceNamesMapToBundledFonts) {
  EXPECT_EQ(platform::fontFileFor(L"MS Sans Serif", 400, false).filename(), "DejaVuSans.ttf");
  EXPECT_EQ(platform::fontFileFor(L"Tahoma", 700, false).filename(), "DejaVuSans-Bold.ttf");
  EXPECT_EQ(platform::fontFileFor(L"Courier New", 100, false).filename(), "DejaVuSansMono.ttf");
  EXPECT_EQ(platform::fontFileFor(L"Times New Roman", 400, true).filename(), "DejaVuSerif.ttf");
  // Even an empty face name maps to a font file that exists.
  EXPECT_TRUE(std::filesystem::exists(platform::fontFileFor(L"", 400, false)));
}

TEST(Text, TextOutInksInsideItsBoxOnly) {
  Surface s(80, 30);
  SelectObject(s, dialogFont());
  SetBkMode(s, TRANSPARENT);
  TextOutW(s, 5, 5, L"Wg", 2);
  SIZE e{};
  GetTextExtentPoint32W(s, L"Wg", 2, &e);
  EXPECT_GT(s.inked(RECT{5, 5, 5 + e.cx, 5 + e.cy}, kWhite), 10);
  // The one-pixel gap past the extent leaves room for glyph overhang; beyond it nothing may be
  // inked.
  EXPECT_EQ(s.inked(RECT{5 + e.cx + 1, 0, 80, 30}, kWhite), 0);
  EXPECT_EQ(s.inked(RECT{0, 5 + e.cy, 80, 30}, kWhite), 0);
  // Opaque mode fills the whole cell with the background colour.
  SetBkMode(s, OPAQUE);
  SetBkColor(s, kBlue);
  TextOutW(s, 40, 5, L"i", 1);
  EXPECT_EQ(GetPixel(s, 40, 5), kBlue);
  // Right alignment ends the text at the point.
  s.fill(kWhite);
  SetBkMode(s, TRANSPARENT);
  SetTextAlign(s, TA_RIGHT | TA_TOP);
  TextOutW(s, 70, 5, L"Wg", 2);
  // With TA_RIGHT the text ends at x = 70, so nothing lies left of 70 - e.cx - 1.
  EXPECT_EQ(s.inked(RECT{0, 0, 70 - e.cx - 1, 30}, kWhite), 0);
  EXPECT_GT(s.inked(RECT{70 - e.cx, 5, 70, 5 + e.cy}, kWhite), 10);
  HGDIOBJ font = SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
  Surface s(200, 100);
  HFONT font = dialogFont();
  SelectObject(s, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(s, &tm);
  SIZE e{};
  GetTextExtentPoint32W(s, L"Cancel", 6, &e);
  RECT r{10, 10, 10, 10};
  // With DT_CALCRECT the empty rectangle grows to fit the text and nothing is drawn. The return
  // value is the text height.
  EXPECT_EQ(DrawTextW(s, L"Cancel", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.right - r.left, e.cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  EXPECT_EQ(s.inked(RECT{0, 0, 200, 100}, kWhite), 0);

  // Prefixes: "&" marks an accelerator and is not measured; "&&" is one "&".
  struct Case {
    const wchar_t* text;
    UINT format;
    const wchar_t* measuredAs;
  } cases[] = {{L"&Add", 0, L"Add"}, {L"A&&B", 0, L"A&B"}, {L"&Add", DT_NOPREFIX, L"&Add"}};
  for (const Case& c : cases) {
    RECT m{0, 0, 0, 0};
    DrawTextW(s, c.text, -1, &m, DT_CALCRECT | DT_SINGLELINE | c.format);
    SIZE want{};
    GetTextExtentPoint32W(s, c.measuredAs, static_cast<int>(wcslen(c.measuredAs)), &want);
    EXPECT_EQ(m.right, want.cx) << platform::toUtf8(c.text);
  }
  SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, WordBreakWrapsAtBlanksAndLineBreaksSplit) {
  Surface s(200, 200);
  HFONT font = dialogFont();
  SelectObject(s, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(s, &tm);
  SIZE word{};
  GetTextExtentPoint32W(s, L"paper", 5, &word);
  // The box fits one "paper" but not "paper paper", so three lines result, and r.right shrinks to
  // the widest line.
  RECT r{0, 0, word.cx + 5, 0};
  int h = DrawTextW(s, L"paper paper paper", -1, &r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 3 * tm.tmHeight);
  EXPECT_EQ(r.right, word.cx);
  RECT lines{0, 0, 200, 0};
  // Both "\r\n" and a lone "\n" break a line. With DT_SINGLELINE they do not.
  EXPECT_EQ(DrawTextW(s, L"one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  RECT single{0, 0, 200, 0};
  EXPECT_EQ(DrawTextW(s, L"one\r\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, AlignsCentresAndClipsToItsRectangle) {
  Surface s(120, 40);
  HFONT font = dialogFont();
  SelectObject(s, font);
  SetBkMode(s, TRANSPARENT);
  RECT box{20, 0, 100, 40};
  SIZE e{};
  GetTextExtentPoint32W(s, L"OK", 2, &e);
  int offset = DrawTextW(s, L"OK", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The text is centred in the 80 x 40 box from x = 20. The return value is the bottom of the
  // drawn text, top + e.cy.
  int left = 20 + (80 - e.cx) / 2, top = (40 - e.cy) / 2;
  EXPECT_EQ(offset, top + e.cy);
  EXPECT_GT(s.inked(RECT{left, top, left + e.cx, top + e.cy}, kWhite), 10);
  EXPECT_EQ(s.inked(RECT{0, 0, left - 1, 40}, kWhite), 0);
  EXPECT_EQ(s.inked(RECT{left + e.cx + 1, 0, 120, 40}, kWhite), 0);

  s.fill(kWhite);
  RECT narrow{0, 0, 10, 40};
  DrawTextW(s, L"WWWWWWWW", -1, &narrow, DT_SINGLELINE);
  EXPECT_GT(s.inked(RECT{0, 0, 10, 40}, kWhite), 0);
  EXPECT_EQ(s.inked(RECT{10, 0, 120, 40}, kWhite), 0);
  s.fill(kWhite);
  // DT_NOCLIP lets the same text spill past the 10-pixel box.
  DrawTextW(s, L"WWWWWWWW", -1, &narrow, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(s.inked(RECT{10, 0, 120, 40}, kWhite), 0);

  RECT ellipsis{0, 0, 40, 20};
  DrawTextW(s, L"A rather long caption", -1, &ellipsis, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(ellipsis.right, 40);
  SelectObject(s, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DialogUnits, BaseUnitsOfTheDialogFont) {
  SIZE base = platform::dialogBaseUnits(nullptr);
  EXPECT_EQ(base.cx, 7);  // DejaVu Sans runs a little wider than the classic dialog font
  EXPECT_EQ(base.cy, 13);
  HFONT font = dialogFont();
  SIZE same = platform::dialogBaseUnits(font);
  EXPECT_EQ(same.cx, base.cx);
  EXPECT_EQ(same.cy, base.cy);
  DeleteObject(font);
  RECT px = platform::dialogUnitsToPixels(RECT{7, 8, 50, 14}, SIZE{6, 13});
  // Each x is scaled by cx / 4 and each y by cy / 8, rounded: 8 * 13 / 8 = 13 and 50 * 6 / 4 = 75.
  EXPECT_EQ(px.left, 11);  // 7 * 6 / 4 = 10.5, rounded
  EXPECT_EQ(px.top, 13);
  EXPECT_EQ(px.right, 75);
  EXPECT_EQ(px.bottom, 23);  // 14 * 13 / 8 = 22.75
}

TEST(FrameControls, ClassicPushButtonCheckAndRadio) {
  Surface s(40, 20);
  RECT button{0, 0, 40, 20};
  ASSERT_TRUE(DrawFrameControl(s, &button, DFC_BUTTON, DFCS_BUTTONPUSH));
  EXPECT_EQ(GetPixel(s, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(s, 39, 19), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(s, 38, 18), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(s, 20, 10), GetSysColor(COLOR_BTNFACE));
  DrawFrameControl(s, &button, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_EQ(GetPixel(s, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(s, 1, 1), GetSysColor(COLOR_BTNSHADOW));

  s.fill(kWhite);
  RECT check{0, 0, 13, 13};
  DrawFrameControl(s, &check, DFC_BUTTON, DFCS_BUTTONCHECK);
  EXPECT_EQ(s.inked(RECT{3, 3, 10, 10}, GetSysColor(COLOR_WINDOW)), 0);
  DrawFrameControl(s, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_GT(s.inked(RECT{3, 3, 10, 10}, GetSysColor(COLOR_WINDOW)), 8);

  s.fill(kWhite);
  RECT radio{20, 0, 33, 13};
  DrawFrameControl(s, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  EXPECT_EQ(GetPixel(s, 26, 6), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetPixel(s, 20, 0), kWhite);  // the corner is outside the circle
}

TEST(FrameControls, EdgeAdjustsAndFocusRectUndoesItself) {
  Surface s(20, 20);
  RECT r{0, 0, 20, 20};
  DrawEdge(s, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // EDGE_SUNKEN is two pixels on each side, and BF_ADJUST shrinks r by that amount: left 0 to 2,
  // bottom 20 to 18.
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 18);
  EXPECT_EQ(GetPixel(s, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(s, 19, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
  Surface f(10, 10);
  RECT focus{1, 1, 9, 9};
  DrawFocusRect(f, &focus);
  EXPECT_GT(f.inked(RECT{0, 0, 10, 10}, kWhite), 10);
  // Drawing the same focus rectangle a second time undoes the first and restores white.
  DrawFocusRect(f, &focus);
  EXPECT_EQ(f.inked(RECT{0, 0, 10, 10}, kWhite), 0);
}

TEST(Layer, PngIsWrittenAndReadBack) {
  auto file = std::filesystem::temp_directory_path() / ("gdi-png-" + std::to_string(::getpid()) + ".png");
  Surface s(6, 4);
  s.fill(RECT{1, 1, 3, 3}, kRed);
  ASSERT_TRUE(platform::writePng(s, file));
  HBITMAP back = platform::readPng(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(platform::bitmapPixel(back, 2, 2), kRed);
  EXPECT_EQ(platform::bitmapPixel(back, 0, 0), kWhite);
  // x = 6 is past the 6-pixel width, so bitmapPixel gives CLR_INVALID.
  EXPECT_EQ(platform::bitmapPixel(back, 6, 0), CLR_INVALID);
  DeleteObject(back);
  std::filesystem::remove(file);
  auto notPng = file;
  notPng.replace_extension(".txt");
  FILE* f = std::fopen(notPng.c_str(), "w");
  std::fputs("not a picture", f);
  std::fclose(f);
  // Content that is not a PNG gives a null bitmap, not a partial one.
  EXPECT_EQ(platform::readPng(notPng), nullptr);
  std::filesystem::remove(notPng);
}

TEST(Layer, DrawLogRecordsCallsInOrder) {
  Surface s(10, 10), src(2, 2);
  platform::setDrawLog(s, true);
  BitBlt(s, 1, 2, 2, 2, src, 0, 0, SRCAND);
  MoveToEx(s, 0, 0, nullptr);
  LineTo(s, 5, 0);
  TextOutW(s, 0, 0, L"Hi", 2);
  auto log = platform::drawLog(s);
  // Only logging DCs record, and MoveToEx adds no entry, so the three calls give three lines. The
  // raster operation is printed in hex.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "BitBlt 1,2 2x2 src=2x2@0,0 rop=008800C6");
  EXPECT_EQ(log[1], "LineTo 0,0-5,0");
  EXPECT_EQ(log[2], "TextOutW 0,0 \"Hi\"");
  platform::clearDrawLog(s);
  EXPECT_TRUE(platform::drawLog(s).empty());
  EXPECT_TRUE(platform::drawLog(src).empty());  // not logging
}

TEST(Layer, SurfaceResizeKeepsPixels) {
  Surface s(4, 4);
  s.fill(RECT{0, 0, 2, 2}, kRed);
  ASSERT_TRUE(platform::resizeSurfaceDC(s, 8, 3));
  SIZE size = platform::surfaceSize(s);
  EXPECT_EQ(size.cx, 8);
  EXPECT_EQ(size.cy, 3);
  EXPECT_EQ(GetPixel(s, 1, 1), kRed);
  // Existing pixels stay at their place and the added columns are white, while rows past the new
  // height of 3 are dropped.
  EXPECT_EQ(GetPixel(s, 7, 2), kWhite);
  HDC mem = CreateCompatibleDC(s);
  // A plain memory DC is not a surface, so it cannot be resized.
  EXPECT_FALSE(platform::resizeSurfaceDC(mem, 2, 2));
  DeleteDC(mem);
}

}  // namespace

namespace {

// A strip of three 4 x 4 pictures on magenta: a red, a green and a blue
// 2 x 2 square in each picture's top-left corner.
HBITMAP strip(HDC like) {
  // m frees its bitmap when it goes out of scope, so the pixels are copied into a bitmap no DC
  // owns before returning.
  MemoryBitmap m(like, 12, 4);
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  RECT all{0, 0, 12, 4};
  FillRect(m, &all, magenta);
  DeleteObject(magenta);
  const COLORREF colors[] = {kRed, RGB(0, 255, 0), kBlue};
  for (int i = 0; i < 3; ++i) {
    HBRUSH b = CreateSolidBrush(colors[i]);
    RECT r{i * 4, 0, i * 4 + 2, 2};
    FillRect(m, &r, b);
    DeleteObject(b);
  }
  // Hand the bitmap over: a copy outlives the memory DC.
  HBITMAP copy = CreateCompatibleBitmap(like, 12, 4);
  HDC c = CreateCompatibleDC(like);
  HGDIOBJ old = SelectObject(c, copy);
  BitBlt(c, 0, 0, 12, 4, m, 0, 0, SRCCOPY);
  SelectObject(c, old);
  DeleteDC(c);
  return copy;
}

TEST(ImageLists, MaskedStripDrawsTransparently) {
  Surface s(8, 4);
  s.fill(RGB(0, 0, 100));
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
  HBITMAP pictures = strip(s);
  // The 12-wide strip is split into three 4 x 4 images, and 0 is the index of the first one added.
  // Magenta becomes the mask.
  EXPECT_EQ(ImageList_AddMasked(list, pictures, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  ASSERT_TRUE(ImageList_Draw(list, 1, s, 0, 0, ILD_NORMAL));
  EXPECT_EQ(GetPixel(s, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(s, 3, 3), RGB(0, 0, 100));  // magenta was masked out
  ImageList_SetBkColor(list, kWhite);
  ImageList_Draw(list, 2, s, 4, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(s, 4, 0), kBlue);
  // With a background colour set, ILD_NORMAL paints the masked pixels white. ILD_TRANSPARENT below
  // ignores it and keeps the surface.
  EXPECT_EQ(GetPixel(s, 7, 3), kWhite);  // a background colour fills the masked part
  s.fill(RGB(0, 0, 100));
  ImageList_Draw(list, 2, s, 4, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(s, 7, 3), RGB(0, 0, 100));
  // Index 3 is past the three images, so the draw fails.
  EXPECT_FALSE(ImageList_Draw(list, 3, s, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  // -1 removes every image.
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  DeleteObject(pictures);
  EXPECT_TRUE(ImageList_Destroy(list));
  // A destroyed list cannot be destroyed again.
  EXPECT_FALSE(ImageList_Destroy(list));
}

}  // namespace

namespace {

TEST(Limits, OversizedRequestsFailInsteadOfExhaustingMemory) {
  Surface s(4, 4);
  // 100000 x 100000 pixels of 4 bytes each would be 40 billion bytes, so the request is refused
  // instead.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(s, 40000, 10), nullptr);
  EXPECT_EQ(platform::createSurfaceDC(-1, 10), nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 30000, -30000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // bits starts as non-null to check that the failed call sets it back to null.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  Surface src(2, 2);
  EXPECT_FALSE(StretchBlt(s, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, src, 0, 0, 2, 2, SRCCOPY));
  // These widths sit at the ends of the int range, where a multiplied size would overflow, and the
  // calls fail without drawing, as the white pixel shows.
  EXPECT_FALSE(StretchBlt(s, 0, 0, 2, 2, src, 0, 0, -0x7FFFFFFF - 1, 2, SRCCOPY));
  EXPECT_FALSE(PatBlt(s, 0, 0, -0x7FFFFFFF - 1, 2, BLACKNESS));
  EXPECT_EQ(GetPixel(s, 0, 0), kWhite);
  // A pattern fill needs no memory of its size: only what the clip keeps is drawn.
  EXPECT_TRUE(PatBlt(s, -30000, -30000, 60000, 60000, BLACKNESS));
  EXPECT_EQ(GetPixel(s, 3, 3), kBlack);
  // So does a line running far beyond the surface.
  s.fill(kWhite);
  MoveToEx(s, 0, 1, nullptr);
  // The endpoint lies a billion pixels off the surface. The line still succeeds and inks the
  // visible part of row 1.
  EXPECT_TRUE(LineTo(s, 1000000000, 1));
  EXPECT_EQ(GetPixel(s, 3, 1), kBlack);
}

}  // namespace

namespace {

TEST(SubDC, DrawsOnlyInsideItsAreaFromItsOwnOrigin) {
  auto s = std::make_unique<Surface>(20, 20);
  HDC child = platform::createSubDC(*s, RECT{5, 5, 15, 12});
  ASSERT_NE(child, nullptr);
  RECT all{-50, -50, 50, 50};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(child, &all, red);
  // The child covers surface x 5 to 14 and y 5 to 11, 10 * 7 = 70 pixels, however large the fill.
  EXPECT_EQ(s->inked(RECT{0, 0, 20, 20}, kWhite), 10 * 7);
  EXPECT_EQ(GetPixel(*s, 5, 5), kRed);
  EXPECT_EQ(GetPixel(*s, 15, 12), kWhite);
  SetPixel(child, 0, 0, kBlue);
  EXPECT_EQ(GetPixel(*s, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(child, 0, 0), kBlue);
  // The child's x = 10 is surface x = 15, just outside its area.
  EXPECT_EQ(GetPixel(child, 10, 0), CLR_INVALID);  // outside its area

  // A clip region is in the child's own coordinates and cannot widen it.
  HRGN rgn = CreateRectRgn(0, 0, 100, 2);
  EXPECT_EQ(SelectClipRgn(child, rgn), SIMPLEREGION);
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(child, &all, blue);
  // The region's rows 0 and 1 are surface rows 5 and 6. Its 100-pixel width is cut back to the
  // child's area, so column 15 stays white.
  EXPECT_EQ(GetPixel(*s, 14, 6), kBlue);
  EXPECT_EQ(GetPixel(*s, 14, 7), kRed);
  EXPECT_EQ(GetPixel(*s, 15, 6), kWhite);

  HDC grandchild = platform::createSubDC(child, RECT{8, 5, 30, 30});
  s->fill(kWhite);
  FillRect(grandchild, &all, red);
  // The grandchild's corner (8, 5) in child coordinates is surface (13, 10), and the child's area
  // ends at (15, 12), leaving 2 x 2 pixels.
  EXPECT_EQ(s->inked(RECT{0, 0, 20, 20}, kWhite), 2 * 2);  // (13..14, 10..11)
  EXPECT_EQ(GetPixel(*s, 13, 10), kRed);

  s.reset();  // the surface outlives its first DC
  // After the surface wrapper is gone, the child DC still reads and writes the same pixels.
  SetPixel(child, 1, 1, kRed);
  EXPECT_EQ(GetPixel(child, 1, 1), kRed);
  DeleteDC(grandchild);
  DeleteDC(child);
  DeleteObject(rgn);
  DeleteObject(red);
  DeleteObject(blue);
}

}  // namespace

namespace {

TEST(Regions, FillAndFrameARegion) {
  Surface s(20, 20);
  HRGN rgn = CreateRectRgn(2, 2, 12, 8);
  HBRUSH red = CreateSolidBrush(kRed);
  ASSERT_TRUE(FrameRgn(s, rgn, red, 1, 1));
  // The 10 x 6 region framed 1 pixel wide inks two rows of 10 and two columns of 4 between them,
  // 28 pixels.
  EXPECT_EQ(s.inked(RECT{0, 0, 20, 20}, kWhite), 2 * 10 + 2 * 4);
  EXPECT_EQ(GetPixel(s, 11, 7), kRed);
  EXPECT_EQ(GetPixel(s, 5, 5), kWhite);
  ASSERT_TRUE(FrameRgn(s, rgn, red, 3, 2));
  EXPECT_EQ(GetPixel(s, 4, 3), kRed);
  // A 3 x 2 frame reaches x 2 to 4 and y 2 to 3 inside the region, so (4, 3) is red and (5, 4)
  // stays white.
  EXPECT_EQ(GetPixel(s, 5, 4), kWhite);
  EXPECT_EQ(OffsetRgn(rgn, 5, 10), SIMPLEREGION);
  ASSERT_TRUE(FillRgn(s, rgn, red));
  EXPECT_EQ(GetPixel(s, 7, 12), kRed);
  // Offset by (5, 10) the region covers x 7 to 16 and y 12 to 17, so x = 17 is outside.
  EXPECT_EQ(GetPixel(s, 16, 17), kRed);
  EXPECT_EQ(GetPixel(s, 17, 17), kWhite);
  DeleteObject(red);
  DeleteObject(rgn);
}

TEST(Palettes, KeepTheirEntries) {
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[2];
  } log{{0x300, 3, {{255, 0, 0, 0}}}, {{0, 255, 0, 0}, {0, 0, 255, 0}}};
  HPALETTE palette = CreatePalette(&log.head);
  ASSERT_NE(palette, nullptr);
  WORD count = 0;
  // For a palette GetObject writes the 2-byte entry count and returns 2.
  EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(DeleteObject(palette));
  LOGPALETTE wrongVersion{0x200, 1, {{0, 0, 0, 0}}};
  // Only the version number differs from the good palette, and the call fails.
  EXPECT_EQ(CreatePalette(&wrongVersion), nullptr);
}

}  // namespace
