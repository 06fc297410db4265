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

std::vector<uint8_t> Scanner::PatternPage(int width, int height, bool colour, bool back) {
  const size_t channels = colour ? 3 : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
  uint8_t* p = pixels.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += channels) PatternPixel(x, y, width, height, colour, back, p);
  return pixels;
}

}  // namespace devsim::scanner
