#include "page_scaler.h"

#include "cpu_features.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELLAM_VECTOR_COLUMNS 1
#endif

namespace pellam {

namespace {

// Shares in fixed point, each set summing to exactly one, so that every result
// stays within 0 to 255: columns in 1/16384ths, rows in 1/1024ths. A sum of
// rows times a column share stays below 2^32.
constexpr int kColumnBits = 14;
constexpr int kRowBits = 10;

// `shares` (summing to one) in 1/2^bits, summing to exactly 2^bits.
void Fix(const float* shares, int count, int bits, uint32_t* fixed) {
  if (count <= 0) return;
  const int64_t one = int64_t{1} << bits;
  int64_t total = 0;
  for (int k = 0; k < count; ++k) total += fixed[k] = static_cast<uint32_t>(std::llround(shares[k] * one));
  *std::max_element(fixed, fixed + count) += static_cast<uint32_t>(one - total);
}

}  // namespace

PageScaler::PageScaler(cv::Mat source, int width, int height, bool turn)
    : source_(std::move(source)), width_(width), height_(height), turn_(turn) {
  Spans(source_.cols, width_, columns_, columnWeights_);
  Spans(source_.rows, height_, rows_, rowWeights_);
  // One more word, for TapColumns' reads of a pixel's last tap.
  sum_.resize(static_cast<size_t>(source_.cols) * source_.channels() + 1);
  rowFixed_.resize(rowWeights_.size());
  for (const Span& span : rows_) Fix(&rowWeights_[span.weights], span.count, kRowBits, &rowFixed_[span.weights]);
  Taps();
}

void PageScaler::Taps() {
  for (const Span& span : columns_) taps_ = std::max(taps_, span.count);
  tapFirst_.resize(columns_.size());
  tapShares_.assign(columns_.size() * static_cast<size_t>(taps_), 0.0f);
  for (size_t x = 0; x < columns_.size(); ++x) {
    const Span& span = columns_[x];
    // Near the right edge the window starts earlier; the shares move along.
    const int first = std::max(0, std::min(span.first, source_.cols - taps_));
    tapFirst_[x] = first;
    for (int k = 0; k < span.count; ++k)
      tapShares_[x * taps_ + static_cast<size_t>(span.first - first + k)] = columnWeights_[span.weights + k];
  }
  tapFixed_.resize(tapShares_.size());
  for (size_t x = 0; x < columns_.size(); ++x) Fix(&tapShares_[x * taps_], taps_, kColumnBits, &tapFixed_[x * taps_]);
  if (taps_ == 2 || taps_ == 3) {
    // A share is at most 2^14, within a signed 16-bit word.
    tapPairs_.resize(columns_.size());
    for (size_t x = 0; x < columns_.size(); ++x) tapPairs_[x] = tapFixed_[taps_ * x] | tapFixed_[taps_ * x + 1] << 16;
    Prepare32Samples();
    Prepare16Samples();
    if (taps_ == 2) PrepareStraightSamples();
  }
  if (source_.channels() == 3) {
    const size_t quads = columns_.size() / 4, taps = static_cast<size_t>(taps_);
    quadShares_.resize(quads * taps * 4);
    for (size_t x = 0; x < quads * 4; ++x)
      for (size_t k = 0; k < taps; ++k) quadShares_[(x / 4 * taps + k) * 4 + x % 4] = tapFixed_[x * taps + k];
  }
  UsePath(Supports(Path::kAvx512)  ? Path::kAvx512
          : Supports(Path::kAvx2)  ? Path::kAvx2
          : Supports(Path::kSse41) ? Path::kSse41
                                   : Path::kPortable);
}

bool PageScaler::Supports(Path path) {
#ifdef PELLAM_VECTOR_COLUMNS
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = avx2 && HasAvx512Vbmi();
  return path == Path::kPortable || (path == Path::kSse41 && sse41) || (path == Path::kAvx2 && avx2) ||
         (path == Path::kAvx512 && avx512);
#else
  return path == Path::kPortable;
#endif
}

void PageScaler::UsePath(Path path) {
  if (!Supports(path)) path = Path::kPortable;
  vectorColumns_ = path != Path::kPortable && taps_ == 2 && source_.channels() == 3;
  vectorSums_ = path != Path::kPortable && source_.channels() == 3;
  vector512_ = path == Path::kAvx512;
  vectorRows_ = path == Path::kAvx2 || vector512_;
  vectorSamples_ = (path == Path::kAvx2 && wideSamples_ > 0) || (vector512_ && groupSamples_ > 0);
  straightSamples_ = (path == Path::kAvx2 || vector512_) && 2 * straightBlocks_ > blockOffset_.size();
  vectorTurn_ = path != Path::kPortable;
  // As many source rows' columns kept as one output row takes.
  int rowsPerOutputRow = 0;
  for (const Span& span : rows_) rowsPerOutputRow = std::max(rowsPerOutputRow, span.count);
  columnSums_.assign(vectorSamples_ ? static_cast<size_t>(std::clamp(rowsPerOutputRow, 1, kMaxRowsOfSums)) : 0, {});
}

void PageScaler::Prepare32Samples() {
  const size_t channels = static_cast<size_t>(source_.channels());
  const size_t samples = static_cast<size_t>(width_) * channels;
  const size_t rowBytes = static_cast<size_t>(source_.cols) * channels;
  const bool third = taps_ == 3;
  sampleFirst_.resize(samples);
  sampleShares_.resize(samples);
  sampleThirdShares_.resize(third ? samples : 0);
  for (size_t j = 0; j < samples; ++j) {
    const size_t out = j / channels;
    const size_t x = turn_ ? static_cast<size_t>(width_) - 1 - out : out;
    sampleFirst_[j] = static_cast<uint32_t>(static_cast<size_t>(tapFirst_[x]) * channels + j % channels);
    sampleShares_[j] = tapPairs_[x];
    if (third) sampleThirdShares_[j] = tapFixed_[3 * x + 2];
  }
  // Windows of 4 samples, as long as each lies within its row; only whole
  // runs of 32 samples are made from them.
  windowStart_.clear();
  windowSpread_.clear();
  windowThirdSpread_.clear();
  const auto last = static_cast<uint32_t>((taps_ - 1) * channels);  // the last tap's offset
  for (size_t j = 0; j + 4 <= samples; j += 4) {
    const uint32_t start = *std::min_element(&sampleFirst_[j], &sampleFirst_[j] + 4);
    const uint32_t end = *std::max_element(&sampleFirst_[j], &sampleFirst_[j] + 4) + last;
    if (end - start >= 16 || start + 16 > rowBytes) break;
    windowStart_.push_back(start);
    for (size_t k = 0; k < 4; ++k) {
      const auto first = static_cast<uint8_t>(sampleFirst_[j + k] - start);
      windowSpread_.insert(windowSpread_.end(), {first, 0x80, static_cast<uint8_t>(first + channels), 0x80});
      if (third)
        windowThirdSpread_.insert(windowThirdSpread_.end(),
                                  {static_cast<uint8_t>(first + 2 * channels), 0x80, 0x80, 0x80});
    }
  }
  wideSamples_ = windowStart_.size() / 8 * 32;
}

void PageScaler::PrepareStraightSamples() {
  const size_t samples = sampleFirst_.size();
  const size_t channels = static_cast<size_t>(source_.channels());
  const size_t rowBytes = static_cast<size_t>(source_.cols) * channels;
  secondShares_.resize(samples);
  for (size_t j = 0; j < samples; ++j) secondShares_[j] = static_cast<int16_t>(sampleShares_[j] >> 16);
  blockOffset_.clear();
  straightBlocks_ = 0;
  for (size_t j = 0; j + 32 <= samples; j += 32) {
    const size_t offset = sampleFirst_[j] >= j ? sampleFirst_[j] - j : rowBytes;
    bool straight = j + offset + channels + 32 <= rowBytes;
    for (size_t k = 1; straight && k < 32; ++k) straight = sampleFirst_[j + k] == j + k + offset;
    blockOffset_.push_back(straight ? static_cast<int32_t>(offset) : -1);
    straightBlocks_ += straight;
  }
}

void PageScaler::Prepare16Samples() {
  const size_t samples = sampleFirst_.size();
  const bool third = taps_ == 3;
  const auto last = static_cast<uint32_t>((taps_ - 1) * source_.channels());
  const auto channels = static_cast<uint8_t>(source_.channels());
  groupStart_.clear();
  groupSpread_.clear();
  groupThirdSpread_.clear();
  for (size_t j = 0; j + 16 <= samples; j += 16) {
    const uint32_t start = *std::min_element(&sampleFirst_[j], &sampleFirst_[j] + 16);
    const uint32_t end = *std::max_element(&sampleFirst_[j], &sampleFirst_[j] + 16) + last;
    if (end - start >= 64) break;
    groupStart_.push_back(start);
    for (size_t k = 0; k < 16; ++k) {
      // The odd bytes are zeroed by the permute's mask.
      const auto first = static_cast<uint8_t>(sampleFirst_[j + k] - start);
      groupSpread_.insert(groupSpread_.end(), {first, 0, static_cast<uint8_t>(first + channels), 0});
      if (third)
        groupThirdSpread_.insert(groupThirdSpread_.end(), {static_cast<uint8_t>(first + 2 * channels), 0, 0, 0});
    }
  }
  groupSamples_ = groupStart_.size() * 16;
}

// Output index i covers [i × scale, (i + 1) × scale) of the source; each
// source index it touches counts by the length it shares with that interval.
void PageScaler::Spans(int from, int to, std::vector<Span>& spans, std::vector<float>& weights) {
  spans.resize(static_cast<size_t>(std::max(to, 0)));
  const double scale = static_cast<double>(from) / std::max(to, 1);
  for (int i = 0; i < to; ++i) {
    const double start = i * scale, end = std::min<double>((i + 1) * scale, from);
    Span& span = spans[i];
    span.first = std::min(static_cast<int>(std::floor(start)), from - 1);
    span.weights = weights.size();
    double total = 0;
    for (int k = span.first; k < from && k < end; ++k) {
      const double share = std::min<double>(k + 1, end) - std::max<double>(k, start);
      if (share <= 1e-9 && k > span.first) break;
      weights.push_back(static_cast<float>(share));
      total += share;
      ++span.count;
    }
    for (int k = 0; k < span.count; ++k)
      weights[span.weights + k] = static_cast<float>(weights[span.weights + k] / total);
  }
}

int PageScaler::SourceRowsFor(int y) const {
  const Span& span = rows_[turn_ ? height_ - 1 - y : y];
  return span.first + span.count;
}

template <int Channels, int Taps, typename Sample>
void PageScaler::Columns(const Sample* in, uint8_t* scratch) const {
  // Bytes carry no row shares; sums of rows carry them in kRowBits.
  constexpr int shift = kColumnBits + (std::is_same_v<Sample, uint8_t> ? 0 : kRowBits);
  const int channels = Channels > 0 ? Channels : source_.channels();
  const int taps = Taps > 0 ? Taps : taps_;
  for (int x = 0; x < width_; ++x) {
    const Sample* from = in + static_cast<size_t>(tapFirst_[x]) * channels;
    const uint32_t* shares = &tapFixed_[static_cast<size_t>(x) * taps];
    if constexpr (Channels > 0 && Taps > 0) {
      // In locals first: a store through a byte pointer would make the
      // compiler read the shares again for every channel.
      uint32_t share[Taps], v[Channels];
      for (int k = 0; k < Taps; ++k) share[k] = shares[k];
      for (int c = 0; c < Channels; ++c) {
        v[c] = uint32_t{1} << (shift - 1);
        for (int k = 0; k < Taps; ++k) v[c] += share[k] * from[k * Channels + c];
      }
      uint8_t* out = scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * Channels;
      for (int c = 0; c < Channels; ++c) out[c] = static_cast<uint8_t>(v[c] >> shift);
    } else {
      uint8_t* out = scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * channels;
      for (int c = 0; c < channels; ++c) {
        uint32_t v = uint32_t{1} << (shift - 1);
        for (int k = 0; k < taps; ++k) v += shares[k] * from[k * channels + c];
        out[c] = static_cast<uint8_t>(v >> shift);
      }
    }
  }
}

#ifdef PELLAM_VECTOR_COLUMNS

// Bytes: the two pixels' samples (6 bytes, read as two overlapping 4-byte
// words so that nothing beyond them is touched) spread to 16-bit words [a0
// b0 a1 b1 a2 b2], times the shares [s0 s1 s0 s1 s0 s1] in one multiply-add.
__attribute__((target("sse4.1"))) void PageScaler::TwoTapColumns(const uint8_t* in, uint8_t* scratch) const {
  // Bytes 0-3 of the pair, then bytes 2-5: a0 a1 a2 b0 a2 b0 b1 b2.
  const __m128i spread = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 6, -1, 2, -1, 7, -1, -1, -1, -1, -1);
  const __m128i half = _mm_set1_epi32(1 << (kColumnBits - 1));
  for (int x = 0; x < width_; ++x) {
    const uint8_t* from = in + static_cast<size_t>(tapFirst_[x]) * 3;
    uint32_t low, high;
    std::memcpy(&low, from, 4);
    std::memcpy(&high, from + 2, 4);
    const __m128i samples =
        _mm_shuffle_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(low | uint64_t{high} << 32)), spread);
    const __m128i sums = _mm_add_epi32(_mm_madd_epi16(samples, _mm_set1_epi32(static_cast<int>(tapPairs_[x]))), half);
    const __m128i words = _mm_packus_epi32(_mm_srli_epi32(sums, kColumnBits), _mm_setzero_si128());
    const auto out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * 3, &out, 3);
  }
}

