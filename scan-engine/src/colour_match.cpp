#include "colour_match.h"

#include "contained.h"
#include "cpu_features.h"
#include "le_bytes.h"

#include <win/fileio.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELLAM_SHUFFLED_MATCH 1
#endif

namespace pellam {

namespace {

constexpr int kFractions = 9;
constexpr int kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLaneBits) - 1;
// A pixel's corner weights, by axis: the fraction (0 to 8), plus 9 where the
// cell is 8 values long (below 248) rather than 7; the weight entry's index
// is step0 * 324 + step1 * 18 + step2.
constexpr int kSteps = 2 * kFractions;
constexpr int kStepStride[3] = {kSteps * kSteps, kSteps, 1};
constexpr int kCells = 32;  // on each axis

// The 8 corners of a cell, as entry offsets from its first entry.
constexpr size_t kCorner[8] = {0, 1, 33, 34, 33 * 33, 33 * 33 + 1, 33 * 33 + 33, 33 * 33 + 34};

}  // namespace

PVardecm::PVardecm()
    : weights_(size_t{kSteps} * kSteps * kSteps * 8, 0),
      weightBytes_(Supports(Path::kAvx512) ? 2 * weights_.size() : 0) {}

void PVardecm::InitWeights() {
  for (int k = 0; k < 8; ++k) {
    const std::array<int, 3> size{(k & 4) ? 8 : 7, (k & 2) ? 8 : 7, (k & 1) ? 8 : 7};
    const double volume = size[0] * size[1] * size[2] / 1024.0;
    for (int f0 = 0; f0 <= size[0]; ++f0)
      for (int f1 = 0; f1 <= size[1]; ++f1)
        for (int f2 = 0; f2 <= size[2]; ++f2) {
          const std::array<int, 3> f{f0, f1, f2};
          std::array<int, 3> step{};
          for (int axis = 0; axis < 3; ++axis) step[axis] = (size[axis] == 8 ? kFractions : 0) + f[axis];
          uint16_t* w =
              &weights_[static_cast<size_t>(step[0] * kStepStride[0] + step[1] * kStepStride[1] + step[2]) * 8];
          for (int corner = 0; corner < 8; ++corner) {
            std::array<double, 3> a{};
            for (int axis = 0; axis < 3; ++axis) {
              const bool far = corner & (4 >> axis);
              a[axis] = far ? f[axis] : size[axis] - f[axis];
            }
            w[corner] = static_cast<uint16_t>(a[0] * a[1] / volume * a[2] + 0.5);
          }
        }
  }
  if (weightBytes_.empty()) return;  // no AVX-512 path
  for (size_t entry = 0; entry < weights_.size() / 8; ++entry)
    for (int corner = 0; corner < 8; ++corner) {
      const uint16_t w = weights_[8 * entry + corner];
      weightBytes_[16 * entry + corner] = static_cast<uint8_t>(w & 127);
      weightBytes_[16 * entry + 8 + corner] = static_cast<uint8_t>(w >> 7);
    }
}

