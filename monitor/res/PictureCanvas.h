// A small raster canvas on which Tavrin's pictures are drawn when the
// program's resources are built: filled and framed rectangles, discs, lines
// and a 5 x 7 pixel letter set, turned into the bitmap and icon formats.
#pragma once

#include <win/gdi.h>

#include <string_view>
#include <vector>

class PictureCanvas {
 public:
  PictureCanvas(int width, int height, COLORREF background);

  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF at(int x, int y) const;

  void fill(int x, int y, int w, int h, COLORREF colour);
  void frame(int x, int y, int w, int h, COLORREF colour, int thickness = 1);
  void disc(int cx, int cy, int radius, COLORREF colour);
  void line(int x0, int y0, int x1, int y1, COLORREF colour, int thickness = 1);
  // Text in the letter set, each pixel drawn as a square of `scale`; letters
  // outside the set are left blank.
  void text(int x, int y, std::string_view letters, COLORREF colour, int scale = 1);
  static int textWidth(std::string_view letters, int scale = 1);

  // A 24-bit packed DIB.
  std::vector<BYTE> bitmap() const;
  // An icon image in which the background colour is transparent.
  std::vector<BYTE> icon() const;

 private:
  void plot(int x, int y, COLORREF colour);
  int width_;
  int height_;
  COLORREF background_;
  std::vector<COLORREF> pixels_;
};