// Sums of rows: each tap's pixel read as [c0 c1 c2 .] (the row of sums has
// room for the fourth word), times its share (products and their sum stay
// below 2^32).
__attribute__((target("sse4.1"))) void PageScaler::TapColumns(const uint32_t* in, uint8_t* scratch, int from) const {
  constexpr int shift = kColumnBits + kRowBits;
  const __m128i half = _mm_set1_epi32(1 << (shift - 1));
  for (int x = from; x < width_; ++x) {
    const uint32_t* from = in + static_cast<size_t>(tapFirst_[x]) * 3;
    const uint32_t* shares = &tapFixed_[static_cast<size_t>(x) * taps_];
    __m128i sums = half;
    for (int k = 0; k < taps_; ++k)
      sums = _mm_add_epi32(sums, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * k)),
                                                 _mm_set1_epi32(static_cast<int>(shares[k]))));
    const __m128i words = _mm_packus_epi32(_mm_srli_epi32(sums, shift), _mm_setzero_si128());
    const auto out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * 3, &out, 3);
  }
}

// The windows and shares of Prepare32Samples (a third tap's when there is one).
struct SampleWindows {
  const uint32_t* start;
  const uint8_t* spread;
  const uint32_t* shares;
  const uint8_t* thirdSpread;
  const uint32_t* thirdShares;
};