bool PVardecm::LoadLut(const std::wstring& path) {
  file_.clear();
  grid_ = nullptr;
  if (path.empty()) return false;  // no table named
  // A folder, a missing file or a failed read is a table that is not there.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  std::vector<uint8_t> contents;
  bool read = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxTableFileBytes;
  if (read) {
    contents.resize(size);
    DWORD got = 0;
    read = ReadFile(file, contents.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  return read && LoadLut(std::move(contents));
}

bool PVardecm::LoadLut(std::vector<uint8_t> contents) {
  file_ = std::move(contents);
  grid_ = nullptr;
  if (file_.size() < 14 || GetLe32(&file_[2]) != file_.size()) return false;
  const size_t offset = GetLe32(&file_[10]);
  if (offset > file_.size() || file_.size() - offset < kGridBytes) return false;
  grid_ = file_.data() + offset;
  packed_.resize(kGridBytes / 3);
  for (size_t i = 0; i < packed_.size(); ++i)
    packed_[i] = grid_[3 * i] | static_cast<uint64_t>(grid_[3 * i + 1]) << kLaneBits |
                 static_cast<uint64_t>(grid_[3 * i + 2]) << (2 * kLaneBits);
  entries_.assign(grid_, grid_ + kGridBytes);
  entries_.resize(kGridBytes + 16, 0);
  cellCorners_.clear();
#ifdef PELLAM_SHUFFLED_MATCH
  if (Supports(Path::kAvx512)) MakeCellCorners();
#endif
  return true;
}

// Per value and axis: its share of the weight entry's index (its step) and
// of the grid offset (the lower node).
struct AxisTables {
  uint32_t weight[3][256];
  uint32_t grid[3][256];
  constexpr AxisTables() : weight{}, grid{} {
    constexpr uint32_t nodeStride[3] = {33 * 33, 33, 1};
    for (int axis = 0; axis < 3; ++axis)
      for (uint32_t v = 0; v < 256; ++v) {
        weight[axis][v] = ((v < 248 ? kFractions : 0) + v % 8) * kStepStride[axis];
        grid[axis][v] = (v / 8) * nodeStride[axis];
      }
  }
};
constexpr AxisTables kAxis;

template <bool Exchanged>
void PVardecm::Convert(uint8_t* p) const {
  const uint16_t* w =
      &weights_[static_cast<size_t>(kAxis.weight[0][p[0]] + kAxis.weight[1][p[1]] + kAxis.weight[2][p[2]]) * 8];
  // Nodes go up to 31 for every value, so the far corners stay within node 32.
  const uint64_t* base = packed_.data() + kAxis.grid[0][p[0]] + kAxis.grid[1][p[1]] + kAxis.grid[2][p[2]];
  // The three components side by side in 21-bit lanes: a weighted sum of 8
  // corners stays below 2^21 in each lane, so one multiply serves all three.
  uint64_t sum = 0;
  for (int corner = 0; corner < 8; ++corner) sum += static_cast<uint64_t>(w[corner]) * base[kCorner[corner]];
  auto value = [](uint64_t lane) {
    lane &= kLaneMask;
    return lane >= 262144 ? uint8_t{255} : static_cast<uint8_t>(lane >> 10);
  };
  p[Exchanged ? 0 : 2] = value(sum);
  p[1] = value(sum >> kLaneBits);
  p[Exchanged ? 2 : 0] = value(sum >> (2 * kLaneBits));
}

void PVardecm::ConvertPixel(uint8_t* p) const { Convert<false>(p); }

bool PVardecm::ConvertPixels(uint8_t* pixels, size_t count) const {
  if (!grid_) return false;
  for (size_t i = 0; i < count; ++i) Convert<false>(pixels + 3 * i);
  return true;
}

namespace {

// A pixel like the one before it (paper, flat areas) takes its result.
template <typename Match>
void MatchEach(uint8_t* pixels, size_t count, const Match& match) {
  uint8_t lastIn[3] = {}, lastOut[3] = {};
  bool haveLast = false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + 3 * i;
    if (haveLast && p[0] == lastIn[0] && p[1] == lastIn[1] && p[2] == lastIn[2]) {
      p[0] = lastOut[0], p[1] = lastOut[1], p[2] = lastOut[2];
      continue;
    }
    std::memcpy(lastIn, p, 3);
    match(p);
    std::memcpy(lastOut, p, 3);
    haveLast = true;
  }
}

#ifdef PELLAM_SHUFFLED_MATCH

// The same sums as Convert<true>, a pair of neighbouring corners at a time:
// their entries (6 bytes) spread to 16-bit words by component, [a0 b0 a1 b1
// a2 b2 0 0], times their weights [wa wb wa wb wa wb 0 0], pairs added, give
// the three components' partial sums in one multiply. A sum shifted down by
// 10 and saturated to a byte is Convert's "255 from 262144 on".
struct ShuffledMatch {
  const uint16_t* weights;
  const uint8_t* entries;

  __attribute__((target("ssse3"))) void operator()(uint8_t* p) const {
    alignas(16) static constexpr int8_t kSpread[16] = {0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1};
    alignas(16) static constexpr int8_t kPairWeights[4][16] = {
        {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, -1, -1, -1, -1},
        {4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, -1, -1, -1, -1},
        {8, 9, 10, 11, 8, 9, 10, 11, 8, 9, 10, 11, -1, -1, -1, -1},
        {12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, -1, -1, -1, -1}};
    const uint16_t* w =
        weights + static_cast<size_t>(kAxis.weight[0][p[0]] + kAxis.weight[1][p[1]] + kAxis.weight[2][p[2]]) * 8;
    const uint8_t* base = entries + size_t{3} * (kAxis.grid[0][p[0]] + kAxis.grid[1][p[1]] + kAxis.grid[2][p[2]]);
    const __m128i cornerWeights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread));
    __m128i sum = _mm_setzero_si128();
    // Unrolled, as MatchRunWide's loops are.
#pragma GCC unroll 4
    for (int pair = 0; pair < 4; ++pair) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 3 * kCorner[2 * pair]));
      const __m128i pairWeights =
          _mm_shuffle_epi8(cornerWeights, _mm_load_si128(reinterpret_cast<const __m128i*>(kPairWeights[pair])));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_shuffle_epi8(two, spread), pairWeights));
    }
    const __m128i shifted = _mm_srli_epi32(sum, 10);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    const auto out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(p, &out, 3);
  }
};

