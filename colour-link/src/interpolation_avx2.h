// The lut16 interpolation in AVX2 lanes, for processors that have them: the
// same arithmetic as tetrahedronWide and interpolate4's mix (32-bit
// unsigned totals, rounded down), eight multiplications an instruction.
// Callers are compiled for AVX2 themselves and run only where the processor
// has it (see vector_form.h).
#pragma once

#include "interpolation.h"

#include <immintrin.h>

#include <bit>

namespace tincal::avx2 {

#define TINCAL_AVX2 __attribute__((target("avx2")))

// The four 16-bit outputs at `low` in lanes 0-3 and those at `high` in
// lanes 4-7, as 32-bit lanes.
TINCAL_AVX2 inline __m256i wideLanes(const uint16_t* low, const uint16_t* high) {
  const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
  return _mm256_cvtepu16_epi32(both);
}

// One tetrahedron from plane on: corners B and A side by side, then AB and
// ABC, their two halves added.
TINCAL_AVX2 inline Wide4 tetrahedron(const uint16_t* plane, const Tetrahedron& t) {
  const __m256i first =
      _mm256_mullo_epi32(wideLanes(plane + t.corner[0], plane + t.corner[1]),
                         _mm256_setr_m128i(_mm_set1_epi32(int(t.weight[0])), _mm_set1_epi32(int(t.weight[1]))));
  const __m256i second =
      _mm256_mullo_epi32(wideLanes(plane + t.corner[2], plane + t.corner[3]),
                         _mm256_setr_m128i(_mm_set1_epi32(int(t.weight[2])), _mm_set1_epi32(int(t.weight[3]))));
  const __m256i halves = _mm256_add_epi32(first, second);
  const __m128i total = _mm_add_epi32(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
  return std::bit_cast<Wide4>(_mm_srli_epi32(total, 16));
}

// Two planes, `other` apart, through the same tetrahedron (lower plane in
// lanes 0-3, upper in 4-7), then mixed by w of 65536.
TINCAL_AVX2 inline Wide4 planes(const uint16_t* lower, uint32_t other, uint32_t w, const Tetrahedron& t) {
  __m256i total = _mm256_setzero_si256();
  for (int i = 0; i < 4; ++i) {
    const uint16_t* corner = lower + t.corner[i];
    total = _mm256_add_epi32(
        total, _mm256_mullo_epi32(wideLanes(corner, corner + other), _mm256_set1_epi32(int(t.weight[i]))));
  }
  const __m256i means = _mm256_srli_epi32(total, 16);
  const __m128i mixed = _mm_add_epi32(_mm_mullo_epi32(_mm256_castsi256_si128(means), _mm_set1_epi32(int(65536 - w))),
                                      _mm_mullo_epi32(_mm256_extracti128_si256(means, 1), _mm_set1_epi32(int(w))));
  return std::bit_cast<Wide4>(_mm_srli_epi32(mixed, 16));
}

TINCAL_AVX2 inline Wide4 interpolate3(const uint16_t* grid, const Place& p0, const Place& p1, const Place& p2) {
  return tetrahedron(grid, tetrahedronOf<true>(p0, p1, p2));
}

TINCAL_AVX2 inline Wide4 interpolate4(const uint16_t* grid, const Place& plane, const Place& p1, const Place& p2,
                                      const Place& p3) {
  return planes(grid + plane.offset, plane.step(), plane.weight(), tetrahedronOf<true>(p1, p2, p3));
}

#undef TINCAL_AVX2

}  // namespace tincal::avx2
