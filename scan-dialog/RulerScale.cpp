/*
 * Turns a ruler's length, scale and unit into the ticks to draw. Inches get a tick per tenth of an
 * inch, centimetres one per millimetre or two, and scan pixels one per tenth of a label step
 * chosen from the resolution. The vertical ruler reuses the horizontal computation for inches and
 * centimetres, shifting positions and remapping tick lengths. For pixels it takes the step handed
 * to it in labelStep.
 */
#include "RulerScale.h"

#include <cmath>

namespace mirvo {

namespace {

// Minor marks of centimetres: every 1 mm below 40 mm, else every 2 mm; labels
// every 10 (20) mm, middle ticks every 5 (10) mm.
struct CmSteps {
  int label, middle, small;
};
// Once the ruler spans 40 mm or more, minor marks fall every 2 mm; labels are still v / 10, so
// they read 2, 4, 6 cm.
CmSteps CmStepsFor(int millimetres) { return millimetres < 40 ? CmSteps{10, 5, 1} : CmSteps{20, 10, 2}; }

enum Kind { kLabel, kMiddle, kSmall };

}  // namespace

int PixelLabelStep(int resolution, double inches) {
  struct Row {
    int upTo, step, shortStep;
  };
  static constexpr Row kRows[] = {{99, 150, 20},    {150, 200, 20},    {200, 300, 50},
                                  {300, 400, 100},  {400, 600, 100},   {500, 700, 100},
                                  {600, 1000, 100}, {1200, 1500, 200}, {2700, 3000, 500}};
  // Rows are tried in order and the first whose upTo is at least the resolution wins: 300 dpi over
  // 5 inches gives 400, over 1.5 inches 100.
  for (const Row& row : kRows)
    if (resolution <= row.upTo) return inches < 2 ? row.shortStep : row.step;
  // Beyond the table, 3000 dpi over 5 inches gives (3 + 1) * 2000 = 8000.
  return inches < 2 ? 500 : (resolution / 1000 + 1) * 2000;
}

std::vector<RulerTick> HorizontalTicks(const RulerInput& in, int* labelStep) {
  std::vector<RulerTick> ticks;
  const int L = in.length;
  if (in.scale <= 0 || L <= 0) return ticks;
  if (in.unit == 0) {
    // n counts tenths of an inch across the ruler: 500 pixels at 100 per inch give 50 ticks with d
    // = 10 pixels between them, and every tenth tick is labelled 1 to 5 because d * 10 reaches 10.
    const int n = static_cast<int>(L * 10 / in.scale);
    if (n <= 0) return ticks;
    const double d = static_cast<double>(L) / n;
    for (int i = 1; i <= n; ++i) {
      const int x = static_cast<int>(i * d) - 1;
      if (i % 10 == 0) {
        if (d * 10 >= 2) ticks.push_back({x, 6, d * 10 >= 10 ? std::optional(i / 10) : std::nullopt});
      } else if (i % 5 == 0) {
        if (static_cast<int>(d * 5) > 1) ticks.push_back({x, 10, std::nullopt});
      } else {
        ticks.push_back({x, 12, std::nullopt});
      }
    }
  } else if (in.unit == 1) {
    // m is the ruler's span in millimetres: 399 pixels at 100 per inch give 101.6, so k = 101 and
    // marks fall every 2 mm, about 3.94 pixels apart; v = 20 lands at x = 77 with label 2.
    const double m = (L + 1) * 25.4 / in.scale;
    const int k = static_cast<int>(m);
    if (k <= 1) return ticks;
    const CmSteps steps = CmStepsFor(k);
    const double d = (L + 1) / m;
    for (int v = 1; v < k; ++v) {
      const int x = static_cast<int>(v * d) - 1;
      if (v % steps.label == 0) {
        if (static_cast<int>(d * 10) > 1) ticks.push_back({x, 8, v / 10});
      } else if (v % steps.middle == 0) {
        if (d * 5 >= 2) ticks.push_back({x, 10, std::nullopt});
      } else if (v % steps.small == 0) {
        ticks.push_back({x, 13, std::nullopt});
      }
    }
  } else if (in.resolution > 0) {
    // P is the ruler's span in scan pixels, and each minor tick is worth S / 10 of them: 499
    // pixels at 100 per inch and 300 dpi give P = 1500 and S = 400, so 37 ticks about 13.3 pixels
    // apart, with the tick at i = 10 labelled 400.
    const double P = (L + 1.0) * in.resolution / in.scale;
    const int S = PixelLabelStep(in.resolution, P / in.resolution);
    if (labelStep) *labelStep = S;
    const float minor = static_cast<float>(P * 10 / S);
    const int N = static_cast<int>(minor);
    if (minor <= 0) return ticks;
    const double d = L / static_cast<double>(minor);
    for (int i = 0; i < N; ++i) {
      // Unlike the other units, ticks start at i = 0 and are clamped to x = 0, so the first label
      // reads 0.
      const int x = std::max(0, static_cast<int>(i * d) - 1);
      if (i % 10 == 0)
        ticks.push_back({x, 8, i / 10 * S});
      else if (i % 5 == 0 && d * 5 > 3)
        ticks.push_back({x, 10, std::nullopt});
      else if (i % 5 != 0 && d > 3)
        ticks.push_back({x, 12, std::nullopt});
    }
  }
  return ticks;
}

std::vector<RulerTick> VerticalTicks(const RulerInput& in) {
  std::vector<RulerTick> ticks;
  const int L = in.length;
  if (in.scale <= 0 || L <= 0) return ticks;
  if (in.unit == 2) {
    // The vertical ruler takes the horizontal one's step instead of its own.
    if (in.labelStep <= 0 || in.resolution <= 0) return ticks;
    // The same count as the horizontal ruler's minor ticks, but spread over L + 1 pixels and not
    // shifted back by one.
    const double count = in.resolution * ((L + 1) * 10 / in.scale) / in.labelStep;
    if (count <= 0) return ticks;
    const double d = (L + 1) / count;
    for (int i = 0; i < static_cast<int>(count); ++i) {
      const int y = static_cast<int>(i * d);
      if (i % 10 == 0)
        ticks.push_back({y, 4, i / 10 * in.labelStep});
      else if (i % 5 == 0 && d * 5 > 3)
        ticks.push_back({y, 8, std::nullopt});
      else if (i % 5 != 0 && d > 3)
        ticks.push_back({y, 12, std::nullopt});
    }
    return ticks;
  }
  // Inches and centimetres: the horizontal scale turned, positions from the top.
  RulerInput along = in;
  for (RulerTick tick : HorizontalTicks(along)) {
    // Undoes the horizontal ruler's shift back by one pixel, so positions count from the top.
    tick.at += 1;
    // Reaches are remapped from the horizontal lengths to the vertical ruler's; a centimetre's
    // small tick at 13 becomes 12.
    if (in.unit == 0)
      tick.reach = tick.reach == 6 ? 4 : tick.reach == 10 ? 9 : 12;
    else
      tick.reach = tick.reach == 8 ? 4 : tick.reach == 10 ? 8 : 12;
    ticks.push_back(tick);
  }
  return ticks;
}

}  // namespace mirvo