#endif

}  // namespace

#ifdef PELLAM_SHUFFLED_MATCH
// Flattened, so that the shuffling converter is inlined into the loop.
__attribute__((target("ssse3"), flatten)) void PVardecm::MatchRunShuffled(uint8_t* pixels, size_t count) const {
  MatchEach(pixels, count, ShuffledMatch{weights_.data(), entries_.data()});
}

namespace {

// The same 16 bytes in both lanes.
__attribute__((target("avx2"))) __m256i BothLanes(const std::array<int8_t, 16>& lane) {
  __m128i half;
  std::memcpy(&half, lane.data(), 16);
  return _mm256_broadcastsi128_si256(half);
}

// The eighth pixel of 24 bytes (bytes 21 to 23, within word 5) over all 32.
__attribute__((target("avx2"))) __m256i RepeatLast(__m256i eight, __m256i repeat) {
  return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(eight, _mm256_set1_epi32(5)), repeat);
}

}  // namespace

// Eight pixels at a time: their table indices computed side by side in
// 32-bit lanes, then two pixels at a time, one in each 128-bit lane, the
// sums ShuffledMatch makes for one, and the eight results packed and stored
// together. Eight pixels equal to the last one matched take its result, as
// MatchEach does pixel by pixel.
__attribute__((target("avx2"))) void PVardecm::MatchRunWide(uint8_t* pixels, size_t count) const {
  const uint16_t* weights = weights_.data();
  const uint8_t* entries = entries_.data();
  // A pixel's component k, from lanes of the load laid out below.
  const __m256i component[3] = {BothLanes({0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1}),
                                BothLanes({1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1}),
                                BothLanes({2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1})};
  // A pair of corners' entries and weights, laid out as ShuffledMatch lays them.
  const __m256i spread = BothLanes({0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1});
  const __m256i pairWeights[4] = {BothLanes({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, -1, -1, -1, -1}),
                                  BothLanes({4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, -1, -1, -1, -1}),
                                  BothLanes({8, 9, 10, 11, 8, 9, 10, 11, 8, 9, 10, 11, -1, -1, -1, -1}),
                                  BothLanes({12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, -1, -1, -1, -1})};
  // The results' three bytes of each lane, packed to the lane's first 12.
  const __m256i pack = BothLanes({0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1});
  // The eighth pixel (bytes 21 to 23, within word 5) repeated over 32 bytes.
  alignas(32) static constexpr int8_t kRepeatLast[32] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1,
                                                         2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
  const __m256i repeatLast = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRepeatLast));
  __m256i lastIn = _mm256_setzero_si256(), lastOut = _mm256_setzero_si256();
  bool haveLast = false;
  size_t i = 0;
  // Each step reads 32 bytes, of which it matches 24.
  for (; i + 11 <= count; i += 8) {
    uint8_t* p = pixels + 3 * i;
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (haveLast && (~_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, lastIn)) & 0xffffff) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(lastOut));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(lastOut, 1));
      continue;
    }
    // Pixels 0-3 in the low lane's first 12 bytes, 4-7 in the high lane's.
    const __m256i lanes = _mm256_permutevar8x32_epi32(in, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    __m256i weightIndex = _mm256_setzero_si256(), entryOffset = _mm256_setzero_si256();
    static constexpr int kNodeBytes[3] = {3 * 33 * 33, 3 * 33, 3};
    // The loops of a step unrolled: kept as loops, their constants were reloaded
    // and their sums spilled, twice the instructions per pixel.
#pragma GCC unroll 4
    for (int k = 0; k < 3; ++k) {
      const __m256i v = _mm256_shuffle_epi8(lanes, component[k]);
      const __m256i shorterCell = _mm256_cmpgt_epi32(_mm256_set1_epi32(248), v);
      weightIndex =
          _mm256_add_epi32(weightIndex, _mm256_and_si256(shorterCell, _mm256_set1_epi32(kFractions * kStepStride[k])));
      weightIndex = _mm256_add_epi32(weightIndex, _mm256_mullo_epi32(_mm256_and_si256(v, _mm256_set1_epi32(7)),
                                                                     _mm256_set1_epi32(kStepStride[k])));
      entryOffset =
          _mm256_add_epi32(entryOffset, _mm256_mullo_epi32(_mm256_srli_epi32(v, 3), _mm256_set1_epi32(kNodeBytes[k])));
    }
    alignas(32) int32_t weightAt[8], entryAt[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(weightAt), _mm256_slli_epi32(weightIndex, 3));
    _mm256_store_si256(reinterpret_cast<__m256i*>(entryAt), entryOffset);
    // Two pixels at a time, one in each lane, as ShuffledMatch does one.
    __m256i sums[4];
#pragma GCC unroll 4
    for (int two = 0; two < 4; ++two) {
      const int a = 2 * two, b = a + 1;
      const __m256i cornerWeights = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(weights + weightAt[b]),
                                                        reinterpret_cast<const __m128i*>(weights + weightAt[a]));
      __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 4
      for (int pair = 0; pair < 4; ++pair) {
        const size_t corner = 3 * kCorner[2 * pair];
        const __m256i entries2 = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(entries + entryAt[b] + corner),
                                                     reinterpret_cast<const __m128i*>(entries + entryAt[a] + corner));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(entries2, spread),
                                                      _mm256_shuffle_epi8(cornerWeights, pairWeights[pair])));
      }
      sums[two] = _mm256_srli_epi32(sum, 10);
    }
    // Lanes [0 2 4 6 | 1 3 5 7] once packed to bytes (saturated: Convert's
    // "255 from 262144 on"), then in order.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i out =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(ordered, pack), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
    lastIn = RepeatLast(in, repeatLast);
    lastOut = RepeatLast(out, repeatLast);
    haveLast = true;
  }
  MatchRunShuffled(pixels + 3 * i, count - i);
}

