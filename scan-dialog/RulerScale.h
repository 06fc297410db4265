// The tick and label model of the preview's rulers: where each tick goes and
// how long it is, and which labels are drawn, for inches, centimetres and
// scan pixels. Positions run along the ruler; a tick's `reach` is the
// coordinate across the ruler where it ends.
#pragma once

#include <optional>
#include <vector>

namespace mirvo {

struct RulerTick {
  int at;
  int reach;
  std::optional<int> label;  // the number written at this tick
};

// The pixels unit's label step (and multiplier) for a resolution and a ruler
// of `inches`.
int PixelLabelStep(int resolution, double inches);

struct RulerInput {
  int unit;        // 0 inches, 1 cm, 2 pixels
  int length;      // the extent's length in window pixels
  double scale;    // window pixels per inch
  int resolution;  // scan dots per inch (pixels unit)
  int labelStep;   // pixels unit of the vertical ruler: the step copied from the horizontal one
};

// The horizontal ruler (ticks end at y = reach; labels of cm and pixels only
// where `fits` says they fit at x - 6).
std::vector<RulerTick> HorizontalTicks(const RulerInput& in, int* labelStep = nullptr);
std::vector<RulerTick> VerticalTicks(const RulerInput& in);

}  // namespace mirvo
