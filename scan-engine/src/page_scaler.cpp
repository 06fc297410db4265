#include "page_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellam {

PageScaler::PageScaler(cv::Mat source, int width, int height, bool turn)
    : source_(std::move(source)), width_(width), height_(height), turn_(turn) {
  Spans(source_.cols, width_, columns_, columnWeights_);
  Spans(source_.rows, height_, rows_, rowWeights_);
  sum_.resize(static_cast<size_t>(source_.cols) * source_.channels());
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

namespace {

uint8_t Store(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

const uint8_t* PageScaler::Row(int y, uint8_t* scratch) {
  const int channels = source_.channels();
  const Span& rowSpan = rows_[turn_ ? height_ - 1 - y : y];
  const bool sameWidth = source_.cols == width_;
  if (!turn_ && sameWidth && rowSpan.count == 1) return source_.ptr<uint8_t>(rowSpan.first);
  // The columns of one source row (a row of the page, or several combined).
  auto columns = [&](const auto* in) {
    for (int x = 0; x < width_; ++x) {
      uint8_t* out = scratch + static_cast<size_t>(turn_ ? width_ - 1 - x : x) * channels;
      if (sameWidth) {
        for (int c = 0; c < channels; ++c)
          out[c] = Store(static_cast<float>(in[static_cast<size_t>(x) * channels + c]));
        continue;
      }
      const Span& span = columns_[x];
      const float* shares = &columnWeights_[span.weights];
      const auto* from = in + static_cast<size_t>(span.first) * channels;
      for (int c = 0; c < channels; ++c) {
        float v = 0;
        for (int k = 0; k < span.count; ++k) v += shares[k] * from[static_cast<size_t>(k) * channels + c];
        out[c] = Store(v);
      }
    }
  };
  if (rowSpan.count == 1) {
    columns(source_.ptr<uint8_t>(rowSpan.first));
    return scratch;
  }
  std::fill(sum_.begin(), sum_.end(), 0.0f);
  for (int k = 0; k < rowSpan.count; ++k) {
    const float share = rowWeights_[rowSpan.weights + k];
    const uint8_t* in = source_.ptr<uint8_t>(rowSpan.first + k);
    float* sum = sum_.data();
    for (size_t s = 0; s < sum_.size(); ++s) sum[s] += share * in[s];
  }
  columns(sum_.data());
  return scratch;
}

}  // namespace pellam