// GCC 12's AVX-512 intrinsics pass an undefined vector where a result's
// masked-off lanes would come from, which its -Wmaybe-uninitialized takes
// for an uninitialised read; no lane here is masked off.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace {

template <size_t N = 64, typename Make>
constexpr std::array<uint8_t, N> Bytes(Make make) {
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(make(static_cast<int>(i)));
  return bytes;
}

// Sixteen pixels a step, 48 bytes. Pixel j's three bytes to 32-bit lane j
// (the fourth cleared by kPixelBytes).
constexpr auto kPixelLanes = Bytes([](int i) { return 3 * (i / 4) + std::min(i % 4, 2); });
constexpr uint64_t kPixelBytes = 0x7777'7777'7777'7777;
// Pixel j's result, the first three bytes of 64-bit word j of two vectors,
// to bytes 3j to 3j + 2.
constexpr auto kResultBytes = Bytes([](int i) { return 8 * (i / 3) + i % 3; });
// The sixteenth pixel (bytes 45 to 47) over all 48 bytes.
constexpr auto kRepeatSixteenth = Bytes([](int i) { return 45 + i % 3; });
constexpr uint64_t kStepBytes = (uint64_t{1} << 48) - 1;

__attribute__((target("avx512f"))) __m512i Load(const std::array<uint8_t, 64>& bytes) {
  return _mm512_loadu_si512(bytes.data());
}

