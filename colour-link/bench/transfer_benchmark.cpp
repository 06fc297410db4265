// Pixels per second of kolr_ColorTransferProc on every kind of link (RGB or
// CMYK input; lut8 or lut16; with or without curves) over a 4-megapixel
// photo-like image, beside LittleCMS's own cmsDoTransform (default flags,
// one thread) on the same link file and the same pixels; Tincal also with
// every pixel tagged, as a driver's runs are. Before timing, it
// prints each link's largest difference from LittleCMS's evaluation of the
// link's own tables, and the pixel where it occurs.

#include "lcms_links.h"
#include "photo.h"
#include "tincal/tincal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tincal::test::Curves;
using tincal::test::Precision;

constexpr int kWidth = 2048;
constexpr int kHeight = 2048;
constexpr int kPixels = kWidth * kHeight;

struct LinkKind {
  const char* name;
  int inputs;
  std::function<void(const std::string&)> write;
};

const std::vector<LinkKind>& linkKinds() {
  using namespace tincal::test;
  static const std::vector<LinkKind> kinds = {
      // sRGB to a CMYK printer through LittleCMS's device links; with curves,
      // its pre- and post-linearisation tables of 4096 entries.
      {"RGB_lut8", 3, [](auto& p) { writeRgbToCmykLink(p, Precision::Lut8, false); }},
      {"RGB_lut16", 3, [](auto& p) { writeRgbToCmykLink(p, Precision::Lut16, false); }},
      {"RGB_lut16_curves", 3, [](auto& p) { writeRgbToCmykLink(p, Precision::Lut16, true); }},
      // LittleCMS writes no lut8 link with curves: gamma tables of 256
      // entries around a smooth grid, written through its pipeline.
      {"RGB_lut8_curves", 3, [](auto& p) { writePipelineLink(p, 3, Precision::Lut8, Curves::InputAndOutput); }},
      // CMYK to CMYK: LittleCMS's 300 % ink-limiting link; with curves, gamma
      // tables (4096 entries in lut16) around a smooth grid.
      {"CMYK_lut8", 4, [](auto& p) { writeInkLimitingLink(p, Precision::Lut8); }},
      {"CMYK_lut16", 4, [](auto& p) { writeInkLimitingLink(p, Precision::Lut16); }},
      {"CMYK_lut8_curves", 4, [](auto& p) { writePipelineLink(p, 4, Precision::Lut8, Curves::InputAndOutput); }},
      {"CMYK_lut16_curves", 4, [](auto& p) { writePipelineLink(p, 4, Precision::Lut16, Curves::InputAndOutput); }},
  };
  return kinds;
}

// The photo, in RGB or CMYK, made once.
const std::vector<uint8_t>& photo(int inputs) {
  static const std::vector<uint8_t> rgb = tincal::test::photo(kWidth, kHeight, 3);
  static const std::vector<uint8_t> cmyk = tincal::test::photo(kWidth, kHeight, 4);
  return inputs == 4 ? cmyk : rgb;
}

// The link files, written once into a private temporary folder.
class LinkFiles {
 public:
  LinkFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tincal-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    for (const LinkKind& kind : linkKinds()) kind.write(path(kind));
  }
  ~LinkFiles() { std::filesystem::remove_all(dir_); }
  std::string path(const LinkKind& kind) const { return (dir_ / (std::string(kind.name) + ".icc")).string(); }

 private:
  std::filesystem::path dir_;
};

const LinkFiles& linkFiles() {
  static const LinkFiles files;
  return files;
}

bool isWhite(const uint8_t* px, int inputs) {
  return inputs == 3 ? px[0] == 255 && px[1] == 255 && px[2] == 255 : !(px[0] | px[1] | px[2] | px[3]);
}

