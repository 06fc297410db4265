// The converters' arithmetic, checked bit for bit against a plain model of
// it written here from its definition: a division per value for the node
// and weight, 16-bit values placed in the three-input tetrahedra by their
// high byte (the first input of a four-input grid by its whole value), the
// weight order decided by the chain of comparisons, 16-bit curves by their
// fixed-point position computed in floating point, and the transfer's bytes
// widened by 257 and reduced to their high byte. Links of every kind, on
// rough grids behind steep and falling curves, so that every rounding shows;
// the transfer in every vector form the processor has.

#include "photo.h"
#include "profile_writer.h"
#include "tincal/tincal.h"
#include "vector_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

namespace tincal::test {
namespace {

// ---- The model ----

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

uint16_t modelCurve16(const uint16_t* t, uint32_t n, uint16_t x) {
  if (x == 65535) return t[n - 1];
  const auto p = static_cast<int64_t>(std::floor(double(x) * (n - 1) * 65536.0 / 65535.0 + 0.5));
  const int64_t i = p >> 16, f = p & 0xFFFF;
  return uint16_t(t[i] + floorDiv((int64_t(t[i + 1]) - t[i]) * f + 0x8000, 65536));
}

int64_t gridValue(const DLink& link, bool wide, int64_t entry) {
  return wide ? static_cast<const uint16_t*>(link.grid)[entry] : static_cast<const uint8_t*>(link.grid)[entry];
}

// Tetrahedral interpolation of three values in the grid from plane on.
void modelTetrahedron(const DLink& link, bool wide, int64_t plane, const uint16_t v[3], int64_t out[4]) {
  int64_t base = plane, step[3], w[3];
  for (int c = 0; c < 3; ++c) {
    const int64_t placed = wide ? v[c] >> 8 : v[c];  // 16-bit: by the high byte
    const int64_t p = wide ? placed * 1048576 / 255 : placed * 4096 / 255;
    const int64_t node = wide ? p >> 16 : p >> 8;
    w[c] = wide ? p & 0xFFFF : p & 0xFF;
    base += node * link.gridStride[2 - c];
    step[c] = placed == 255 ? 0 : link.gridStride[2 - c];
  }
  int a, b, c;
  if (w[0] >= w[1] && w[1] >= w[2])
    a = 0, b = 1, c = 2;
  else if (w[0] >= w[2] && w[2] >= w[1])
    a = 0, b = 2, c = 1;
  else if (w[2] > w[0] && w[0] >= w[1])
    a = 2, b = 0, c = 1;
  else if (w[1] > w[0] && w[0] >= w[2])
    a = 1, b = 0, c = 2;
  else if (w[1] >= w[2] && w[2] >= w[0])
    a = 1, b = 2, c = 0;
  else
    a = 2, b = 1, c = 0;
  const int64_t A = base + step[a], AB = A + step[b], ABC = AB + step[c];
  for (int k = 0; k < 4; ++k) {
    const int64_t sum = w[a] * (gridValue(link, wide, A + k) - gridValue(link, wide, base + k)) +
                        w[b] * (gridValue(link, wide, AB + k) - gridValue(link, wide, A + k)) +
                        w[c] * (gridValue(link, wide, ABC + k) - gridValue(link, wide, AB + k));
    out[k] = gridValue(link, wide, base + k) + floorDiv(sum, wide ? 65536 : 256);
  }
}

// The converter of the link: input curves, grid, output curves.
std::vector<uint16_t> modelConvert(const DLink& link, const uint16_t* in) {
  const bool wide = !(link.flags & KOLR_FLAG_LUT8);
  const int inputs = int(link.inChannels);
  uint16_t v[4];
  for (int c = 0; c < inputs; ++c) {
    v[c] = in[c];
    if ((link.flags & KOLR_FLAG_IN_CURVES) && link.inCurveLength[c])
      v[c] = wide ? modelCurve16(static_cast<const uint16_t*>(link.inCurve[c]), link.inCurveLength[c], in[c])
                  : static_cast<const uint8_t*>(link.inCurve[c])[in[c]];
  }
  int64_t result[4];
  if (inputs == 3) {
    modelTetrahedron(link, wide, 0, v, result);
  } else {
    const int64_t top = wide ? 65535 : 255;
    const int64_t p = 16 * int64_t(v[0]) + 16 * int64_t(v[0]) / top;
    const int64_t node = wide ? p >> 16 : p >> 8, w = wide ? p & 0xFFFF : p & 0xFF;
    const int64_t lowerPlane = node * link.gridStride[3];
    const int64_t upperPlane = v[0] == top ? lowerPlane : lowerPlane + link.gridStride[3];
    int64_t lower[4], upper[4];
    modelTetrahedron(link, wide, lowerPlane, v + 1, lower);
    modelTetrahedron(link, wide, upperPlane, v + 1, upper);
    for (int k = 0; k < 4; ++k)
      result[k] = lower[k] + (wide ? floorDiv((upper[k] - lower[k]) * w, 65536) : (upper[k] - lower[k]) * w / 256);
  }
  std::vector<uint16_t> out(4);
  for (int k = 0; k < 4; ++k) {
    out[k] = uint16_t(result[k]);
    if ((link.flags & KOLR_FLAG_OUT_CURVES) && link.outCurveLength[k])
      out[k] = wide ? modelCurve16(static_cast<const uint16_t*>(link.outCurve[k]), link.outCurveLength[k], out[k])
                    : static_cast<const uint8_t*>(link.outCurve[k])[out[k]];
  }
  return out;
}

// The transfer of one pixel of bytes (plain context, not white).
std::vector<uint8_t> modelTransfer(const DLink& link, const uint8_t* px) {
  const bool wide = !(link.flags & KOLR_FLAG_LUT8);
  uint16_t in[4];
  for (uint32_t c = 0; c < link.inChannels; ++c) in[c] = wide ? px[c] * 257 : px[c];
  const std::vector<uint16_t> out = modelConvert(link, in);
  std::vector<uint8_t> bytes(4);
  for (int k = 0; k < 4; ++k) bytes[k] = uint8_t(wide ? out[k] >> 8 : out[k]);
  return bytes;
}

// ---- The links ----

struct Kind {
  const char* name;
  int inputs;
  bool lut8;
  bool curves;
};

constexpr Kind kKinds[] = {
    {"lut8_RGB", 3, true, false},         {"lut16_RGB", 3, false, false},        {"lut8_RGB_curves", 3, true, true},
    {"lut16_RGB_curves", 3, false, true}, {"lut8_CMYK", 4, true, false},         {"lut16_CMYK", 4, false, false},
    {"lut8_CMYK_curves", 4, true, true},  {"lut16_CMYK_curves", 4, false, true},
};

// A rough grid (random values, neighbours far apart) behind steep, kinked
// and falling curves: lut16 tables of 4096 entries, as linearised links have.
LutSpec roughLink(const Kind& kind) {
  LutSpec spec;
  spec.lut8 = kind.lut8;
  spec.inputs = kind.inputs;
  const uint32_t top = kind.lut8 ? 255 : 65535;
  spec.grid = [top](uint64_t n, int k) {
    std::mt19937 random(uint32_t(n * 4 + k));
    return uint16_t(random() % (top + 1));
  };
  if (!kind.curves) {
    spec.inEntries = spec.outEntries = 2;
    return spec;
  }
  spec.inEntries = spec.outEntries = 4096;
  const int entries = kind.lut8 ? 256 : 4096;
  spec.inCurve = [=](int c, int i) {
    const double x = double(i) / (entries - 1);
    const double y = c == 1 ? 1 - x : std::pow(x, c == 0 ? 0.3 : 2.2);  // steep at black; falling; flat at black
    return uint16_t(std::lround(y * top));
  };
  spec.outCurve = [=](int k, int i) {
    const double x = double(i) / (entries - 1);
    const double y = k == 2 ? std::min(1.0, 3 * x) : k == 3 ? 1 - x * x : std::pow(x, 0.45);
    return uint16_t(std::lround(y * top));
  };
  return spec;
}

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class ArithmeticTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    const std::string path = dir_.file("link.icc");
    writeFile(path, rgbToCmykLink(roughLink(GetParam())));
    ASSERT_EQ(kolr_CreateInstantFromDLink(&link_, path.c_str()), KOLR_LINK_LOADED);
    ASSERT_EQ((link_.flags & (KOLR_FLAG_IN_CURVES | KOLR_FLAG_OUT_CURVES)) != 0, GetParam().curves);
  }
  void TearDown() override { kolr_DLinkDestroy(&link_); }