// Eight 64-bit words from base + 8 index[i]. Written out, as a gather keeps
// its target's lanes that its mask leaves out: through the intrinsic, the
// compiler gathers into whatever register an earlier step wrote, and the
// gather waits for that step; here its target is cleared by the zeroing
// idiom, which waits for nothing. It reads tables that nothing writes while
// pixels are matched.
__attribute__((target("avx512f"))) __m512i Gather(const long long* base, __m256i index) {
  __m512i words;
  __mmask8 all;
  asm("vpxord %0, %0, %0\n\t"
      "kxnorw %1, %1, %1\n\t"
      "vpgatherdq (%2, %3, 8), %0%{%1%}"
      : "=&v"(words), "=&Yk"(all)
      : "r"(base), "v"(index));
  return words;
}

// A whole step's 48 bytes are stored plainly: past a masked store, a load
// whose 64 bytes overlap the store's (the next step's) waits until the store
// is written, and the steps would follow one another.
__attribute__((target("avx512f,avx512bw"))) void StoreStep(uint8_t* p, __mmask64 bytes, __m512i out) {
  if (bytes != kStepBytes) return _mm512_mask_storeu_epi8(p, bytes, out);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(out));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(out, 2));
}

}  // namespace

// Each cell's 24 bytes, [component][corner], from its four pairs of
// neighbouring entries as 64-bit words [a0 a1 a2 b0 b1 b2 . .]: corner c of
// component k is byte 8 (c / 2) + 3 (c % 2) + k.
__attribute__((target("avx512f,avx512vl,avx512vbmi"))) void PVardecm::MakeCellCorners() {
  static constexpr auto kByComponent =
      Bytes<32>([](int i) { return i < 24 ? 8 * (i % 8 / 2) + 3 * (i % 2) + i / 8 : 0; });
  const __m256i byComponent = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kByComponent.data()));
  // Each cell is stored 32 bytes wide, the last one 8 bytes past its end.
  cellCorners_.resize(size_t{kCells} * kCells * kCells * 24 + 8);
  uint8_t* cell = cellCorners_.data();
  for (int n0 = 0; n0 < kCells; ++n0)
    for (int n1 = 0; n1 < kCells; ++n1) {
      const uint8_t* first = entries_.data() + 3 * (n0 * kNodes + n1) * kNodes;  // 16 bytes to spare at the end
      for (int n2 = 0; n2 < kCells; ++n2, first += 3, cell += 24) {
        std::array<long long, 4> pairs;
        for (int pair = 0; pair < 4; ++pair) std::memcpy(&pairs[pair], first + 3 * kCorner[2 * pair], 8);
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs.data()));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cell),
                            _mm256_maskz_permutexvar_epi8(0xffffff, byComponent, words));
      }
    }
}

