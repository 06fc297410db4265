// Grid interpolation and curve lookups of the link converters.
//
// The grid is the 17-point, four-output table the loader accepts. An input
// value finds its node and its weight towards the next node ("placement")
// in constant 256-entry tables, so that no pixel costs a division: a byte
// indexes them directly, a 16-bit value by its high byte (the low byte only
// counts where it moves the first input of a four-input grid). A byte
// widened to b x 257 has b as its high byte, so the 16-bit arithmetic of a
// curve-less lut16 link equals full-precision placement; after an input
// curve the low byte is dropped, a bounded loss the driver's links were
// made for.
//
// Weighted sums of 16-bit grids are formed as weighted means of the corners
// in 32 bits unsigned: as sums of weighted differences they would need 64
// bits, a difference spanning the whole 16-bit range.
#pragma once

#include "tincal/tincal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tincal {

inline constexpr int kGridPoints = 17;
inline constexpr int kOutputs = 4;
// Distance in grid entries between neighbouring nodes along input 0, 1, 2 of a
// three-input grid (or of one plane of a four-input grid).
inline constexpr std::array<uint32_t, 3> kNodeOffset = {kGridPoints * kGridPoints * kOutputs, kGridPoints* kOutputs,
                                                        kOutputs};

// Where one input value falls: the grid offset of its node, the weight
// towards the next node (8 bits for lut8, 16 for lut16) and the offset of
// that next node from this one (0 at the last node, which has none).
struct Place {
  uint32_t offset;
  uint16_t weight;
  uint16_t step;
};

template <bool Wide>
using GridEntry = std::conditional_t<Wide, uint16_t, uint8_t>;

// Placement of one input of a tetrahedron, channel c (0..2) of its three:
// lut8, p = floor(v x 4096 / 255) with node p >> 8 and weight p & 0xFF;
// lut16, p = floor(h x 1048576 / 255) for the high byte h, with node
// p >> 16 and weight p & 0xFFFF.
template <bool Wide>
constexpr Place tetrahedronPlace(int c, uint16_t v) {
  const uint32_t b = Wide ? v >> 8 : v;
  const uint32_t p = Wide ? b * 1048576 / 255 : b * 4096 / 255;
  const uint32_t node = p >> (Wide ? 16 : 8);
  return {node * kNodeOffset[c], static_cast<uint16_t>(p & (Wide ? 0xFFFF : 0xFF)),
          static_cast<uint16_t>(b == 255 ? 0 : kNodeOffset[c])};
}

// Placement of the first input of a four-input grid among its planes, by
// the whole value: p = (g - 1) v + floor((g - 1) v / top).
template <bool Wide>
constexpr Place planePlace(uint16_t v, uint32_t planeStride) {
  constexpr uint32_t top = Wide ? 0xFFFF : 0xFF;
  const uint32_t scaled = (kGridPoints - 1) * uint32_t(v);
  const uint32_t p = scaled + scaled / top;
  return {(p >> (Wide ? 16 : 8)) * planeStride, static_cast<uint16_t>(p & top),
          static_cast<uint16_t>(v == top ? 0 : planeStride)};
}

// The three tetrahedron placements of every byte (lut8) or high byte (lut16).
template <bool Wide>
inline constexpr auto kTetrahedronPlaces = [] {
  std::array<std::array<Place, 256>, 3> table{};
  for (int c = 0; c < 3; ++c)
    for (uint32_t b = 0; b < 256; ++b)
      table[c][b] = tetrahedronPlace<Wide>(c, static_cast<uint16_t>(Wide ? b << 8 : b));
  return table;
}();

// Tetrahedral interpolation within the grid starting at plane: the base
// corner is the sum of the three node offsets, and the tetrahedron follows
// the channels by descending weight.
template <bool Wide>
inline void interpolate3(const GridEntry<Wide>* plane, const Place& p0, const Place& p1, const Place& p2,
                         int32_t* out) {
  const uint32_t w[3] = {p0.weight, p1.weight, p2.weight};
  const uint32_t step[3] = {p0.step, p1.step, p2.step};
  // Equal weights give the same sums in either neighbouring tetrahedron, so
  // ties may go either way; a table instead of branches, since neighbouring
  // pixels rarely share a tetrahedron.
  const unsigned order = (w[0] >= w[1]) | (w[1] >= w[2]) << 1 | (w[0] >= w[2]) << 2;
  static constexpr uint8_t kOrder[8][3] = {
      {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2},  // w0 < w2
      {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2},  // w0 >= w2
  };
  const int a = kOrder[order][0], b = kOrder[order][1], c = kOrder[order][2];

  const GridEntry<Wide>* B = plane + p0.offset + p1.offset + p2.offset;
  const GridEntry<Wide>* A = B + step[a];
  const GridEntry<Wide>* AB = A + step[b];
  const GridEntry<Wide>* ABC = AB + step[c];
  if constexpr (Wide) {
    // B + floor(sum / 65536) as one weighted mean of the four corners: the
    // weights (w[a] >= w[b] >= w[c]) add up to 65536, so the total of 16-bit
    // values fits 32 bits unsigned and the four outputs go side by side.
    const uint32_t wB = 65536 - w[a], wA = w[a] - w[b], wAB = w[b] - w[c], wABC = w[c];
#pragma GCC unroll 4
    for (int k = 0; k < kOutputs; ++k)
      out[k] = static_cast<int32_t>((wB * B[k] + wA * A[k] + wAB * AB[k] + wABC * ABC[k]) >> 16);
  } else {
    // The same mean of bytes with weights adding up to 256: each output's
    // total fits 16 bits, so the four outputs are lanes of one vector.
    using Bytes = uint8_t __attribute__((vector_size(4)));
    using Lanes = uint16_t __attribute__((vector_size(8)));
    const auto lanes = [](const uint8_t* corner) {
      Bytes bytes;
      std::memcpy(&bytes, corner, sizeof bytes);
      return __builtin_convertvector(bytes, Lanes);
    };
    const Lanes total = lanes(B) * uint16_t(256 - w[a]) + lanes(A) * uint16_t(w[a] - w[b]) +
                        lanes(AB) * uint16_t(w[b] - w[c]) + lanes(ABC) * uint16_t(w[c]);
    const Lanes mean = total >> 8;
#pragma GCC unroll 4
    for (int k = 0; k < kOutputs; ++k) out[k] = mean[k];
  }
}

