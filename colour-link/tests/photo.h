// A photo-like image for the benchmark and the tests: smooth gradients and
// soft shapes with sensor-like noise (sigma 3 levels), so that neighbouring
// pixels rarely repeat.
#pragma once

#include <cstdint>
#include <vector>

namespace tincal::test {

// RGB (3 inputs), or CMYK (4): the same picture separated with half grey
// component replacement. Row by row, inputs bytes a pixel.
std::vector<uint8_t> photo(int width, int height, int inputs);

}  // namespace tincal::test