#define PELLAM_GATHERED_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni"), always_inline))

namespace {

// A step's words, gathered: each pixel in a 64-bit lane of one of two vectors
// (pixels 0-7, then 8-15), its 8 weights' low 7 bits and the rest, and its
// cell's 8 corner entries of each component.
struct GatheredStep {
  __m512i low[2], high[2];
  __m512i corners[2][3];
};

PELLAM_GATHERED_TARGET inline GatheredStep GatherStep(__m512i in, __m512i pixelLanes, const long long* weightWords,
                                                      const long long* cellWords) {
  // Per component: its step (the fraction, plus 9 in a cell 8 long) and
  // cell, as bytes; then each lane's three weighed by their strides,
  // through a multiply of byte pairs and one of 16-bit pairs.
  const __m512i values = _mm512_maskz_permutexvar_epi8(kPixelBytes, pixelLanes, in);
  const __m512i fractions = _mm512_and_si512(values, _mm512_set1_epi32(0x070707));
  const __m512i steps = _mm512_mask_add_epi8(fractions, _mm512_cmplt_epu8_mask(values, _mm512_set1_epi8(-8)), fractions,
                                             _mm512_set1_epi8(kFractions));
  const __m512i cells = _mm512_and_si512(_mm512_srli_epi32(values, 3), _mm512_set1_epi32(0x1f1f1f));
  // In words: 2 (step0 * 324 + step1 * 18 + step2), two words an entry.
  const __m512i weightAt = _mm512_madd_epi16(_mm512_maddubs_epi16(steps, _mm512_set1_epi32(0x010100 | kSteps)),
                                             _mm512_set1_epi32(2 << 16 | 2 * kSteps));
  // In words: 3 (cell0 * 32 * 32 + cell1 * 32 + cell2), three words a cell.
  const __m512i cellAt = _mm512_madd_epi16(_mm512_maddubs_epi16(cells, _mm512_set1_epi32(0x010100 | kCells)),
                                           _mm512_set1_epi32(3 << 16 | 3 * kCells));
  const __m256i weightHalves[2] = {_mm512_castsi512_si256(weightAt), _mm512_extracti64x4_epi64(weightAt, 1)};
  const __m256i cellHalves[2] = {_mm512_castsi512_si256(cellAt), _mm512_extracti64x4_epi64(cellAt, 1)};
  GatheredStep words;
#pragma GCC unroll 2
  for (int half = 0; half < 2; ++half) {
    words.low[half] = Gather(weightWords, weightHalves[half]);
    words.high[half] = Gather(weightWords + 1, weightHalves[half]);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) words.corners[half][k] = Gather(cellWords + k, cellHalves[half]);
  }
  return words;
}

// The step's 48 result bytes: low + 128 high over both halves of a word are
// Convert's sums exactly.
PELLAM_GATHERED_TARGET inline __m512i SumStep(const GatheredStep& words, __m512i resultBytes) {
  __m512i results[2];  // pixels 0-7 and 8-15, one to a 64-bit word
#pragma GCC unroll 2
  for (int half = 0; half < 2; ++half) {
    __m512i component[3];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const __m512i corners = words.corners[half][k];
      __m512i sum = _mm512_slli_epi32(_mm512_dpbusd_epi32(_mm512_setzero_si512(), corners, words.high[half]), 7);
      sum = _mm512_dpbusd_epi32(sum, corners, words.low[half]);
      sum = _mm512_add_epi32(sum, _mm512_srli_epi64(sum, 32));
      // Convert's "255 from 262144 on".
      component[k] = _mm512_min_epu32(_mm512_srli_epi32(sum, 10), _mm512_set1_epi32(255));
    }
    results[half] = _mm512_ternarylogic_epi32(component[0], _mm512_slli_epi32(component[1], 8),
                                              _mm512_slli_epi32(component[2], 16), 0xfe);  // or of the three
  }
  return _mm512_permutex2var_epi8(results[0], resultBytes, results[1]);
}

}  // namespace

