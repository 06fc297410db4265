/*
 * Builds a repeatable test picture in which each pixel's RGB comes from smooth sine and cosine
 * functions of its position plus seeded Gaussian noise, clamped and rounded to bytes. Any inputs
 * value other than 3 turns that RGB into CMYK.
 */
#include "photo.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tincal::test {

std::vector<uint8_t> photo(int width, int height, int inputs) {
  const size_t pixels = size_t(width) * size_t(height);
  std::vector<uint8_t> rgb(pixels * 3);
  // The fixed seed makes every call with the same size return identical bytes, so separate runs
  // can be compared.
  std::mt19937 random(2026);
  std::normal_distribution<double> noise(0.0, 3.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v - 2.0 * u);
      const double base[3] = {255 * (0.2 + 0.7 * u * shade), 255 * (0.1 + 0.8 * v * (1 - shade)),
                              255 * (0.3 + 0.6 * shade * (1 - u))};
      for (int c = 0; c < 3; ++c)
        rgb[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(std::clamp(base[c] + noise(random), 0.0, 255.0)));
    }
  }
  if (inputs == 3) return rgb;
  std::vector<uint8_t> cmyk(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    const int cmy[3] = {255 - rgb[i * 3], 255 - rgb[i * 3 + 1], 255 - rgb[i * 3 + 2]};
    // Half of the smallest CMY value moves into K. For example, RGB (55,105,155) inverts to CMY
    // (200,150,100), so k = 50 and the pixel becomes CMYK (150,100,50,50).
    const int k = std::min({cmy[0], cmy[1], cmy[2]}) / 2;
    for (int c = 0; c < 3; ++c) cmyk[i * 4 + c] = uint8_t(cmy[c] - k);
    cmyk[i * 4 + 3] = uint8_t(k);
  }
  return cmyk;
}

}  // namespace tincal::test