// Four inputs: the first selects two planes of the remaining three, each
// interpolated tetrahedrally, then mixed linearly.
template <bool Wide>
inline void interpolate4(const GridEntry<Wide>* grid, const Place& plane, const Place& p1, const Place& p2,
                         const Place& p3, int32_t* out) {
  const GridEntry<Wide>* lower = grid + plane.offset;
  interpolate3<Wide>(lower, p1, p2, p3, out);
  if (plane.weight == 0) return;  // on a plane: the next one does not contribute
  int32_t upper[kOutputs];
  interpolate3<Wide>(lower + plane.step, p1, p2, p3, upper);
  // Narrow results truncate toward zero, wide ones round down (the mean of
  // the two planes' 16-bit values, which fits 32 bits unsigned).
  const uint32_t w = plane.weight;
#pragma GCC unroll 4
  for (int k = 0; k < kOutputs; ++k) {
    if constexpr (Wide)
      out[k] = static_cast<int32_t>((uint32_t(out[k]) * (65536 - w) + uint32_t(upper[k]) * w) >> 16);
    else
      out[k] += (upper[k] - out[k]) * int32_t(w) / 256;
  }
}

// 16-bit curve of n entries (n >= 2): linear between entries in 16.16 fixed
// point, rounded half up. 64-bit positions keep long tables and falling
// segments exact.
inline uint16_t lookupCurve16(const uint16_t* table, uint32_t n, uint16_t x) {
  if (x == 0xFFFF) return table[n - 1];
  // floor(x * (n - 1) * 65536 / 65535 + 0.5), exactly
  const uint64_t p = (uint64_t(x) * (n - 1) * 65536 * 2 + 65535) / (2 * 65535);
  const uint32_t i = static_cast<uint32_t>(p >> 16);
  const int64_t f = p & 0xFFFF;
  return static_cast<uint16_t>(table[i] + (((int64_t(table[i + 1]) - table[i]) * f + 0x8000) >> 16));
}

template <bool Wide>
inline uint16_t lookupCurve(const void* table, uint16_t length, uint16_t x) {
  if constexpr (Wide)
    return lookupCurve16(static_cast<const uint16_t*>(table), length, x);
  else
    return static_cast<const uint8_t*>(table)[x];
}

inline bool keepsInCurve(const DLink& link, int c) {
  return (link.flags & KOLR_FLAG_IN_CURVES) && link.inCurveLength[c];
}
inline bool keepsOutCurve(const DLink& link, int k) {
  return (link.flags & KOLR_FLAG_OUT_CURVES) && link.outCurveLength[k];
}

// Input channel c's value after its curve (when Curves and one is kept).
template <bool Wide, bool Curves>
inline uint16_t throughInCurve(const DLink& link, int c, uint16_t v) {
  return Curves && keepsInCurve(link, c) ? lookupCurve<Wide>(link.inCurve[c], link.inCurveLength[c], v) : v;
}

// The placement of input channel c of a link with the given number of
// inputs, for a value after its curve.
template <bool Wide, int Inputs>
inline Place placeInput(const DLink& link, int c, uint16_t v) {
  if (Inputs == 4 && c == 0) return planePlace<Wide>(v, link.gridStride[3]);
  return kTetrahedronPlaces<Wide>[Inputs == 4 ? c - 1 : c][Wide ? v >> 8 : v];
}

// One grid converter: input curves, grid, output curves (curve steps only
// when Curves; a channel without a kept curve passes its value unchanged).
template <bool Wide, int Inputs, bool Curves>
inline void convertPixel(const DLink* link, const uint16_t* in, uint16_t* out) {
  Place place[Inputs];
  for (int c = 0; c < Inputs; ++c)
    place[c] = placeInput<Wide, Inputs>(*link, c, throughInCurve<Wide, Curves>(*link, c, in[c]));

  const auto* grid = static_cast<const GridEntry<Wide>*>(link->grid);
  int32_t result[kOutputs];
  if constexpr (Inputs == 4)
    interpolate4<Wide>(grid, place[0], place[1], place[2], place[3], result);
  else
    interpolate3<Wide>(grid, place[0], place[1], place[2], result);

  for (int k = 0; k < kOutputs; ++k)
    out[k] = Curves && keepsOutCurve(*link, k)
                 ? lookupCurve<Wide>(link->outCurve[k], link->outCurveLength[k], uint16_t(result[k]))
                 : uint16_t(result[k]);
}

}  // namespace tincal