namespace {

// Four samples' windows in each lane, spread to [first second] words and
// multiplied by their shares in one multiply-add: samples [j, j + 32) in
// four registers, their shares not yet divided out.
__attribute__((target("avx2"))) inline void Make32Samples(const SampleWindows& windows, const uint8_t* in, size_t j,
                                                          __m256i made[4]) {
  // The loops over four registers unrolled: kept as loops (GCC's choice), they
  // took twice the instructions.
#pragma GCC unroll 4
  for (size_t q = 0; q < 4; ++q) {
    const size_t window = j / 4 + 2 * q;
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + windows.start[window + 1]),
                                              reinterpret_cast<const __m128i*>(in + windows.start[window]));
    const __m256i words =
        _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&windows.spread[16 * window])));
    const __m256i shares = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&windows.shares[j + 8 * q]));
    made[q] = _mm256_madd_epi16(words, shares);
    if (windows.thirdSpread) {
      // [third 0] words times [share 0].
      const __m256i thirds = _mm256_shuffle_epi8(
          bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&windows.thirdSpread[16 * window])));
      made[q] = _mm256_add_epi32(
          made[q], _mm256_madd_epi16(
                       thirds, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&windows.thirdShares[j + 8 * q]))));
    }
  }
}

// 32 results of 32 bits (each below 2^8 once shifted), in registers of eight
// samples in order, packed to bytes in that order.
__attribute__((target("avx2"))) inline void Store32Bytes(const __m256i made[4], uint8_t* out) {
  // Packed, the lanes hold samples [0-3 8-11 16-19 24-27 | 4-7 12-15 20-23 28-31].
  const __m256i packed =
      _mm256_packus_epi16(_mm256_packus_epi32(made[0], made[1]), _mm256_packus_epi32(made[2], made[3]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

}  // namespace

SampleWindows PageScaler::Windows() const {
  const bool third = !sampleThirdShares_.empty();
  return {windowStart_.data(), windowSpread_.data(), sampleShares_.data(), third ? windowThirdSpread_.data() : nullptr,
          third ? sampleThirdShares_.data() : nullptr};
}

// A sample beyond the runs of 32, shares not yet divided out.
inline uint32_t PageScaler::TapSum(const uint8_t* in, size_t j) const {
  const uint8_t* from = in + sampleFirst_[j];
  const uint32_t shares = sampleShares_[j];
  const int channels = source_.channels();
  const uint32_t sum = (shares & 0xffff) * from[0] + (shares >> 16) * from[channels];
  return sampleThirdShares_.empty() ? sum : sum + sampleThirdShares_[j] * from[2 * channels];
}

__attribute__((target("avx2"))) void PageScaler::TapSamples(const uint8_t* in, uint8_t* out) const {
  const SampleWindows windows = Windows();
  const __m256i half = _mm256_set1_epi32(1 << (kColumnBits - 1));
  for (size_t j = 0; j < wideSamples_; j += 32) {
    __m256i made[4];
    Make32Samples(windows, in, j, made);
#pragma GCC unroll 4
    for (auto& m : made) m = _mm256_srli_epi32(_mm256_add_epi32(m, half), kColumnBits);
    Store32Bytes(made, out + j);
  }
  for (size_t j = wideSamples_; j < sampleFirst_.size(); ++j)
    out[j] = static_cast<uint8_t>(((uint32_t{1} << (kColumnBits - 1)) + TapSum(in, j)) >> kColumnBits);
}

// A source row's columns at full precision, kept for the next output row,
// which may share the source row. The row made takes the place of one that
// `rowSpan` does not need: neighbouring output rows share at most the source
// row at their border, whichever way the page is made (turned, bottom up).
__attribute__((target("avx2"))) const uint32_t* PageScaler::ColumnSums(int sourceRow, const Span& rowSpan) {
  for (const ColumnSumRow& row : columnSums_)
    if (row.sourceRow == sourceRow) return row.sums.data();
  auto& row = *std::find_if(columnSums_.begin(), columnSums_.end(), [&rowSpan](const ColumnSumRow& r) {
    return r.sourceRow < rowSpan.first || r.sourceRow >= rowSpan.first + rowSpan.count;
  });
  row.sourceRow = sourceRow;
  row.sums.resize(sampleFirst_.size());
  const uint8_t* in = source_.ptr<uint8_t>(sourceRow);
  if (vector512_) {
    ColumnSums16(in, row.sums.data());
    return row.sums.data();
  }
  const SampleWindows windows = Windows();
  for (size_t j = 0; j < wideSamples_; j += 32) {
    __m256i made[4];
    Make32Samples(windows, in, j, made);
#pragma GCC unroll 4
    for (size_t q = 0; q < 4; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i*>(&row.sums[j + 8 * q]), made[q]);
  }
  for (size_t j = wideSamples_; j < sampleFirst_.size(); ++j) row.sums[j] = TapSum(in, j);
  return row.sums.data();
}

// Columns first, then rows: the same sum of products as rows first, so the
// same bytes, but each source row's columns are made once for the output
// rows that share it, 32 samples at a time.
__attribute__((target("avx2"))) void PageScaler::RowsOfColumnSums(const Span& rowSpan, uint8_t* out) {
  constexpr int shift = kColumnBits + kRowBits;
  const uint32_t* shares = &rowFixed_[rowSpan.weights];
  const uint32_t* rows[kMaxRowsOfSums];
  for (int k = 0; k < rowSpan.count; ++k) rows[k] = ColumnSums(rowSpan.first + k, rowSpan);
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1));
  const size_t samples = sampleFirst_.size();
  size_t j = 0;
  for (; j + 32 <= samples; j += 32) {
    __m256i made[4] = {half, half, half, half};
    for (int k = 0; k < rowSpan.count; ++k) {
      const __m256i share = _mm256_set1_epi32(static_cast<int>(shares[k]));
#pragma GCC unroll 4
      for (size_t q = 0; q < 4; ++q)
        made[q] = _mm256_add_epi32(
            made[q],
            _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + j + 8 * q)), share));
    }