  TempDir dir_;
  DLink link_{};
};

// The transfer of the pixels in every vector form the processor has,
// untagged and with every pixel tagged as the default object type (the
// transfer's other path), against the model.
void expectTransferIsTheModel(DLink& link, int inputs, const std::vector<uint8_t>& pixels) {
  const int32_t count = int32_t(pixels.size() / inputs);
  std::vector<uint8_t> expected(size_t(count) * 4);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* px = &pixels[size_t(i) * inputs];
    const bool white = inputs == 3 ? px[0] == 255 && px[1] == 255 && px[2] == 255
                                   : px[0] == 0 && px[1] == 0 && px[2] == 0 && px[3] == 0;
    if (!white) std::ranges::copy(modelTransfer(link, px), expected.begin() + 4 * i);
  }
  const VectorForm widest = vectorForm();
  for (const VectorForm form : {VectorForm::Portable, VectorForm::Avx2}) {
    if (!processorHas(form)) continue;
    SCOPED_TRACE(form == VectorForm::Portable ? "portable form" : "AVX2 form");
    setVectorForm(form);
    std::vector<uint8_t> src = pixels;
    TransferContext ctx{};
    ctx.link = &link;
    std::vector<uint8_t> out(size_t(count) * 4);
    EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, count, src.data(), out.data(), nullptr), count);
    const std::vector<uint8_t> tags(size_t(count), 0x01);
    std::vector<uint8_t> tagged(out.size());
    EXPECT_EQ(kolr_ColorTransferProc(&ctx, 0, count, src.data(), tagged.data(), tags.data()), count);
    for (const auto* result : {&out, &tagged}) {
      int mismatches = 0;
      for (int32_t i = 0; i < count && mismatches < 5; ++i) {
        if (std::equal(expected.begin() + 4 * i, expected.begin() + 4 * i + 4, result->begin() + 4 * i)) continue;
        ++mismatches;
        const uint8_t* px = &pixels[size_t(i) * inputs];
        ADD_FAILURE() << (result == &out ? "untagged" : "tagged") << " pixel " << int(px[0]) << "," << int(px[1]) << ","
                      << int(px[2]) << (inputs == 4 ? "," + std::to_string(px[3]) : "");
      }
    }
  }
  setVectorForm(widest);
}

