/*
 * Turns the preview's brightness, contrast and gammas into three 256-entry lookup tables and maps
 * each 24-bit source pixel through them into the adjusted buffer. The greyscale and
 * black-and-white renderings then rewrite the adjusted buffer in place, so they come after
 * ApplyTones. None of these functions checks the buffers; HasPreviewPixels is the test
 * ForEachPixel depends on.
 */
#include "ToneAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A gamma that cannot shape a curve (0, negative, not a number) counts as 1.
double UsableGamma(double gamma) { return std::isfinite(gamma) && gamma > 0 ? gamma : 1.0; }

// Brightness is applied first. For example, b = -128 halves each value, b = 128 lifts 0 to 127, b
// = -255 makes every entry 0 and b = 256 makes every entry 255. The contrast curve and then the
// gamma follow.
void BuildTable(int b, int c, double gamma, uint8_t table[256]) {
  const double exponent = 1.0 / UsableGamma(gamma);
  for (int i = 0; i < 256; ++i) {
    int d = i;
    if (b < 0) d = (i * 256) / (65536 / (b + 256));
    if (b > 0) d = i + ((255 - i) * 256) / (65536 / b);
    const int e = ContrastCurve(c, d);
    const double value = std::trunc(255.0 * std::pow(e / 255.0, exponent));
    table[i] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
  }
  table[255] = table[254];
}

template <class PixelFunction>
void ForEachPixel(CDib& dib, PixelFunction function) {
  const BITMAPINFOHEADER* header = dib.Header();
  for (int32_t row = 0; row < header->biHeight; ++row) {
    const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(dib.m_nStride);
    for (int32_t x = 0; x < header->biWidth; ++x) function(offset + 3 * static_cast<size_t>(x));
  }
}

}  // namespace

// Folds v to its distance from the nearer end and bends that distance. With c = 64, 200 (distance
// 55) becomes 232. With c = 127, everything but 127 and 128 goes to 0 or 255. With c = -127 the
// exponent is 0, so every value becomes 127 or 128.
int ContrastCurve(int c, int v) {
  v = std::clamp(v, 0, 255);
  if (c == 0) return v;
  const int m = v <= 127 ? v : 255 - v;
  double r = 0;
  if (c > 0) {
    if (c == 127) {
      r = m >= 127 ? 127 : 0;
    } else {
      r = 127.0 * std::pow(m / 127.5, 127.0 / (127 - c));
    }
  } else {
    r = 127.0 * std::pow(m / 127.5, (127.0 + c) / 127.0);
  }
  const int whole = static_cast<int>(std::trunc(r));
  return v <= 127 ? whole : 255 - whole;
}

void BuildToneTables(int brightness, int contrast, double gammaRed, double gammaGreen, double gammaBlue,
                     uint8_t red[256], uint8_t green[256], uint8_t blue[256]) {
  // The clamps keep b between -255 and 256, so b + 256 is at least 1 and BuildTable never divides
  // by zero. For example, brightness 100 gives 255 and then 256, which is all white.
  int b = static_cast<int>(std::trunc(brightness * 2.55));
  if (b <= -253) b = -255;
  if (b >= 253) b = 256;
  int c = static_cast<int>(std::trunc(contrast * 1.27));
  c = c <= -126 ? -127 : c >= 126 ? 127 : c;
  BuildTable(b, c, gammaRed, red);
  BuildTable(b, c, gammaGreen, green);
  BuildTable(b, c, gammaBlue, blue);
}

bool HasPreviewPixels(const CDib& dib) {
  const BITMAPINFOHEADER* header = dib.Header();
  if (!header || !dib.m_lpSourceImage || !dib.m_lpImage || header->biBitCount != 24) return false;
  if (header->biWidth <= 0 || header->biHeight <= 0 || dib.m_nStride < 3 * header->biWidth) return false;
  return int64_t{dib.m_nStride} * header->biHeight <= dib.m_dwSizeImage;
}

void ApplyTones(CDib& dib, int imageMode) {
  const bool blackWhite = imageMode == kModeBlackWhite;
  BuildToneTables(blackWhite ? dib.m_nBrightness / 2 : dib.m_nBrightness, blackWhite ? 0 : dib.m_nContrast,
                  blackWhite ? 1.0 : dib.m_dGammaRed, blackWhite ? 1.0 : dib.m_dGammaGreen,
                  blackWhite ? 1.0 : dib.m_dGammaBlue, dib.m_lutRed, dib.m_lutGreen, dib.m_lutBlue);
  const uint8_t* source = dib.m_lpSourceImage;
  uint8_t* adjusted = dib.m_lpImage;
  ForEachPixel(dib, [&](size_t at) {
    adjusted[at] = dib.m_lutBlue[source[at]];
    adjusted[at + 1] = dib.m_lutGreen[source[at + 1]];
    adjusted[at + 2] = dib.m_lutRed[source[at + 2]];
  });
}

void RenderGrey(CDib& dib) {
  uint8_t* pixels = dib.m_lpImage;
  ForEachPixel(dib, [&](size_t at) { pixels[at] = pixels[at + 2] = pixels[at + 1]; });
}

void RenderBlackWhite(CDib& dib) {
  // With brightness 40 the threshold is 189, so a pixel turns white when its green byte is 190 or
  // more.
  const int threshold = 209 - dib.m_nBrightness / 2;
  uint8_t* pixels = dib.m_lpImage;
  ForEachPixel(dib, [&](size_t at) {
    const uint8_t value = pixels[at + 1] > threshold ? 255 : 0;
    pixels[at] = pixels[at + 1] = pixels[at + 2] = value;
  });
}