// Every pixel of a lattice through the whole input range (52 levels a
// channel for RGB, 18 for CMYK), then the photo.
std::vector<uint8_t> accuracyPixels(int inputs) {
  std::vector<uint8_t> pixels;
  const int levels = inputs == 4 ? 18 : 52;
  std::vector<int> index(inputs, 0);
  for (bool more = true; more;) {
    for (int c = 0; c < inputs; ++c) pixels.push_back(uint8_t(index[c] * 255 / (levels - 1)));
    int c = inputs - 1;
    while (c >= 0 && ++index[c] == levels) index[c--] = 0;
    more = c >= 0;
  }
  const std::vector<uint8_t>& image = photo(inputs);
  pixels.insert(pixels.end(), image.begin(), image.end());
  return pixels;
}

void reportAccuracy(const LinkKind& kind) {
  const std::string path = linkFiles().path(kind);
  DLink link{};
  if (kolr_CreateInstantFromDLink(&link, path.c_str()) != KOLR_LINK_LOADED) throw std::runtime_error("link not loaded");
  std::vector<uint8_t> pixels = accuracyPixels(kind.inputs);
  const int32_t count = int32_t(pixels.size() / kind.inputs);
  std::vector<uint8_t> ours(size_t(count) * 4), theirs(size_t(count) * 4);
  TransferContext ctx{};
  ctx.link = &link;
  kolr_ColorTransferProc(&ctx, 0, count, pixels.data(), ours.data(), nullptr);
  cmsHTRANSFORM peer = tincal::test::openLinkTransform(path, kind.inputs, false);
  cmsDoTransform(peer, pixels.data(), theirs.data(), cmsUInt32Number(count));
  cmsDeleteTransform(peer);
  kolr_DLinkDestroy(&link);

  int worst = 0, where = 0;
  int64_t over2 = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (isWhite(&pixels[size_t(i) * kind.inputs], kind.inputs)) continue;  // no ink, whatever the link says
    int difference = 0;
    for (int k = 0; k < 4; ++k) difference = std::max(difference, std::abs(ours[i * 4 + k] - theirs[i * 4 + k]));
    over2 += difference > 2;
    if (difference > worst) worst = difference, where = i;
  }
  const uint8_t* px = &pixels[size_t(where) * kind.inputs];
  std::printf("%-18s largest difference %d levels, at %d,%d,%d%s; %lld of %d pixels differ by more than 2\n", kind.name,
              worst, px[0], px[1], px[2], kind.inputs == 4 ? ("," + std::to_string(px[3])).c_str() : "",
              static_cast<long long>(over2), count);
}

// Tagged: every pixel carries a tag of the default object type, as a
// driver's renderer tags its runs.
void tincalTransfer(benchmark::State& state, const LinkKind& kind, bool tagged) {
  DLink link{};
  if (kolr_CreateInstantFromDLink(&link, linkFiles().path(kind).c_str()) != KOLR_LINK_LOADED) {
    state.SkipWithError("link not loaded");
    return;
  }
  TransferContext ctx{};
  ctx.link = &link;
  std::vector<uint8_t> src = photo(kind.inputs);
  std::vector<uint8_t> dst(size_t(kPixels) * 4);
  const std::vector<uint8_t> tags(tagged ? kPixels : 0, 0x01);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kolr_ColorTransferProc(&ctx, 0, kPixels, src.data(), dst.data(), tagged ? tags.data() : nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  kolr_DLinkDestroy(&link);
}

void lcmsTransform(benchmark::State& state, const LinkKind& kind) {
  cmsHTRANSFORM transform = tincal::test::openLinkTransform(linkFiles().path(kind), kind.inputs, false, true);
  const std::vector<uint8_t>& src = photo(kind.inputs);
  std::vector<uint8_t> dst(size_t(kPixels) * 4);
  for (auto _ : state) {
    cmsDoTransform(transform, src.data(), dst.data(), kPixels);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  cmsDeleteTransform(transform);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("Accuracy against LittleCMS's evaluation of each link (lattice and photo, white left out):\n");
  for (const LinkKind& kind : linkKinds()) reportAccuracy(kind);
  for (const LinkKind& kind : linkKinds()) {
    benchmark::RegisterBenchmark((std::string("tincal/") + kind.name).c_str(), tincalTransfer, kind, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("tincal_tagged/") + kind.name).c_str(), tincalTransfer, kind, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("lcms/") + kind.name).c_str(), lcmsTransform, kind)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
