#include "page_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace pellam {

namespace {

constexpr int kOneBits = 14;
constexpr int32_t kOne = 1 << kOneBits;

uint8_t Store(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

PageScaler::PageScaler(cv::Mat source, int width, int height, bool turn)
    : source_(std::move(source)), width_(width), height_(height), turn_(turn) {
  Spans(source_.cols, width_, columns_, columnWeights_);
  Spans(source_.rows, height_, rows_, rowWeights_);
  sum_.resize(static_cast<size_t>(source_.cols) * source_.channels());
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
  // Rows of bytes are scaled in integers: shares that sum to exactly one keep
  // every result within 0 to 255.
  tapFixed_.resize(tapShares_.size());
  for (size_t x = 0; x < columns_.size(); ++x) {
    int32_t* fixed = &tapFixed_[x * taps_];
    const float* shares = &tapShares_[x * taps_];
    int32_t total = 0;
    for (int k = 0; k < taps_; ++k) total += fixed[k] = static_cast<int32_t>(std::lround(shares[k] * kOne));
    *std::max_element(fixed, fixed + taps_) += kOne - total;
  }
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
  for (int x = 0; x < width_; ++x) {
    uint8_t* out = scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * Channels;
    const Sample* from = in + static_cast<size_t>(tapFirst_[x]) * Channels;
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      const int32_t* shares = &tapFixed_[static_cast<size_t>(x) * Taps];
      for (int c = 0; c < Channels; ++c) {
        int32_t v = kOne / 2;
        for (int k = 0; k < Taps; ++k) v += shares[k] * from[k * Channels + c];
        out[c] = static_cast<uint8_t>(v >> kOneBits);
      }
    } else {
      const float* shares = &tapShares_[static_cast<size_t>(x) * Taps];
      for (int c = 0; c < Channels; ++c) {
        float v = 0;
        for (int k = 0; k < Taps; ++k) v += shares[k] * from[k * Channels + c];
        out[c] = Store(v);
      }
    }
  }
}

template <typename Sample>
void PageScaler::AnyColumns(const Sample* in, uint8_t* out) const {
  const int channels = source_.channels();
  if (channels == 3 && taps_ == 1) return Columns<3, 1>(in, out);
  if (channels == 3 && taps_ == 2) return Columns<3, 2>(in, out);
  if (channels == 3 && taps_ == 3) return Columns<3, 3>(in, out);
  if (channels == 1 && taps_ == 1) return Columns<1, 1>(in, out);
  if (channels == 1 && taps_ == 2) return Columns<1, 2>(in, out);
  if (channels == 1 && taps_ == 3) return Columns<1, 3>(in, out);
  // Other shapes (a page scaled down more than twice): the general loop.
  for (int x = 0; x < width_; ++x) {
    uint8_t* o = out + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * channels;
    const Sample* from = in + static_cast<size_t>(tapFirst_[x]) * channels;
    const float* shares = &tapShares_[static_cast<size_t>(x) * taps_];
    for (int c = 0; c < channels; ++c) {
      float v = 0;
      for (int k = 0; k < taps_; ++k) v += shares[k] * from[k * channels + c];
      o[c] = Store(v);
    }
  }
}

const uint8_t* PageScaler::Row(int y, uint8_t* scratch) {
  const Span& rowSpan = rows_[turn_ ? height_ - 1 - y : y];
  if (!turn_ && source_.cols == width_ && rowSpan.count == 1) return source_.ptr<uint8_t>(rowSpan.first);
  if (rowSpan.count == 1) {
    AnyColumns(source_.ptr<uint8_t>(rowSpan.first), scratch);
    return scratch;
  }
  // The source rows combined, then the columns.
  std::fill(sum_.begin(), sum_.end(), 0.0f);
  for (int k = 0; k < rowSpan.count; ++k) {
    const float share = rowWeights_[rowSpan.weights + k];
    const uint8_t* in = source_.ptr<uint8_t>(rowSpan.first + k);
    float* sum = sum_.data();
    for (size_t s = 0; s < sum_.size(); ++s) sum[s] += share * in[s];
  }
  AnyColumns(sum_.data(), scratch);
  return scratch;
}

}  // namespace pellam
