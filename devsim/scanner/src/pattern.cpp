#include <devsim_scanner/scanner.h>

#include <algorithm>
#include <cmath>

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

namespace {

// Gradients over the page (a wave across it in red, green rising down the page,
// blue falling across it) with noise of about ±6 levels: neighbouring pixels
// rarely repeat. The same page every time.
std::vector<uint8_t> PhotoPage(int width, int height, bool colour, bool back) {
  const size_t channels = colour ? 3 : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
  // sin(a + b) from the sines and cosines of the column and row parts.
  const double kTurn = 6.283185307179586;
  std::vector<double> sinX(static_cast<size_t>(width)), cosX(sinX.size()), sinY(static_cast<size_t>(height)),
      cosY(sinY.size());
  for (int x = 0; x < width; ++x) {
    sinX[x] = std::sin(kTurn * 1.5 * x / width);
    cosX[x] = std::cos(kTurn * 1.5 * x / width);
  }
  for (int y = 0; y < height; ++y) {
    sinY[y] = std::sin(kTurn * 0.5 * y / height);
    cosY[y] = std::cos(kTurn * 0.5 * y / height);
  }
  uint32_t state = 0x9E3779B9u;
  auto noise = [&state] {  // xorshift32: -6 to 6
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % 13) - 6;
  };
  auto level = [back](double v) {
    const int clamped = std::clamp(static_cast<int>(v), 0, 255);
    return static_cast<uint8_t>(back ? 255 - clamped : clamped);
  };
  uint8_t* p = pixels.data();
  for (int y = 0; y < height; ++y) {
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x, p += channels) {
      const double fx = static_cast<double>(x) / width;
      const double r = 128 + 90 * (sinX[x] * cosY[y] + cosX[x] * sinY[y]) + noise();
      const double g = 40 + 170 * fy + noise();
      const double b = 210 - 150 * fx * (0.5 + 0.5 * fy) + noise();
      if (colour) {
        p[0] = level(r);
        p[1] = level(g);
        p[2] = level(b);
      } else {
        p[0] = level(0.299 * r + 0.587 * g + 0.114 * b);
      }
    }
  }
  return pixels;
}

}  // namespace

std::vector<uint8_t> Scanner::PatternPage(int width, int height, bool colour, bool back, PageContent content) {
  if (content == PageContent::Photo) return PhotoPage(width, height, colour, back);
  const size_t channels = colour ? 3 : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
  uint8_t* p = pixels.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += channels) PatternPixel(x, y, width, height, colour, back, p);
  return pixels;
}

}  // namespace devsim::scanner