// Sixteen pixels at a time: each pixel's cell's 8 corner entries of one
// component are one word of cellCorners_ and its 8 weights, split in low 7
// bits and the rest, two words of weightBytes_, so that each is gathered
// whole for eight pixels in one instruction and a byte dot product of four
// corners at a time makes the sums, with no shuffle. A step's sums are made
// once the next step's words are gathered, so that the gathers' wait
// overlaps them. The last step's pixels past the run are read as zeros and
// not stored. Sixteen pixels equal to the last one matched take its result.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni"))) void PVardecm::MatchRunGathered(
    uint8_t* pixels, size_t count) const {
  const auto* weightWords = reinterpret_cast<const long long*>(weightBytes_.data());
  const auto* cellWords = reinterpret_cast<const long long*>(cellCorners_.data());
  const __m512i pixelLanes = Load(kPixelLanes), resultBytes = Load(kResultBytes);
  const __m512i repeatSixteenth = Load(kRepeatSixteenth);
  __m512i lastIn = _mm512_setzero_si512(), lastOut = _mm512_setzero_si512();
  bool haveLast = false;
  GatheredStep pending{};  // gathered, not yet summed
  uint8_t* pendingAt = nullptr;
  __mmask64 pendingBytes = 0;
  for (size_t i = 0; i < count; i += 16) {
    uint8_t* p = pixels + 3 * i;
    const __mmask64 bytes = count - i >= 16 ? kStepBytes : (uint64_t{1} << (3 * (count - i))) - 1;
    const __m512i in = _mm512_maskz_loadu_epi8(bytes, p);
    if (haveLast && _mm512_mask_cmpneq_epi8_mask(bytes, in, lastIn) == 0) {
      if (pendingAt) {  // the last pixel matched is the pending step's
        const __m512i out = SumStep(pending, resultBytes);
        StoreStep(pendingAt, pendingBytes, out);
        lastOut = _mm512_permutexvar_epi8(repeatSixteenth, out);
        pendingAt = nullptr;
      }
      StoreStep(p, bytes, lastOut);
      continue;
    }
    const GatheredStep next = GatherStep(in, pixelLanes, weightWords, cellWords);
    if (pendingAt) StoreStep(pendingAt, pendingBytes, SumStep(pending, resultBytes));
    pending = next;
    pendingAt = p;
    pendingBytes = bytes;
    lastIn = _mm512_permutexvar_epi8(repeatSixteenth, in);
    haveLast = true;
  }
  if (pendingAt) StoreStep(pendingAt, pendingBytes, SumStep(pending, resultBytes));
}
#undef PELLAM_GATHERED_TARGET
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

bool PVardecm::Supports(Path path) {
#ifdef PELLAM_SHUFFLED_MATCH
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  static const bool wide = __builtin_cpu_supports("avx2");
  static const bool gathered = HasAvx512Vbmi() && __builtin_cpu_supports("avx512vnni");
  return path == Path::kPortable || (path == Path::kSsse3 && shuffles) || (path == Path::kAvx2 && wide) ||
         (path == Path::kAvx512 && gathered);
#else
  return path == Path::kPortable;
#endif
}

void PVardecm::MatchRun(Path path, uint8_t* pixels, size_t count) const {
  if (!grid_ || !Supports(path)) return;
#ifdef PELLAM_SHUFFLED_MATCH
  if (path == Path::kAvx512) return MatchRunGathered(pixels, count);
  if (path == Path::kAvx2) return MatchRunWide(pixels, count);
  if (path == Path::kSsse3) return MatchRunShuffled(pixels, count);
#endif
  MatchEach(pixels, count, [this](uint8_t* p) { Convert<true>(p); });
}

