/*
 * Adjusts a preview bitmap's 24-bit pixels in place: sharpening, saturation and hue rotation. Each
 * reads three bytes per pixel in blue, green, red order, along rows m_nStride bytes apart. Amounts
 * are clamped to ±1000 (sharpen, saturation) or ±180 degrees (hue).
 */
#include "PreviewImaging.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Rounds to the nearest integer, then clamps, so -3.4 gives 0 and 255.6 gives 255.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

template <class PixelFunction>
void ForEachPixel(CDib& dib, PixelFunction function) {
  const BITMAPINFOHEADER* header = dib.Header();
  for (int32_t row = 0; row < header->biHeight; ++row) {
    uint8_t* line = dib.m_lpImage + static_cast<size_t>(row) * static_cast<size_t>(dib.m_nStride);
    for (int32_t x = 0; x < header->biWidth; ++x) function(line + 3 * static_cast<size_t>(x));
  }
}

}  // namespace

void SharpenPreview(CDib& dib, int amount) {
  const BITMAPINFOHEADER* header = dib.Header();
  const int width = header->biWidth, height = header->biHeight, stride = dib.m_nStride;
  // The unmodified copy lets every pixel average original neighbours. Without it, pixels already
  // sharpened would feed the later ones.
  const std::vector<uint8_t> source(dib.m_lpImage, dib.m_lpImage + static_cast<size_t>(stride) * height);
  const double k = std::clamp(amount, -1000, 1000) / 1000.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0, count = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int yy = y + dy, xx = x + dx;
            // Neighbours outside the image are left out, so a corner averages 4 values and an edge
            // averages 6.
            if (yy < 0 || yy >= height || xx < 0 || xx >= width) continue;
            sum += source[static_cast<size_t>(yy * stride + 3 * xx + c)];
            ++count;
          }
        const size_t at = static_cast<size_t>(y * stride + 3 * x + c);
        const double mean = static_cast<double>(sum) / count;
        // Moves the value away from its 3×3 mean, itself included. With value 100, mean 80 and
        // amount 500, k is 0.5 and the result is 110. A negative amount pulls the value toward the
        // mean instead.
        dib.m_lpImage[at] = Clamp(source[at] + k * (source[at] - mean));
      }
    }
  }
}

void SaturatePreview(CDib& dib, int amount) {
  // The scale runs from 0 to 2: amount -1000 turns every pixel grey, and 1000 doubles each
  // channel's distance from grey.
  const double scale = 1.0 + std::clamp(amount, -1000, 1000) / 1000.0;
  ForEachPixel(dib, [&](uint8_t* p) {
    // The luma weights are applied in blue, green, red byte order.
    const double grey = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    // With grey 100, a channel of 150 and scale 1.5, the channel becomes 175.
    for (int c = 0; c < 3; ++c) p[c] = Clamp(grey + (p[c] - grey) * scale);
  });
}

void TurnPreviewHue(CDib& dib, int degrees) {
  // The rotation about the grey axis (1, 1, 1) in RGB space.
  const double angle = std::clamp(degrees, -180, 180) * std::numbers::pi / 180;
  const double cosine = std::cos(angle), sine = std::sin(angle);
  const double third = 1.0 / 3, root = std::sqrt(third);
  // At 0 degrees a is 1 and b and c are 0, which leaves pixels unchanged. At 120 degrees a and b
  // are 0 and c is 1, so red takes the old blue, green the old red, and blue the old green.
  const double a = cosine + (1 - cosine) * third;
  const double b = third * (1 - cosine) - root * sine;
  const double c = third * (1 - cosine) + root * sine;
  ForEachPixel(dib, [&](uint8_t* p) {
    // All three channels are read before any is written, because each output uses all three.
    const double red = p[2], green = p[1], blue = p[0];
    p[2] = Clamp(a * red + b * green + c * blue);
    p[1] = Clamp(c * red + a * green + b * blue);
    p[0] = Clamp(b * red + c * green + a * blue);
  });
}
