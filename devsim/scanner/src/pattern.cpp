#include <devsim_scanner/scanner.h>

namespace devsim::scanner {

void Scanner::PatternPixel(int x, int y, int width, int height, bool colour, bool back, uint8_t* out) {
  const bool marker = x < width / 8 && y < height / 8;
  if (!colour) {
    out[0] = (marker || x >= width / 2) ? 255 : 0;
    return;
  }
  if (marker) {
    out[0] = out[1] = out[2] = 255;
    return;
  }
  const int band = x * 3 / (width > 0 ? width : 1);  // 0, 1, 2
  // Front: red, green, blue; back: cyan, magenta, yellow.
  for (int c = 0; c < 3; ++c) out[c] = ((c == band) != back) ? 255 : 0;
}

}  // namespace devsim::scanner
