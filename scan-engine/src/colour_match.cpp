#include "colour_match.h"

#include <array>
#include <fstream>
#include <iterator>

namespace pellam {

namespace {

constexpr int kFractions = 9;
constexpr int kCaseEntries = kFractions * kFractions * kFractions;

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

PVardecm::PVardecm() : weights_(size_t{8} * kCaseEntries * 8, 0) {}

void PVardecm::InitWeights() {
  for (int k = 0; k < 8; ++k) {
    const std::array<int, 3> size{(k & 4) ? 8 : 7, (k & 2) ? 8 : 7, (k & 1) ? 8 : 7};
    const double volume = size[0] * size[1] * size[2] / 1024.0;
    for (int f0 = 0; f0 <= size[0]; ++f0)
      for (int f1 = 0; f1 <= size[1]; ++f1)
        for (int f2 = 0; f2 <= size[2]; ++f2) {
          const std::array<int, 3> f{f0, f1, f2};
          int32_t* w = &weights_[(static_cast<size_t>(k) * kCaseEntries + f0 * 81 + f1 * 9 + f2) * 8];
          for (int corner = 0; corner < 8; ++corner) {
            std::array<double, 3> a{};
            for (int axis = 0; axis < 3; ++axis) {
              const bool far = corner & (4 >> axis);
              a[axis] = far ? f[axis] : size[axis] - f[axis];
            }
            w[corner] = static_cast<int32_t>(a[0] * a[1] / volume * a[2] + 0.5);
          }
        }
  }
}

bool PVardecm::LoadLut(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file_.clear();
    grid_ = nullptr;
    return false;
  }
  return LoadLut(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

bool PVardecm::LoadLut(std::vector<uint8_t> contents) {
  file_ = std::move(contents);
  grid_ = nullptr;
  if (file_.size() < 14 || ReadLe32(file_, 2) != file_.size()) return false;
  const size_t offset = ReadLe32(file_, 10);
  if (offset > file_.size() || file_.size() - offset < kGridBytes) return false;
  grid_ = file_.data() + offset;
  return true;
}

void PVardecm::ConvertPixel(uint8_t* p) const {
  const int k = 4 * (p[0] < 248) + 2 * (p[1] < 248) + (p[2] < 248);
  const int32_t* w = &weights_[(static_cast<size_t>(k) * kCaseEntries + (p[0] % 8) * 81 + (p[1] % 8) * 9 + p[2] % 8) * 8];
  const int g0 = p[0] / 8, g1 = p[1] / 8, g2 = p[2] / 8;
  int32_t sum[3] = {0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    if (w[corner] == 0) continue;
    const size_t entry = (static_cast<size_t>(g0 + ((corner >> 2) & 1)) * kNodes + (g1 + ((corner >> 1) & 1))) * kNodes +
                         (g2 + (corner & 1));
    const uint8_t* c = grid_ + entry * 3;
    for (int j = 0; j < 3; ++j) sum[j] += w[corner] * c[j];
  }
  uint8_t out[3];
  for (int j = 0; j < 3; ++j) out[j] = sum[j] >= 262144 ? 255 : static_cast<uint8_t>(sum[j] >> 10);
  p[2] = out[0];
  p[1] = out[1];
  p[0] = out[2];
}

bool PVardecm::ConvertPixels(uint8_t* pixels, size_t count) const {
  if (!grid_) return false;
  for (size_t i = 0; i < count; ++i) ConvertPixel(pixels + 3 * i);
  return true;
}

}  // namespace pellam
