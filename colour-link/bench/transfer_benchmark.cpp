// Pixels per second of kolr_ColorTransferProc on a 17-point sRGB-to-CMYK
// link over a 4-megapixel photo-like image, beside LittleCMS's own
// cmsDoTransform (default optimisation) on the same link.

#include "lcms_links.h"
#include "tincal/tincal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tincal::test::Precision;

constexpr int kWidth = 2048;
constexpr int kHeight = 2048;

// Smooth gradients and soft shapes with sensor-like noise.
const std::vector<uint8_t>& photo() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    std::mt19937 random(2026);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double u = double(x) / kWidth, v = double(y) / kHeight;
        const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v) * std::cos(4.0 * v - 2.0 * u);
        const double base[3] = {255 * (0.2 + 0.7 * u * shade), 255 * (0.1 + 0.8 * v * (1 - shade)),
                                255 * (0.3 + 0.6 * shade * (1 - u))};
        for (int c = 0; c < 3; ++c)
          rgb[(size_t(y) * kWidth + x) * 3 + c] = uint8_t(std::lround(std::clamp(base[c] + noise(random), 0.0, 255.0)));
      }
    }
    return rgb;
  }();
  return pixels;
}

// The link file, written once per precision into a private temporary folder.
const std::string& linkPath(Precision precision) {
  struct Files {
    std::filesystem::path dir;
    std::string paths[2];
    Files() {
      std::string pattern = (std::filesystem::temp_directory_path() / "tincal-bench-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      dir = pattern;
      paths[0] = (dir / "lut8.icc").string();
      paths[1] = (dir / "lut16.icc").string();
      tincal::test::writeRgbToCmykLink(paths[0], Precision::Lut8, false);
      tincal::test::writeRgbToCmykLink(paths[1], Precision::Lut16, false);
    }
    ~Files() { std::filesystem::remove_all(dir); }
  };
  static const Files files;
  return files.paths[precision == Precision::Lut8 ? 0 : 1];
}

void tincalTransfer(benchmark::State& state, Precision precision) {
  DLink link{};
  if (kolr_CreateInstantFromDLink(&link, linkPath(precision).c_str()) != KOLR_LINK_LOADED) {
    state.SkipWithError("link not loaded");
    return;
  }
  TransferContext ctx{};
  ctx.link = &link;
  std::vector<uint8_t> src = photo();
  std::vector<uint8_t> dst(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kolr_ColorTransferProc(&ctx, 0, kWidth * kHeight, src.data(), dst.data(), nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
  kolr_DLinkDestroy(&link);
}

void lcmsTransform(benchmark::State& state, Precision precision) {
  cmsHTRANSFORM transform = tincal::test::openLinkTransform(linkPath(precision), 3, false, true);
  const std::vector<uint8_t>& src = photo();
  std::vector<uint8_t> dst(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    cmsDoTransform(transform, src.data(), dst.data(), kWidth * kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
  cmsDeleteTransform(transform);
}

BENCHMARK_CAPTURE(tincalTransfer, lut8, Precision::Lut8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lcmsTransform, lut8, Precision::Lut8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tincalTransfer, lut16, Precision::Lut16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lcmsTransform, lut16, Precision::Lut16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
