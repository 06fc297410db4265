// The bitmaps and cursors, drawn here from their number so that every build
// carries the same pictures: small tiles for the settings' icons, page
// sketches for the previews, colour gradients for the banners and photos.
#include "pommel.h"

#include <platform/resources.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pommel {
namespace {

using platform::res::makeIconImage;
using platform::res::makePackedDib;

enum class Kind { icon, preview, banner, photo };

struct Range {
  int first, last;
};

struct BitmapGroup {
  int width, height, bitCount;
  Kind kind;
  std::vector<Range> ids;
};

const std::vector<BitmapGroup>& bitmapGroups() {
  static const std::vector<BitmapGroup> groups = {
      {14, 14, 8, Kind::icon, {{362, 363}}},
      {16, 16, 8, Kind::icon, {{357, 358}, {360, 361}}},
      {20, 20, 8, Kind::icon, {{387, 387}}},
      {32, 32, 8, Kind::icon, {{349, 349}}},
      {56, 20, 8, Kind::banner, {{359, 359}}},
      {40, 40, 8, Kind::icon, {{350, 352}, {371, 371}, {374, 377}, {380, 382}, {384, 385}, {395, 445}, {610, 610}}},
      {40, 44, 8, Kind::icon, {{353, 356}}},
      {43, 47, 8, Kind::icon, {{364, 365}, {367, 367}}},
      {40, 60, 8, Kind::icon, {{366, 366}, {369, 370}, {447, 448}}},
      {50, 50, 8, Kind::icon, {{372, 373}, {378, 379}, {383, 383}}},
      {160, 120, 8, Kind::preview, {{391, 394}, {449, 502}, {505, 528}, {538, 588}}},
      {279, 98, 8, Kind::banner, {{616, 616}}},
      {232, 123, 8, Kind::banner, {{368, 368}}},
      {240, 160, 24, Kind::photo, {{389, 390}, {601, 609}, {613, 613}, {618, 619}}},
      {448, 224, 8, Kind::banner, {{593, 593}, {599, 599}}},
      {448, 224, 24, Kind::photo, {{595, 595}}},
  };
  return groups;
}

// The 8-bit pictures share one palette: a 6 x 6 x 6 colour cube, then greys.
constexpr int kCubeLevels = 6;
constexpr int kGreys = 256 - kCubeLevels * kCubeLevels * kCubeLevels;

const std::vector<RGBQUAD>& palette256() {
  static const std::vector<RGBQUAD> palette = [] {
    std::vector<RGBQUAD> p;
    for (int r = 0; r < kCubeLevels; ++r)
      for (int g = 0; g < kCubeLevels; ++g)
        for (int b = 0; b < kCubeLevels; ++b)
          p.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
    for (int i = 0; i < kGreys; ++i) {
      auto v = static_cast<BYTE>((i + 1) * 255 / (kGreys + 1));
      p.push_back(RGBQUAD{v, v, v, 0});
    }
    return p;
  }();
  return palette;
}

// The palette entry nearest to a colour: a grey entry for greys, the cube
// otherwise.
DWORD paletteIndex(COLORREF colour) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (r == g && g == b && r % 51)
    return static_cast<DWORD>(kCubeLevels * kCubeLevels * kCubeLevels +
                              std::clamp(r * (kGreys + 1) / 255 - 1, 0, kGreys - 1));
  auto level = [](int v) { return (v + 25) / 51; };
  return static_cast<DWORD>((level(r) * kCubeLevels + level(g)) * kCubeLevels + level(b));
}

// A strong colour of its own for each picture.
COLORREF accent(int id) {
  static constexpr COLORREF kAccents[] = {RGB(204, 0, 0),   RGB(0, 102, 204), RGB(0, 153, 51), RGB(204, 102, 0),
                                          RGB(102, 0, 153), RGB(0, 153, 153), RGB(153, 153, 0)};
  return kAccents[id % std::size(kAccents)];
}