#pragma GCC unroll 4
    for (auto& m : made) m = _mm256_srli_epi32(m, shift);
    Store32Bytes(made, out + j);
  }
  for (; j < samples; ++j) {
    uint32_t v = uint32_t{1} << (shift - 1);
    for (int k = 0; k < rowSpan.count; ++k) v += shares[k] * rows[k][j];
    out[j] = static_cast<uint8_t>(v >> shift);
  }
}

// A span's rows in pairs, each with its two shares as 16-bit halves (an odd
// last row paired with itself at no share); false for a span of more than
// 32 rows (a page scaled down over 30 times), left to the portable sums.
struct PageScaler::RowPairs {
  static constexpr int kMax = 16;
  int count = 0;
  const uint8_t* rows[2 * kMax];
  uint32_t shares[kMax];
};

bool PageScaler::Pairs(const Span& rowSpan, RowPairs& pairs) const {
  if (rowSpan.count > 2 * RowPairs::kMax) return false;
  const uint32_t* shares = &rowFixed_[rowSpan.weights];
  pairs.count = (rowSpan.count + 1) / 2;
  for (int k = 0; k < rowSpan.count; k += 2) {
    const bool pair = k + 1 < rowSpan.count;
    pairs.rows[k] = source_.ptr<uint8_t>(rowSpan.first + k);
    pairs.rows[k + 1] = source_.ptr<uint8_t>(rowSpan.first + (pair ? k + 1 : k));
    pairs.shares[k / 2] = shares[k] | (pair ? shares[k + 1] : 0) << 16;
  }
  return true;
}

