// Tincal against LittleCMS: the same device links, written by LittleCMS (or
// by hand where LittleCMS writes no such table), the same pixels, agreement
// within 2 levels in 8 bits and 2 x 257 in 16 bits.

#include "lcms_links.h"
#include "profile_writer.h"
#include "tincal/tincal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

namespace tincal::test {
namespace {

struct Fixture {
  const char* name;
  int inputs;
  Precision precision;
  std::function<void(const std::string&)> write;
  // Levels in 8 bits. Behind a steep lut8 output table, the three
  // truncations of a four-input lut8 interpolation (each plane, then their
  // mix) come to one level more.
  int tolerance = 2;
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

// A lut16 grid whose neighbouring nodes jump across the whole 16-bit range,
// behind falling output curves: the corner differences and curve segments
// span more than half the 16-bit range.
void writeRoughLut16(const std::string& path) {
  LutSpec spec;
  spec.lut8 = false;
  spec.inEntries = 2;
  spec.outEntries = 1024;
  spec.grid = [](uint64_t n, int k) {
    const uint64_t i = n / 289, j = n / 17 % 17, l = n % 17;
    return uint16_t((i + j + l + uint64_t(k)) % 2 ? 65535 - (n * 37 % 500) : n * 53 % 700);
  };
  spec.outCurve = [](int c, int i) { return uint16_t(c == 3 ? i * 64 : 65535 - i * 64); };
  writeFile(path, rgbToCmykLink(spec));
}

std::vector<Fixture> fixtures() {
  using P = Precision;
  using C = Curves;
  auto pipeline = [](int inputs, P precision, C curves) {
    return [=](const std::string& path) { writePipelineLink(path, inputs, precision, curves); };
  };
  return {
      {"sRGB to CMYK, lut16", 3, P::Lut16, [](auto& p) { writeRgbToCmykLink(p, P::Lut16, false); }},
      {"sRGB to CMYK, lut8", 3, P::Lut8, [](auto& p) { writeRgbToCmykLink(p, P::Lut8, false); }},
      // LittleCMS's pre-linearisation curve (sRGB to linear light) is flat at
      // the dark end, so neighbouring dark input levels fall into one high
      // byte of its output, and the 16-bit placement by high byte puts them
      // on one point of a grid that is steep there: up to 9 levels apart
      // where a channel is dark.
      {"sRGB to CMYK with curves, lut16", 3, P::Lut16, [](auto& p) { writeRgbToCmykLink(p, P::Lut16, true); }, 9},
      {"ink limiting CMYK, lut16", 4, P::Lut16, [](auto& p) { writeInkLimitingLink(p, P::Lut16); }},
      {"ink limiting CMYK, lut8", 4, P::Lut8, [](auto& p) { writeInkLimitingLink(p, P::Lut8); }},
      {"RGB pipeline, lut16", 3, P::Lut16, pipeline(3, P::Lut16, C::None)},
      {"RGB pipeline with curves, lut16", 3, P::Lut16, pipeline(3, P::Lut16, C::InputAndOutput)},
      {"RGB pipeline with curves, lut8", 3, P::Lut8, pipeline(3, P::Lut8, C::InputAndOutput)},
      {"CMYK pipeline, lut8", 4, P::Lut8, pipeline(4, P::Lut8, C::None)},
      {"CMYK pipeline with curves, lut16", 4, P::Lut16, pipeline(4, P::Lut16, C::InputAndOutput)},
      {"CMYK pipeline with input curves, lut8", 4, P::Lut8, pipeline(4, P::Lut8, C::Input)},
      {"CMYK pipeline with steep output curves, lut8", 4, P::Lut8, pipeline(4, P::Lut8, C::InputAndOutput), 3},
      {"rough grid, falling curves, lut16", 3, P::Lut16, writeRoughLut16},
  };
}

// Test pixels: every channel over a grid of levels that includes both ends
// and falls between the link's nodes.
template <typename T>
std::vector<T> testPixels(int inputs, T top) {
  const int levels = inputs == 4 ? 18 : 52;
  std::vector<T> pixels;
  std::vector<int> index(inputs, 0);
  while (true) {
    for (int c = 0; c < inputs; ++c) pixels.push_back(T(uint64_t(index[c]) * top / (levels - 1)));
    int c = inputs - 1;
    while (c >= 0 && ++index[c] == levels) index[c--] = 0;
    if (c < 0) return pixels;
  }
}

template <typename T>
int maxDifference(const std::vector<T>& a, const std::vector<T>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

class LcmsPeerTest : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    path_ = dir_.file("link.icc");
    GetParam().write(path_);
    ASSERT_EQ(kolr_CreateInstantFromDLink(&link_, path_.c_str()), KOLR_LINK_LOADED);
    ASSERT_EQ(link_.inChannels, unsigned(GetParam().inputs));
    ASSERT_EQ((link_.flags & KOLR_FLAG_LUT8) != 0, GetParam().precision == Precision::Lut8);
  }
  void TearDown() override { kolr_DLinkDestroy(&link_); }