COLORREF mix(COLORREF a, COLORREF b, double t) {
  auto channel = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kFace = RGB(204, 204, 204);
constexpr COLORREF kLine = RGB(153, 153, 153);

// A sheet of paper with a folded corner and a coloured mark, framed.
COLORREF iconPixel(int id, int width, int height, int x, int y) {
  if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return kLine;
  const int left = width / 5, right = width - width / 5 - 1, top = height / 8, bottom = height - height / 8 - 1;
  const int fold = std::max(2, width / 5);
  if (x < left || x > right || y < top || y > bottom) return kFace;
  if (x - (right - fold) > y - top) return kFace;  // the corner folded away
  if (x == left || x == right || y == top || y == bottom || x - (right - fold) == y - top) return kBlack;
  const int markTop = top + (bottom - top) * (1 + id % 3) / 5;
  if (y >= markTop && y < markTop + std::max(1, height / 8) && x > left + 1 && x < right - 1) return accent(id);
  return kWhite;
}

// A page in landscape or portrait as the settings would print it, with rows
// of text in one, two or four columns.
COLORREF previewPixel(int id, int width, int height, int x, int y) {
  const bool landscape = id % 2 != 0;
  const int pageHeight = height * 5 / 6, pageWidth = landscape ? pageHeight * 297 / 210 : pageHeight * 210 / 297;
  const int left = (width - pageWidth) / 2, top = (height - pageHeight) / 2;
  const int px = x - left, py = y - top;
  if (px < 0 || py < 0 || px >= pageWidth || py >= pageHeight) return kFace;
  if (px == 0 || py == 0 || px == pageWidth - 1 || py == pageHeight - 1) return kBlack;
  const int columns = 1 << (id % 3), margin = pageWidth / 10;
  const int columnWidth = (pageWidth - 2 * margin) / columns;
  if (px < margin || px >= margin + columns * columnWidth || py < margin || py >= pageHeight - margin) return kWhite;
  const int inColumn = (px - margin) % columnWidth;
  if (inColumn >= columnWidth - 3) return kWhite;  // the gutter
  if (py < margin + 6) return accent(id);          // a heading
  return (py - margin) % 6 < 2 ? kLine : kWhite;
}

// A band of colour fading to white, with a dark rule along its foot.
COLORREF bannerPixel(int id, int width, int height, int x, int y) {
  if (y >= height - 2) return RGB(51, 51, 51);
  return mix(accent(id), kWhite, static_cast<double>(x) / std::max(1, width - 1));
}

// A landscape: sky above the horizon, ground below, a sun.
COLORREF photoPixel(int id, int width, int height, int x, int y) {
  const int horizon = height * (55 + id % 15) / 100;
  const int sunX = width * (20 + (id * 13) % 60) / 100, sunY = horizon / 3, sunRadius = height / 10;
  const int dx = x - sunX, dy = y - sunY;
  if (dx * dx + dy * dy <= sunRadius * sunRadius) return RGB(255, 221, 68);
  if (y < horizon) return mix(RGB(40, 90, 200), RGB(200, 225, 250), static_cast<double>(y) / horizon);
  return mix(RGB(60, 140, 50), RGB(30, 70, 20), static_cast<double>(y - horizon) / std::max(1, height - horizon));
}

COLORREF pixelOf(Kind kind, int id, int width, int height, int x, int y) {
  switch (kind) {
    case Kind::icon:
      return iconPixel(id, width, height, x, y);
    case Kind::preview:
      return previewPixel(id, width, height, x, y);
    case Kind::banner:
      return bannerPixel(id, width, height, x, y);
    case Kind::photo:
      return photoPixel(id, width, height, x, y);
  }
  return kBlack;
}

std::vector<BYTE> drawBitmap(const BitmapGroup& group, int id) {
  auto colour = [&](int x, int y) { return pixelOf(group.kind, id, group.width, group.height, x, y); };
  if (group.bitCount == 24) return makePackedDib(group.width, group.height, 24, {}, colour);
  return makePackedDib(group.width, group.height, 8, palette256(),
                       [&](int x, int y) { return paletteIndex(colour(x, y)); });
}

// Cursors: an arrow whose tip is the hot spot; the second cursor carries a
// small page beside it.
struct CursorShape {
  int group;
  bool withPage;
  WORD colourImage, monochromeImage;
};
constexpr CursorShape kCursors[] = {{386, false, 1, 2}, {388, true, 3, 4}};
constexpr int kCursorSize = 32;

bool arrowCovers(int x, int y, int tipX, int tipY) {
  const int dx = x - tipX, dy = y - tipY;
  const bool head = dy >= 0 && dy < 16 && dx >= 0 && dx <= dy * 2 / 3;
  const bool shaft = dy >= 10 && dy < 22 && dx >= 3 && dx < 7;
  return head || shaft;
}
bool pageCovers(int x, int y) { return x >= 20 && x < 30 && y >= 18 && y < 30; }

std::vector<BYTE> cursorImage(const CursorShape& shape, int bitCount, int tipX, int tipY) {
  // The 16 standard colours; the monochrome image has black and white only.
  static const std::vector<RGBQUAD> kColours16 = {
      {0, 0, 0, 0},     {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},  {128, 0, 0, 0}, {128, 0, 128, 0},
      {128, 128, 0, 0}, {192, 192, 192, 0}, {128, 128, 128, 0}, {0, 0, 255, 0},    {0, 255, 0, 0}, {0, 255, 255, 0},
      {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0}};
  static const std::vector<RGBQUAD> kMonochrome = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const DWORD white = bitCount == 1 ? 1 : 15, page = bitCount == 1 ? 1 : 12;
  auto covered = [&](int x, int y) { return arrowCovers(x, y, tipX, tipY) || (shape.withPage && pageCovers(x, y)); };
  return makeIconImage(
      kCursorSize, kCursorSize, bitCount, bitCount == 1 ? kMonochrome : kColours16,
      [&](int x, int y) -> DWORD {
        if (shape.withPage && pageCovers(x, y)) return page;
        // A black outline around a white arrow.
        bool edge = !arrowCovers(x - 1, y, tipX, tipY) || !arrowCovers(x + 1, y, tipX, tipY) ||
                    !arrowCovers(x, y - 1, tipX, tipY) || !arrowCovers(x, y + 1, tipX, tipY);
        return edge ? 0 : white;
      },
      [&](int x, int y) { return !covered(x, y); });
}

}  // namespace

void addBitmaps(platform::res::ResourceTable& table) {
  for (const BitmapGroup& group : bitmapGroups())
    for (const Range& range : group.ids)
      for (int id = range.first; id <= range.last; ++id) table.bitmap(id, kDutch, drawBitmap(group, id));
}

void addCursors(platform::res::ResourceTable& table) {
  constexpr WORD kHotX = 12, kHotY = 3;  // the colour image's arrow tip
  for (const CursorShape& shape : kCursors)
    table.cursor(shape.group, kDutch,
                 {{shape.colourImage, kHotX, kHotY, cursorImage(shape, 4, kHotX, kHotY)},
                  {shape.monochromeImage, 0, 0, cursorImage(shape, 1, 0, 0)}});
}

}  // namespace pommel
