// Pellam's colour table (the 33x33x33 grid file that MFPCFG.INI names): loaded
// as a whole file, then matching pixels through every path the processor has,
// which must agree byte for byte.
#include <colour_match.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every corner and edge of the cube and values between the grid's nodes.
std::vector<uint8_t> ProbePixels() {
  std::vector<uint8_t> pixels;
  constexpr std::array<uint8_t, 7> kValues{0, 1, 7, 8, 127, 247, 255};
  for (uint8_t r : kValues)
    for (uint8_t g : kValues)
      for (uint8_t b : kValues) pixels.insert(pixels.end(), {r, g, b});
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pellam::PVardecm lut = [] {
    pellam::PVardecm loaded;
    loaded.InitWeights();
    return loaded;
  }();
  static const std::vector<uint8_t> probe = ProbePixels();
  if (!lut.LoadLut(std::vector<uint8_t>(data, data + size))) return 0;

  std::vector<uint8_t> expected = probe;
  lut.MatchRun(pellam::PVardecm::Path::kPortable, expected.data(), expected.size() / 3);
  for (auto path : {pellam::PVardecm::Path::kSsse3, pellam::PVardecm::Path::kAvx2, pellam::PVardecm::Path::kAvx512}) {
    if (!pellam::PVardecm::Supports(path)) continue;
    std::vector<uint8_t> pixels = probe;
    lut.MatchRun(path, pixels.data(), pixels.size() / 3);
    if (pixels != expected) __builtin_trap();
  }
  std::vector<uint8_t> threaded = probe;
  if (lut.MatchPixels(threaded.data(), threaded.size() / 3) && threaded != expected) __builtin_trap();
  return 0;
}