void PVardecm::MatchRun(uint8_t* pixels, size_t count) const {
  static const Path fastest = Supports(Path::kAvx512)  ? Path::kAvx512
                              : Supports(Path::kAvx2)  ? Path::kAvx2
                              : Supports(Path::kSsse3) ? Path::kSsse3
                                                       : Path::kPortable;
  MatchRun(fastest, pixels, count);
}

namespace {

// The processors this process may run on (fewer than the machine has when
// it is confined to some).
size_t UsableProcessors() {
  cpu_set_t usable;
  if (::sched_getaffinity(0, sizeof usable, &usable) == 0) return std::max(1, CPU_COUNT(&usable));
  return std::max(1u, std::thread::hardware_concurrency());
}

size_t MatchThreads() { return std::min<size_t>(4, UsableProcessors()); }

}  // namespace

bool PVardecm::MatchPixels(uint8_t* pixels, size_t count) const {
  if (!grid_) return false;
  constexpr size_t kMinPerThread = size_t{1} << 18;
  const size_t threads = std::clamp<size_t>(count / kMinPerThread, 1, MatchThreads());
  std::vector<std::thread> helpers;
  std::atomic<bool> failed{false};
  const size_t share = count / threads;
  const bool started = Contained([&] {
    for (size_t t = 1; t < threads; ++t) {
      const size_t end = t + 1 == threads ? count : (t + 1) * share;
      helpers.emplace_back([=, this, &failed] {
        if (!Contained([=, this] { MatchRun(pixels + 3 * t * share, end - t * share); })) failed = true;
      });
    }
  });
  MatchRun(pixels, threads > 1 ? share : count);
  for (auto& h : helpers) h.join();
  return started && !failed;
}

BandMatcher::BandMatcher(const PVardecm& lut, uint8_t* pixels, size_t busyElsewhere,
                         std::function<void(size_t length)> matched, std::function<void(size_t from, size_t to)> band)
    : lut_(lut), pixels_(pixels), matched_(std::move(matched)), band_(std::move(band)) {
  // One helper more than the processors left would take turns with the
  // decoder, which then falls behind: nothing can go faster than it.
  const size_t usable = UsableProcessors();
  const size_t helpers = std::clamp<size_t>(usable > busyElsewhere ? usable - busyElsewhere : 0, 1,
                                            std::max<size_t>(1, MatchThreads() - 1));
  const bool started = Contained([&] {
    for (size_t t = 0; t < helpers; ++t)
      helpers_.emplace_back([this] {
        if (!Contained([this] { Work(); })) failed_ = true;
      });
  });
  if (!started) failed_ = true;
}

BandMatcher::~BandMatcher() { Finish(handed_); }

void BandMatcher::Stored(size_t length) {
  if (length - handed_ >= kBandBytes) Hand(length);
}

void BandMatcher::Finish(size_t length) {
  if (length > handed_) Hand(length);
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  ready_.notify_all();
  for (auto& h : helpers_)
    if (h.joinable()) h.join();
}

void BandMatcher::Hand(size_t length) {
  {
    std::lock_guard lock(mutex_);
    bands_.emplace_back(handed_, length);
  }
  handed_ = length;
  ready_.notify_one();
}

void BandMatcher::Work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !bands_.empty() || finished_; });
    if (bands_.empty()) return;
    const auto [from, to] = bands_.front();
    bands_.pop_front();
    lock.unlock();
    lut_.MatchRun(pixels_ + from, (to - from) / 3);
    lock.lock();
    // Bands end in any order; the matched start grows once its gaps close.
    done_.emplace(from, to);
    const size_t before = matchedTo_;
    for (auto next = done_.begin(); next != done_.end() && next->first == matchedTo_; next = done_.erase(next))
      matchedTo_ = next->second;
    if (matched_ && matchedTo_ != before) matched_(matchedTo_);
    if (band_) {
      lock.unlock();
      band_(from, to);
    }
  }
}

}  // namespace pellam