  TempDir dir_;
  std::string path_;
  DLink link_{};
};

TEST_P(LcmsPeerTest, TransferAgreesWithin2LevelsIn8Bits) {
  const int inputs = GetParam().inputs;
  std::vector<uint8_t> pixels = testPixels<uint8_t>(inputs, 255);
  const int32_t count = int32_t(pixels.size() / inputs);
  std::vector<uint8_t> expected(size_t(count) * 4);
  cmsHTRANSFORM peer = openLinkTransform(path_, inputs, false);
  cmsDoTransform(peer, pixels.data(), expected.data(), count);
  cmsDeleteTransform(peer);

  TransferContext ctx{};
  ctx.link = &link_;
  std::vector<uint8_t> actual(expected.size());
  ASSERT_EQ(kolr_ColorTransferProc(&ctx, 0, count, pixels.data(), actual.data(), nullptr), count);
  // White (the last RGB test pixel, the first CMYK one) prints no ink
  // whatever the link says.
  const auto white = (inputs == 4 ? 0 : count - 1) * 4;
  EXPECT_EQ(std::vector<uint8_t>(actual.begin() + white, actual.begin() + white + 4), std::vector<uint8_t>(4, 0));
  for (auto* out : {&actual, &expected}) out->erase(out->begin() + white, out->begin() + white + 4);
  EXPECT_LE(maxDifference(actual, expected), GetParam().tolerance);
}

// lut16 links convert 16-bit values, compared with LittleCMS's 16-bit transform.
class Lut16PeerTest : public LcmsPeerTest {};

TEST_P(Lut16PeerTest, ConverterAgreesWithin2LevelsOf8BitsIn16Bits) {
  const int inputs = GetParam().inputs;
  std::vector<uint16_t> pixels = testPixels<uint16_t>(inputs, 65535);
  const size_t count = pixels.size() / inputs;
  std::vector<uint16_t> expected(count * 4);
  cmsHTRANSFORM peer = openLinkTransform(path_, inputs, true);
  cmsDoTransform(peer, pixels.data(), expected.data(), cmsUInt32Number(count));
  cmsDeleteTransform(peer);

  std::vector<uint16_t> actual(expected.size());
  for (size_t i = 0; i < count; ++i) link_.convert(&link_, &pixels[i * inputs], &actual[i * 4]);
  EXPECT_LE(maxDifference(actual, expected), GetParam().tolerance * 257);
}

std::string testName(const testing::TestParamInfo<Fixture>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

std::vector<Fixture> lut16Fixtures() {
  std::vector<Fixture> lut16 = fixtures();
  std::erase_if(lut16, [](const Fixture& f) { return f.precision != Precision::Lut16; });
  return lut16;
}

INSTANTIATE_TEST_SUITE_P(Links, LcmsPeerTest, ::testing::ValuesIn(fixtures()), testName);
INSTANTIATE_TEST_SUITE_P(Links, Lut16PeerTest, ::testing::ValuesIn(lut16Fixtures()), testName);

}  // namespace
}  // namespace tincal::test
