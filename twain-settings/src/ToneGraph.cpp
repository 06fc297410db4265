/*
 * Counts the preview's adjusted pixels per channel and chooses a bar scale per table. It also
 * draws the grid, a gamma curve or histogram bars into a device context, selecting its own pen and
 * restoring the previous one after each drawing.
 */
#include "ToneGraph.h"

#include "ToneAdjust.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLevels = 256;
constexpr int kPeaksAllowedToOvershoot = 4;

// nth_element with greater puts the fifth-largest count at index 4. Peaks of 9000, 8000, 7000 and
// 6000 above a next count of 500 give a scale of 500, and those four bars reach the top. Fewer
// than five non-zero levels fall back to the largest count, and an all-zero table gives 0, which
// DrawHistogram shows as an empty grid.
uint32_t ScaleOf(const std::array<uint32_t, kLevels>& counts) {
  std::array<uint32_t, kLevels> sorted = counts;
  std::nth_element(sorted.begin(), sorted.begin() + kPeaksAllowedToOvershoot, sorted.end(), std::greater<>());
  const uint32_t fifth = sorted[kPeaksAllowedToOvershoot];
  return fifth != 0 ? fifth : *std::max_element(counts.begin(), counts.end());
}

}  // namespace

Histogram CountPreview(const CDib& preview) {
  Histogram histogram;
  if (!HasPreviewPixels(preview)) return histogram;
  const BITMAPINFOHEADER& header = *preview.Header();
  auto& [all, red, green, blue] = histogram.counts;
  for (int32_t row = 0; row < header.biHeight; ++row) {
    const uint8_t* pixel = preview.m_lpImage + static_cast<size_t>(row) * static_cast<size_t>(preview.m_nStride);
    for (int32_t column = 0; column < header.biWidth; ++column, pixel += 3) {
      ++blue[pixel[0]];
      ++green[pixel[1]];
      ++red[pixel[2]];
    }
  }
  for (int level = 0; level < kLevels; ++level) all[level] = red[level] + green[level] + blue[level];
  for (size_t table = 0; table < histogram.counts.size(); ++table)
    histogram.scales[table] = ScaleOf(histogram.counts[table]);
  return histogram;
}

// For example, gamma 2.2 takes input 128 to 186.
int GammaCurveLevel(int input, double gamma) { return static_cast<int>(255 * std::pow(input / 255.0, 1.0 / gamma)); }

// At width 128, column 127 shows level 255 and column 64 shows level 128.
int HistogramLevelAt(int x, int width) { return width > 1 ? x * 255 / (width - 1) : 0; }

COLORREF ChannelColour(int channel) {
  switch (channel) {
    case 1:
      return RGB(255, 0, 0);
    case 2:
      return RGB(0, 255, 0);
    case 3:
      return RGB(0, 0, 255);
    default:
      return RGB(0, 0, 0);
  }
}

void DrawGrid(CDC& dc, const CRect& area) {
  dc.FillSolidRect(&area, ::GetSysColor(COLOR_BTNFACE));
  const int w = area.Width(), h = area.Height();
  CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
  CPen* old = dc.SelectObject(&dotted);
  for (int quarter = 1; quarter < 4; ++quarter) {
    dc.MoveTo(area.left, area.top + quarter * h / 4);
    dc.LineTo(area.left + w, area.top + quarter * h / 4);
    dc.MoveTo(area.left + quarter * w / 4, area.top);
    dc.LineTo(area.left + quarter * w / 4, area.top + h);
  }
  dc.SelectObject(old);
}

void DrawGammaCurve(CDC& dc, const CRect& area, double gamma, COLORREF colour) {
  DrawGrid(dc, area);
  const int w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0) return;
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(area.left + 1, area.top + h);
  for (int i = 1; i <= w; ++i) {
    // Column i reads input 255 * i / w: with w = 200, column 100 reads 127.
    const int output = GammaCurveLevel(255 * i / w, gamma);
    dc.LineTo(area.left + i, area.top + h - output * h / 255);
  }
  dc.SelectObject(old);
}

void DrawHistogram(CDC& dc, const CRect& area, const std::array<uint32_t, 256>& counts, uint32_t scale,
                   COLORREF colour) {
  DrawGrid(dc, area);
  const int w = area.Width(), h = area.Height();
  if (scale == 0 || h <= 0) return;
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc.SelectObject(&pen);
  for (int x = 0; x < w; ++x) {
    const uint64_t count = counts[static_cast<size_t>(HistogramLevelAt(x, w))];
    // The product is taken in 64 bits. With h = 100 and scale 500, a count of 250 draws 50 pixels,
    // and a count of 9000 is capped at 100.
    const int height = static_cast<int>(std::min<uint64_t>(count * static_cast<uint64_t>(h) / scale, h));
    if (height == 0) continue;
    dc.MoveTo(area.left + x, area.top + h - height);
    dc.LineTo(area.left + x, area.top + h);
  }
  dc.SelectObject(old);
}
