// The image-quality page's graph area: the grid, the gamma curve of a channel
// and the histogram of the preview's adjusted pixels, drawn into an area of
// the page.
#pragma once

#include "TWAINUI/Cdib.h"

#include <win/afxwin.h>

#include <array>
#include <cstdint>

// The preview's levels counted per channel: table 0 the sum of the others,
// 1 red, 2 green, 3 blue; each with the divisor its bars are drawn with.
struct Histogram {
  std::array<std::array<uint32_t, 256>, 4> counts{};
  std::array<uint32_t, 4> scales{};
};

// Counts the adjusted pixels in one pass; all zeros without usable pixels.
// A table's scale is its fifth-largest count (the four highest peaks may
// overshoot the area), or its largest when that is 0.
Histogram CountPreview(const CDib& preview);

// The gamma curve's output level for an input level (0 to 255), truncated.
int GammaCurveLevel(int input, double gamma);

// The level shown in column x (from 0) of a histogram `width` pixels wide.
int HistogramLevelAt(int x, int width);

// The pen colour of a channel: black for all, else red, green or blue.
COLORREF ChannelColour(int channel);

// The button-face area with a dotted black grid at its quarters.
void DrawGrid(CDC& dc, const CRect& area);
// The grid, then the curve from the area's bottom left, one point a column.
void DrawGammaCurve(CDC& dc, const CRect& area, double gamma, COLORREF colour);
// The grid, then one bar a column of the area, each at most the area's height.
// The bars spread over the width (HistogramLevelAt), so that levels 0 and 255
// both show whatever the width and the pointer reads the bar under it.
void DrawHistogram(CDC& dc, const CRect& area, const std::array<uint32_t, 256>& counts, uint32_t scale,
                   COLORREF colour);