__attribute__((target("avx2"))) void PageScaler::StraightSamples(const uint8_t* in, uint8_t* out) const {
  const size_t channels = static_cast<size_t>(source_.channels());
  auto one = [&](size_t j) {
    out[j] = static_cast<uint8_t>(((uint32_t{1} << (kColumnBits - 1)) + TapSum(in, j)) >> kColumnBits);
  };
  // In locals: stores through a byte pointer would make the compiler read
  // the members again for every run.
  const int32_t* offsets = blockOffset_.data();
  const int16_t* shares = secondShares_.data();
  const size_t blocks = blockOffset_.size();
  for (size_t b = 0; b < blocks; ++b) {
    const size_t j = 32 * b;
    if (offsets[b] < 0) {
      for (size_t k = 0; k < 32; ++k) one(j + k);
      continue;
    }
    const uint8_t* first = in + j + static_cast<size_t>(offsets[b]);
    __m256i made[2];
    for (size_t h = 0; h < 2; ++h) {
      const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * h)));
      const __m256i next =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + channels + 16 * h)));
      // round((b - a) × share / 2^14) as round(2 (b - a) × share / 2^15).
      const __m256i step = _mm256_slli_epi16(_mm256_sub_epi16(next, a), 1);
      made[h] = _mm256_add_epi16(
          a, _mm256_mulhrs_epi16(step, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shares + j + 16 * h))));
    }
    // Packed, the lanes hold samples [0-7 16-23 | 8-15 24-31].
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(made[0], made[1]), 0xd8));
  }
  for (size_t j = 32 * blocks; j < sampleFirst_.size(); ++j) one(j);
}

