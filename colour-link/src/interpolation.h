// Grid interpolation and curve lookups of the link converters.
//
// The grid is the 17-point, four-output table the loader accepts. Bytes find
// their node and weight in a constant table, so the per-pixel path has no
// division. 16-bit values are placed with their full precision (for a byte
// widened by 257 this is exactly the table's node and weight; after an input
// curve the low byte counts too). Weighted sums of 16-bit grids are formed in
// 64 bits: a corner difference spans up to the whole 16-bit range, and the
// narrow form would wrap there (results are the same wherever it does not).
#pragma once

#include "tincal/tincal.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace tincal {

inline constexpr int kGridPoints = 17;
inline constexpr int kOutputs = 4;
// Distance in grid entries between neighbouring nodes along input 0, 1, 2 of a
// three-input grid (or of one plane of a four-input grid).
inline constexpr std::array<uint32_t, 3> kNodeOffset = {kGridPoints * kGridPoints * kOutputs, kGridPoints* kOutputs,
                                                        kOutputs};

// Where one input value falls in the grid: its node and the weight towards
// the next node, 8 bits for bytes and 16 bits for 16-bit values.
struct NodeWeight {
  uint32_t node;
  uint32_t weight;
};

// p = floor(v * (gridPoints - 1) * 2^bits / top), split into node and weight.
template <bool Wide>
constexpr NodeWeight placeExactly(uint32_t v) {
  constexpr uint32_t top = Wide ? 0xFFFF : 0xFF;
  const uint32_t scaled = (kGridPoints - 1) * v;
  const uint32_t p = scaled + scaled / top;
  return {p >> (Wide ? 16 : 8), p & top};
}

inline constexpr std::array<NodeWeight, 256> kByteNodes = [] {
  std::array<NodeWeight, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) table[v] = placeExactly<false>(v);
  return table;
}();

template <bool Wide>
inline NodeWeight place(uint16_t v) {
  if constexpr (Wide)
    return placeExactly<true>(v);
  else
    return kByteNodes[v];
}

template <bool Wide>
using GridEntry = std::conditional_t<Wide, uint16_t, uint8_t>;

// Tetrahedral interpolation over three inputs (bytes or 16-bit values) within
// the grid starting at plane.
template <bool Wide>
inline void interpolate3(const DLink& link, const GridEntry<Wide>* plane, const uint16_t* v, int32_t* out) {
  uint32_t base = 0;
  uint32_t step[3];
  uint32_t w[3];
  constexpr uint16_t top = Wide ? 0xFFFF : 0xFF;
  for (int c = 0; c < 3; ++c) {
    const NodeWeight nw = place<Wide>(v[c]);
    base += nw.node * kNodeOffset[c];
    step[c] = v[c] == top ? 0 : link.gridStride[2 - c];  // no node beyond the last
    w[c] = nw.weight;
  }

  // The tetrahedron: channels by descending weight. Equal weights give the
  // same sums in either neighbouring tetrahedron, so ties may go either way;
  // a table instead of branches, since neighbouring pixels rarely share one.
  const unsigned order = (w[0] >= w[1]) | (w[1] >= w[2]) << 1 | (w[0] >= w[2]) << 2;
  static constexpr uint8_t kOrder[8][3] = {
      {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 1, 2},  // w0 < w2
      {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2},  // w0 >= w2
  };
  const int a = kOrder[order][0], b = kOrder[order][1], c = kOrder[order][2];

  const GridEntry<Wide>* B = plane + base;
  const GridEntry<Wide>* A = B + step[a];
  const GridEntry<Wide>* AB = A + step[b];
  const GridEntry<Wide>* ABC = AB + step[c];
  using Sum = std::conditional_t<Wide, int64_t, int32_t>;
  constexpr int shift = Wide ? 16 : 8;
  for (int k = 0; k < kOutputs; ++k) {
    const Sum sum = Sum(w[a]) * (int32_t(A[k]) - B[k]) + Sum(w[b]) * (int32_t(AB[k]) - A[k]) +
                    Sum(w[c]) * (int32_t(ABC[k]) - AB[k]);
    out[k] = B[k] + static_cast<int32_t>(sum >> shift);
  }
}

// Four inputs: the first selects two planes of the remaining three, each
// interpolated tetrahedrally, then mixed linearly.
template <bool Wide>
inline void interpolate4(const DLink& link, const GridEntry<Wide>* grid, const uint16_t* v, int32_t* out) {
  constexpr int shift = Wide ? 16 : 8;
  const NodeWeight nw = placeExactly<Wide>(v[0]);
  const int64_t w = nw.weight;
  const GridEntry<Wide>* lower = grid + nw.node * link.gridStride[3];

  interpolate3<Wide>(link, lower, v + 1, out);
  if (w == 0) return;  // on a node: the upper plane does not contribute
  int32_t upper[kOutputs];
  interpolate3<Wide>(link, lower + link.gridStride[3], v + 1, upper);
  for (int k = 0; k < kOutputs; ++k) {
    const int64_t delta = int64_t(upper[k] - out[k]) * w;
    // Narrow results truncate toward zero, wide ones round down.
    out[k] += static_cast<int32_t>(Wide ? delta >> shift : delta / (int64_t(1) << shift));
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

// One grid converter: input curves, grid, output curves (curve steps only
// when Curves; a channel without a kept curve passes its value unchanged).
template <bool Wide, int Inputs, bool Curves>
inline void convertPixel(const DLink* link, const uint16_t* in, uint16_t* out) {
  uint16_t v[Inputs];
  for (int c = 0; c < Inputs; ++c)
    v[c] = Curves && (link->flags & KOLR_FLAG_IN_CURVES) && link->inCurveLength[c]
               ? lookupCurve<Wide>(link->inCurve[c], link->inCurveLength[c], in[c])
               : in[c];

  const auto* grid = static_cast<const GridEntry<Wide>*>(link->grid);
  int32_t result[kOutputs];
  if constexpr (Inputs == 4)
    interpolate4<Wide>(*link, grid, v, result);
  else
    interpolate3<Wide>(*link, grid, v, result);

  for (int k = 0; k < kOutputs; ++k)
    out[k] = Curves && (link->flags & KOLR_FLAG_OUT_CURVES) && link->outCurveLength[k]
                 ? lookupCurve<Wide>(link->outCurve[k], link->outCurveLength[k], uint16_t(result[k]))
                 : uint16_t(result[k]);
}

}  // namespace tincal