TEST_P(ArithmeticTest, TransferOfBytesIsTheModelExactly) {
  const int inputs = GetParam().inputs;
  // Every value of each channel with the others random, then random pixels.
  std::mt19937 random(11);
  std::vector<uint8_t> pixels;
  for (int c = 0; c < inputs; ++c)
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < inputs; ++i) pixels.push_back(i == c ? uint8_t(v) : uint8_t(random()));
  for (int n = 0; n < 30000 * inputs; ++n) pixels.push_back(uint8_t(random()));
  expectTransferIsTheModel(link_, inputs, pixels);
}

TEST_P(ArithmeticTest, TransferOfALatticeIsTheModelExactly) {
  // Every combination of levels at and beside the ends and the grid's nodes
  // and midpoints: equal weights in two or three channels (ties in the
  // tetrahedron's order), weights of 0, the last node and the first.
  static constexpr uint8_t kLevels[] = {0,  1,   2,   15,  16,  17,  31,  32,  48,  63,  64,
                                        85, 127, 128, 170, 191, 192, 239, 240, 253, 254, 255};
  const int inputs = GetParam().inputs;
  std::vector<uint8_t> pixels;
  int index[4] = {};
  for (bool more = true; more;) {
    for (int c = 0; c < inputs; ++c) pixels.push_back(kLevels[index[c]]);
    int c = inputs - 1;
    while (c >= 0 && ++index[c] == int(std::size(kLevels))) index[c--] = 0;
    more = c >= 0;
  }
  expectTransferIsTheModel(link_, inputs, pixels);
}

TEST_P(ArithmeticTest, TransferOfAPhotoIsTheModelExactly) {
  const int inputs = GetParam().inputs;
  expectTransferIsTheModel(link_, inputs, photo(256, 256, inputs));
}

TEST_P(ArithmeticTest, ConverterOfAnyValuesIsTheModelExactly) {
  const int inputs = GetParam().inputs;
  const uint32_t top = GetParam().lut8 ? 255 : 65535;
  std::mt19937 random(5);
  std::vector<uint16_t> in(4);
  uint16_t out[4];
  for (int n = 0; n < 100000; ++n) {
    for (int c = 0; c < inputs; ++c) {
      const uint32_t r = random();
      // Ends and near-ends of the range are common in images; so are the rest.
      in[c] = uint16_t(r % 8 == 0 ? (r & 8 ? top - (r >> 4) % 3 : (r >> 4) % 3) : (r >> 4) % (top + 1));
    }
    link_.convert(&link_, in.data(), out);
    ASSERT_EQ(std::vector<uint16_t>(out, out + 4), modelConvert(link_, in.data()))
        << in[0] << "," << in[1] << "," << in[2] << "," << in[3];
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ArithmeticTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tincal::test