// Each sum in a register until all the span's rows are in, 16 samples at a
// time: two rows' samples as 16-bit words [a b] times [shareA shareB] in one
// multiply-add.
__attribute__((target("avx2"))) void PageScaler::SumRows256(const Span& rowSpan, uint32_t* sum) const {
  RowPairs pairs;
  if (!Pairs(rowSpan, pairs)) return SumRowsFrom(rowSpan, sum, 0);
  const size_t samples = static_cast<size_t>(source_.cols) * source_.channels();
  size_t s = 0;
  for (; s + 16 <= samples; s += 16) {
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (int p = 0; p < pairs.count; ++p) {
      const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.rows[2 * p] + s)));
      const __m256i b =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.rows[2 * p + 1] + s)));
      const __m256i pairShares = _mm256_set1_epi32(static_cast<int>(pairs.shares[p]));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pairShares));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pairShares));
    }
    // The lanes hold samples [0-3 | 8-11] and [4-7 | 12-15].
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + s), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + s + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  SumRowsFrom(rowSpan, sum, s);
}

// The 512-bit forms: the same integer sums as the forms above.
#define PELLAM_TARGET_512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
// GCC 12's 512-bit intrinsics start from a register left undefined on
// purpose, which its own warning takes for one read uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// 16 samples of a row (Prepare16Samples' group g), their shares not yet
// divided out: their 64-byte window (no byte beyond the row read), its bytes
// picked into [first second] words and multiplied by the shares in one
// multiply-add, and the same for [third 0] words when there is a third tap.
PELLAM_TARGET_512 inline __m512i Make16Samples(const SampleWindows& windows, const uint8_t* in, size_t rowBytes,
                                               size_t g) {
  const uint32_t start = windows.start[g];
  const size_t within = rowBytes - start;
  const __mmask64 load = within >= 64 ? ~__mmask64{0} : (__mmask64{1} << within) - 1;
  const __m512i bytes = _mm512_maskz_loadu_epi8(load, in + start);
  const __m512i words =
      _mm512_maskz_permutexvar_epi8(0x5555555555555555, _mm512_loadu_si512(windows.spread + 64 * g), bytes);
  __m512i made = _mm512_madd_epi16(words, _mm512_loadu_si512(windows.shares + 16 * g));
  if (windows.thirdSpread) {
    const __m512i thirds =
        _mm512_maskz_permutexvar_epi8(0x1111111111111111, _mm512_loadu_si512(windows.thirdSpread + 64 * g), bytes);
    made = _mm512_add_epi32(made, _mm512_madd_epi16(thirds, _mm512_loadu_si512(windows.thirdShares + 16 * g)));
  }
  return made;
}

}  // namespace

PELLAM_TARGET_512 void PageScaler::TapSamples16(const uint8_t* in, uint8_t* out) const {
  const SampleWindows windows{groupStart_.data(), groupSpread_.data(), sampleShares_.data(),
                              groupThirdSpread_.empty() ? nullptr : groupThirdSpread_.data(),
                              sampleThirdShares_.empty() ? nullptr : sampleThirdShares_.data()};
  const size_t rowBytes = static_cast<size_t>(source_.cols) * source_.channels();
  const __m512i half = _mm512_set1_epi32(1 << (kColumnBits - 1));
  for (size_t j = 0; j < groupSamples_; j += 16) {
    const __m512i made = _mm512_add_epi32(Make16Samples(windows, in, rowBytes, j / 16), half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm512_cvtepi32_epi8(_mm512_srli_epi32(made, kColumnBits)));
  }
  for (size_t j = groupSamples_; j < sampleFirst_.size(); ++j)
    out[j] = static_cast<uint8_t>(((uint32_t{1} << (kColumnBits - 1)) + TapSum(in, j)) >> kColumnBits);
}

