/*
 * Keeps the picture as a row-major vector of COLORREF pixels, filled with the background colour at
 * construction. Every drawing call ends in plot, either directly or through fill, and plot drops
 * any pixel outside the canvas, so shapes may run past the edges. bitmap and icon hand every pixel
 * to the platform encoders. icon makes each pixel equal to the background colour transparent,
 * including pixels drawn in that colour on purpose.
 */
#include "PictureCanvas.h"

#include <platform/resources.h>
#include <win/resources.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct Glyph {
  char letter;
  const char* rows[7];
};

// 5 x 7 letters; '#' marks a pixel.
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
};

// Linear, case-sensitive search that returns null for any letter not in the table, such as lower
// case or a space.
const Glyph* glyphOf(char letter) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

}  // namespace

PictureCanvas::PictureCanvas(int width, int height, COLORREF background)
    : width_(width),
      height_(height),
      background_(background),
      pixels_(static_cast<size_t>(width * height), background) {}

// Unlike plot, this does not clip: x and y must lie inside the canvas.
COLORREF PictureCanvas::at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

void PictureCanvas::plot(int x, int y, COLORREF colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y * width_ + x)] = colour;
}

void PictureCanvas::fill(int x, int y, int w, int h, COLORREF colour) {
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) plot(column, row, colour);
  }
}

// The four bands lie inside the rectangle and overlap at the corners. For example, frame(0, 0, 10,
// 6, c, 2) paints rows 0-1 and 4-5 and columns 0-1 and 8-9.
void PictureCanvas::frame(int x, int y, int w, int h, COLORREF colour, int thickness) {
  fill(x, y, w, thickness, colour);
  fill(x, y + h - thickness, w, thickness, colour);
  fill(x, y, thickness, h, colour);
  fill(x + w - thickness, y, thickness, h, colour);
}

// Radius 2 covers the 13 offsets with dx*dx + dy*dy at most 4, and radius 0 plots only the centre.
void PictureCanvas::disc(int cx, int cy, int radius, COLORREF colour) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy <= radius * radius) plot(cx + dx, cy + dy, colour);
    }
  }
}

// Integer Bresenham with dy kept negative, drawing both ends. From (0,0) to (3,1), error starts at
// 2 and the points are (0,0), (1,0), (2,1), (3,1). Each point stamps a square whose corner is
// thickness / 2 back, so even thicknesses lean up and left.
void PictureCanvas::line(int x0, int y0, int x1, int y1, COLORREF colour, int thickness) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    fill(x0 - thickness / 2, y0 - thickness / 2, thickness, thickness, colour);
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}

void PictureCanvas::text(int x, int y, std::string_view letters, COLORREF colour, int scale) {
  for (char letter : letters) {
    if (const Glyph* glyph = glyphOf(letter)) {
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if (glyph->rows[row][column] == '#') fill(x + column * scale, y + row * scale, scale, scale, colour);
        }
      }
    }
    // Unknown letters still advance and leave a blank cell. The advance of 6 leaves one scaled
    // column between letters.
    x += 6 * scale;
  }
}

int PictureCanvas::textWidth(std::string_view letters, int scale) {
  // There is no gap after the last letter: "AB" at scale 2 is 2 * 12 - 2 = 22, that is two letters
  // 10 wide and a gap of 2.
  return letters.empty() ? 0 : static_cast<int>(letters.size()) * 6 * scale - scale;
}

std::vector<BYTE> PictureCanvas::bitmap() const {
  return platform::res::makePackedDib(width_, height_, 24, {}, [this](int x, int y) { return at(x, y); });
}

std::vector<BYTE> PictureCanvas::icon() const {
  return platform::res::makeIconImage(
      width_, height_, 24, {}, [this](int x, int y) { return at(x, y); },
      [this](int x, int y) { return at(x, y) == background_; });
}
