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
#include <bit>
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
// that next node from this one (0 at the last node, which has none). Weight
// and step share one word below its sign bit, weight high, so that
// placements compare by weight as plain integers (equal weights by step:
// either order of equal weights gives a tetrahedron the same sums).
struct Place {
  static constexpr int kStepBits = 15;

  uint32_t offset;
  uint32_t sortKey;

  static constexpr Place of(uint32_t offset, uint32_t weight, uint32_t step) {
    return {offset, weight << kStepBits | step};
  }
  constexpr uint32_t weight() const { return sortKey >> kStepBits; }
  constexpr uint32_t step() const { return sortKey & ((1u << kStepBits) - 1); }
};
// The largest step, between the planes of a four-input grid, fits its bits.
static_assert(uint32_t(kGridPoints) * kGridPoints * kGridPoints * kOutputs < 1u << Place::kStepBits);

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
  return Place::of(node * kNodeOffset[c], p & (Wide ? 0xFFFF : 0xFF), b == 255 ? 0 : kNodeOffset[c]);
}

// Placement of the first input of a four-input grid among its planes, by
// the whole value: p = (g - 1) v + floor((g - 1) v / top).
template <bool Wide>
constexpr Place planePlace(uint16_t v, uint32_t planeStride) {
  constexpr uint32_t top = Wide ? 0xFFFF : 0xFF;
  const uint32_t scaled = (kGridPoints - 1) * uint32_t(v);
  const uint32_t p = scaled + scaled / top;
  return Place::of((p >> (Wide ? 16 : 8)) * planeStride, p & top, v == top ? 0 : planeStride);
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

// The tetrahedron of three placements: its corners' grid offsets, base
// first, then one step along each channel by descending weight; and the
// corners' weights, which add up to 256 (lut8) or 65536 (lut16).
struct Tetrahedron {
  uint32_t corner[4];
  uint32_t weight[4];
};

// Sorted as integers by three exchanges of min and max, with no table and
// no branch: neighbouring pixels rarely share a tetrahedron.
template <bool Wide>
inline Tetrahedron tetrahedronOf(const Place& p0, const Place& p1, const Place& p2) {
  // By arithmetic (compilers turn min and max into branches here); keys
  // stay below 2^31, so their difference fits 32 bits signed.
  const auto exchange = [](uint32_t& high, uint32_t& low) {
    const int32_t rise = int32_t(low) - int32_t(high);
    const auto swap = static_cast<uint32_t>(rise & ~(rise >> 31));  // low - high where low is higher
    high += swap;
    low -= swap;
  };
  uint32_t a = p0.sortKey, b = p1.sortKey, c = p2.sortKey;
  exchange(a, b);
  exchange(a, c);
  exchange(b, c);
  const Place first{0, a}, second{0, b}, last{0, c};
  const uint32_t base = p0.offset + p1.offset + p2.offset;
  const uint32_t far = base + p0.step() + p1.step() + p2.step();
  constexpr uint32_t one = Wide ? 65536 : 256;
  return {{base, base + first.step(), far - last.step(), far},
          {one - first.weight(), first.weight() - second.weight(), second.weight() - last.weight(), last.weight()}};
}

// lut8 results: 16-bit lanes, the four outputs in lanes 0-3. The vectors
// are read and written as little-endian memory, as the transfer's packed
// pixels are.
using Lanes = uint16_t __attribute__((vector_size(16)));
using SignedLanes = int16_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

inline uint32_t loadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bytes 0-7 of a vector as 16-bit lanes: each with a zero byte above it.
inline Lanes widened(Words words) {
  const auto bytes = std::bit_cast<Bytes16>(words);
  return std::bit_cast<Lanes>(
      __builtin_shufflevector(bytes, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

// The weighted mean of a tetrahedron's corners from plane on, rounded down:
// with TwoPlanes, from plane (lanes 0-3) and from plane + other (lanes
// 4-7) at once. The weights add up to 256, so the total of bytes fits 16
// bits.
template <bool TwoPlanes>
inline Lanes tetrahedronLanes(const uint8_t* plane, uint32_t other, const Tetrahedron& t) {
  Lanes total{};
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const uint8_t* corner = plane + t.corner[i];
    const Words words = {loadWord(corner), TwoPlanes ? loadWord(corner + other) : 0, 0, 0};
    total += widened(words) * static_cast<uint16_t>(t.weight[i]);
  }
  return total >> 8;
}

// Lanes 0-3 (each below 256) as the four bytes of a word, lane 0 lowest.
inline uint32_t packedBytes(Lanes lanes) {
  using Bytes8 = uint8_t __attribute__((vector_size(8)));
  const Bytes8 bytes = __builtin_convertvector(lanes, Bytes8);
  uint32_t word;
  std::memcpy(&word, &bytes, sizeof word);
  return word;
}

// lut16 results: four 32-bit lanes.
using Wide4 = Words;

// The high bytes of the four values, as the four bytes of a word, lane 0 lowest.
inline uint32_t packedHighBytes(Wide4 values) {
  using Bytes4 = uint8_t __attribute__((vector_size(4)));
  const Bytes4 bytes = __builtin_convertvector(values >> 8, Bytes4);
  uint32_t word;
  std::memcpy(&word, &bytes, sizeof word);
  return word;
}

// B + floor(sum / 65536) as one weighted mean of the four corners: the
// weights add up to 65536, so the total of 16-bit values fits 32 bits
// unsigned.
inline Wide4 tetrahedronWide(const uint16_t* plane, const Tetrahedron& t) {
  const uint16_t* corner[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) corner[i] = plane + t.corner[i];
  Wide4 out;
#pragma GCC unroll 4
  for (int k = 0; k < kOutputs; ++k) {
    uint32_t total = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) total += t.weight[i] * corner[i][k];
    out[k] = total >> 16;
  }
  return out;
}

template <bool Wide>
using Interpolated = std::conditional_t<Wide, Wide4, Lanes>;

// Tetrahedral interpolation within the grid starting at plane.
template <bool Wide>
inline Interpolated<Wide> interpolate3(const GridEntry<Wide>* plane, const Place& p0, const Place& p1,
                                       const Place& p2) {
  const Tetrahedron t = tetrahedronOf<Wide>(p0, p1, p2);
  if constexpr (Wide)
    return tetrahedronWide(plane, t);
  else
    return tetrahedronLanes<false>(plane, 0, t);
}

// Four inputs: the first selects two planes of the remaining three, each
// interpolated tetrahedrally (the same tetrahedron in both), then mixed
// linearly. At the last plane the step is 0 and its weight too.
template <bool Wide>
inline Interpolated<Wide> interpolate4(const GridEntry<Wide>* grid, const Place& plane, const Place& p1,
                                       const Place& p2, const Place& p3) {
  const Tetrahedron t = tetrahedronOf<Wide>(p1, p2, p3);
  const GridEntry<Wide>* lower = grid + plane.offset;
  const uint32_t w = plane.weight();
  if constexpr (Wide) {
    // Rounded down: the mean of the two planes' 16-bit values fits 32 bits unsigned.
    Wide4 out = tetrahedronWide(lower, t);
    const Wide4 upper = tetrahedronWide(lower + plane.step(), t);
#pragma GCC unroll 4
    for (int k = 0; k < kOutputs; ++k) out[k] = (out[k] * (65536 - w) + upper[k] * w) >> 16;
    return out;
  } else {
    // Both planes in one vector; the mix truncates toward zero: the lower
    // plane's value plus or minus floor(|upper - lower| x w / 256), whose
    // product fits 16 bits.
    const Lanes both = tetrahedronLanes<true>(lower, plane.step(), t);
    const SignedLanes rise =
        SignedLanes(__builtin_shufflevector(both, both, 4, 5, 6, 7, 4, 5, 6, 7)) - SignedLanes(both);
    const SignedLanes sign = rise >> 15;  // -1 where the upper plane's value is lower, else 0
    const Lanes magnitude = Lanes((rise ^ sign) - sign);
    const SignedLanes part = SignedLanes((magnitude * static_cast<uint16_t>(w)) >> 8);
    return both + Lanes((part ^ sign) - sign);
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
  Interpolated<Wide> result;
  if constexpr (Inputs == 4)
    result = interpolate4<Wide>(grid, place[0], place[1], place[2], place[3]);
  else
    result = interpolate3<Wide>(grid, place[0], place[1], place[2]);

  for (int k = 0; k < kOutputs; ++k) {
    const auto value = static_cast<uint16_t>(result[k]);
    out[k] = Curves && keepsOutCurve(*link, k) ? lookupCurve<Wide>(link->outCurve[k], link->outCurveLength[k], value)
                                               : value;
  }
}

}  // namespace tincal