PELLAM_TARGET_512 void PageScaler::ColumnSums16(const uint8_t* in, uint32_t* sums) const {
  const SampleWindows windows{groupStart_.data(), groupSpread_.data(), sampleShares_.data(),
                              groupThirdSpread_.empty() ? nullptr : groupThirdSpread_.data(),
                              sampleThirdShares_.empty() ? nullptr : sampleThirdShares_.data()};
  const size_t rowBytes = static_cast<size_t>(source_.cols) * source_.channels();
  for (size_t j = 0; j < groupSamples_; j += 16)
    _mm512_storeu_si512(sums + j, Make16Samples(windows, in, rowBytes, j / 16));
  for (size_t j = groupSamples_; j < sampleFirst_.size(); ++j) sums[j] = TapSum(in, j);
}

PELLAM_TARGET_512 void PageScaler::SumRows512(const Span& rowSpan, uint32_t* sum) const {
  RowPairs pairs;
  if (!Pairs(rowSpan, pairs)) return SumRowsFrom(rowSpan, sum, 0);
  const size_t samples = static_cast<size_t>(source_.cols) * source_.channels();
  // Unpacked, the lanes hold samples [0-3 | 8-11 | 16-19 | 24-27] and [4-7 | 12-15 | 20-23 | 28-31].
  const __m512i firstHalf = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
  const __m512i secondHalf = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
  size_t s = 0;
  for (; s + 32 <= samples; s += 32) {
    __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
    for (int p = 0; p < pairs.count; ++p) {
      const __m512i a =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs.rows[2 * p] + s)));
      const __m512i b =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs.rows[2 * p + 1] + s)));
      const __m512i pairShares = _mm512_set1_epi32(static_cast<int>(pairs.shares[p]));
      low = _mm512_add_epi32(low, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), pairShares));
      high = _mm512_add_epi32(high, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), pairShares));
    }
    _mm512_storeu_si512(sum + s, _mm512_permutex2var_epi32(low, firstHalf, high));
    _mm512_storeu_si512(sum + s + 16, _mm512_permutex2var_epi32(low, secondHalf, high));
  }
  SumRowsFrom(rowSpan, sum, s);
}

// TapColumns four pixels at a time, one in each 128-bit lane.
PELLAM_TARGET_512 void PageScaler::TapColumns4(const uint32_t* in, uint8_t* scratch) const {
  constexpr int shift = kColumnBits + kRowBits;
  const __m512i half = _mm512_set1_epi32(1 << (shift - 1));
  const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  // Each pixel's three samples out of its four words.
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const int quads = width_ / 4;
  const auto taps = static_cast<size_t>(taps_);
  for (int q = 0; q < quads; ++q) {
    const int x = 4 * q;
    const uint32_t* from[4];
    for (int i = 0; i < 4; ++i) from[i] = in + static_cast<size_t>(tapFirst_[x + i]) * 3;
    const uint32_t* shares = &quadShares_[static_cast<size_t>(q) * taps * 4];
    __m512i sums = half;
    for (size_t k = 0; k < taps; ++k) {
      __m512i pixels = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from[0] + 3 * k)));
      pixels = _mm512_inserti32x4(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[1] + 3 * k)), 1);
      pixels = _mm512_inserti32x4(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[2] + 3 * k)), 2);
      pixels = _mm512_inserti32x4(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[3] + 3 * k)), 3);
      const __m512i share = _mm512_permutexvar_epi32(
          spread, _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + 4 * k))));
      sums = _mm512_add_epi32(sums, _mm512_mullo_epi32(pixels, share));
    }
    const __m128i bytes = _mm_shuffle_epi8(_mm512_cvtepi32_epi8(_mm512_srli_epi32(sums, shift)), pack);
    if (!turn_) {
      _mm_mask_storeu_epi8(scratch + 3 * static_cast<size_t>(x), 0x0fff, bytes);
    } else {
      uint8_t made[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(made), bytes);
      for (int i = 0; i < 4; ++i) std::memcpy(scratch + static_cast<size_t>(width_ - 1 - x - i) * 3, made + 3 * i, 3);
    }
  }
  TapColumns(in, scratch, 4 * quads);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// A colour row's pixels in reverse order, five (15 bytes) at a time: the
// 16-byte window from the byte before them, shuffled. Each store's sixteenth
// byte is the next pixel's, which comes after it; the few pixels at the end
// (and a window that would start before the row) go one by one.
__attribute__((target("sse4.1"))) void TurnPixels(const uint8_t* in, uint8_t* out, int width) {
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
  int x = 0;
  for (; x + 6 <= width; x += 5)
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 3 * static_cast<size_t>(x)),
        _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * static_cast<size_t>(width - x - 5) - 1)),
            reverse));
  for (; x < width; ++x) std::memcpy(out + 3 * static_cast<size_t>(x), in + 3 * static_cast<size_t>(width - 1 - x), 3);
}

}  // namespace

#endif

template <typename Sample>
void PageScaler::AnyColumns(const Sample* in, uint8_t* out) const {
  const int channels = source_.channels();
#ifdef PELLAM_VECTOR_COLUMNS
  if constexpr (std::is_same_v<Sample, uint8_t>) {
    if (straightSamples_) return StraightSamples(in, out);
    if (vectorSamples_) return vector512_ ? TapSamples16(in, out) : TapSamples(in, out);
    if (vectorColumns_) return TwoTapColumns(in, out);
  } else if (vectorSums_) {
    return vector512_ ? TapColumns4(in, out) : TapColumns(in, out);
  }
#endif
  if (channels == 3 && taps_ == 1) return Columns<3, 1>(in, out);
  if (channels == 3 && taps_ == 2) return Columns<3, 2>(in, out);
  if (channels == 3 && taps_ == 3) return Columns<3, 3>(in, out);
  if (channels == 1 && taps_ == 1) return Columns<1, 1>(in, out);
  if (channels == 1 && taps_ == 2) return Columns<1, 2>(in, out);
  if (channels == 1 && taps_ == 3) return Columns<1, 3>(in, out);
  Columns<0, 0>(in, out);  // other shapes (a page scaled down more than twice)
}

const uint8_t* PageScaler::Row(int y, uint8_t* scratch) {
  const Span& rowSpan = rows_[turn_ ? height_ - 1 - y : y];
  if (!turn_ && source_.cols == width_ && rowSpan.count == 1) return source_.ptr<uint8_t>(rowSpan.first);
  if (rowSpan.count == 1) {
    const uint8_t* in = source_.ptr<uint8_t>(rowSpan.first);
    // Columns unchanged (each its own share of one): a turned row is the
    // row's pixels in reverse order.
    if (source_.cols == width_ && source_.channels() == 3) {
#ifdef PELLAM_VECTOR_COLUMNS
      if (vectorTurn_) {
        TurnPixels(in, scratch, width_);
        return scratch;
      }
#endif
      for (int x = 0; x < width_; ++x)
        std::memcpy(scratch + 3 * static_cast<size_t>(width_ - 1 - x), in + 3 * static_cast<size_t>(x), 3);
      return scratch;
    }
    if (source_.cols == width_ && source_.channels() == 1) {
      std::reverse_copy(in, in + width_, scratch);
      return scratch;
    }
    AnyColumns(in, scratch);
    return scratch;
  }
  // The source rows combined, then the columns.
#ifdef PELLAM_VECTOR_COLUMNS
  if (vectorSamples_ && rowSpan.count <= kMaxRowsOfSums) {
    RowsOfColumnSums(rowSpan, scratch);
    return scratch;
  }
  if (vectorRows_) {
    if (vector512_)
      SumRows512(rowSpan, sum_.data());
    else
      SumRows256(rowSpan, sum_.data());
    AnyColumns(sum_.data(), scratch);
    return scratch;
  }
#endif
  SumRowsFrom(rowSpan, sum_.data(), 0);
  AnyColumns(sum_.data(), scratch);
  return scratch;
}

void PageScaler::SumRowsFrom(const Span& rowSpan, uint32_t* sum, size_t from) const {
  const uint32_t* shares = &rowFixed_[rowSpan.weights];
  const size_t samples = static_cast<size_t>(source_.cols) * source_.channels();
  const uint8_t* first = source_.ptr<uint8_t>(rowSpan.first);
  for (size_t s = from; s < samples; ++s) sum[s] = shares[0] * first[s];
  for (int k = 1; k < rowSpan.count; ++k) {
    const uint32_t share = shares[k];
    const uint8_t* in = source_.ptr<uint8_t>(rowSpan.first + k);
    for (size_t s = from; s < samples; ++s) sum[s] += share * in[s];
  }
}

}  // namespace pellam
