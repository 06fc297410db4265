// The page as its file takes it, one row at a time: scaled to the requested
// size by area averaging (each output pixel the mean of the device pixels it
// covers) and turned by half a turn when asked. Rows can be made while the
// page still arrives, without a second page in memory.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace pellam {

struct SampleWindows;

class PageScaler {
 public:
  // `source`: 8-bit samples, any number of channels.
  PageScaler(cv::Mat source, int width, int height, bool turn);

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return source_.channels(); }
  bool turned() const { return turn_; }
  // Output row y needs the source rows [0, SourceRowsFor(y)).
  int SourceRowsFor(int y) const;
  // Output row y: the source row itself when nothing changes, else the row
  // made in `scratch` (width × channels bytes).
  const uint8_t* Row(int y, uint8_t* scratch);
  // The ways to make rows, all giving the same bytes: portable code; a
  // colour pixel's column shares at a time through 128-bit multiplies, and a
  // colour row turned as it is five pixels at a time through byte shuffles
  // (SSE4.1); those, an output row's source rows summed in registers and two
  // columns' shares for 32 samples at a time through 256-bit multiply-adds,
  // and columns that keep their width but for a few through 16-bit rounding
  // multiplies (AVX2); those, two or three columns' shares for 16 samples
  // from a 64-byte window picked by one byte permute, and the columns of sums
  // of rows four pixels at a time, through 512-bit vectors (AVX-512 with
  // VBMI). The fastest the processor has is used unless told otherwise.
  enum class Path { kPortable, kSse41, kAvx2, kAvx512 };
  static bool Supports(Path path);
  void UsePath(Path path);

 private:
  // The source pixels one output pixel (or row) covers, with their shares.
  struct Span {
    int first = 0;
    int count = 0;
    size_t weights = 0;  // where its shares start in `weights`
  };
  static void Spans(int from, int to, std::vector<Span>& spans, std::vector<float>& weights);
  // The columns again, each as `taps_` shares from `tapFirst_` on (zero shares
  // where it covers fewer), so that the loop over them has a fixed length.
  void Taps();
  template <int Channels, int Taps, typename Sample>
  void Columns(const Sample* in, uint8_t* out) const;
  template <typename Sample>
  void AnyColumns(const Sample* in, uint8_t* out) const;
  // Columns<3, 2> on bytes, and Columns<3, any> on sums of rows, through the
  // processor's vector multiplies: the same bytes.
  void TwoTapColumns(const uint8_t* in, uint8_t* out) const;
  // Pixels [from, width) of TapColumns; TapColumns4 makes them four at a time
  // (and leaves the rest to it).
  void TapColumns(const uint32_t* in, uint8_t* out, int from = 0) const;
  void TapColumns4(const uint32_t* in, uint8_t* out) const;
  // Columns<Channels, 2 or 3> by output sample, 32 at a time, each from a
  // 16-byte window of its row (the samples of the rest one by one).
  void Prepare32Samples();
  SampleWindows Windows() const;
  void TapSamples(const uint8_t* in, uint8_t* out) const;
  uint32_t TapSum(const uint8_t* in, size_t j) const;
  // Two columns' shares where 32 output samples take their first taps at one
  // offset from themselves (a page that keeps its width but for a few
  // columns, as Letter's 2552 to 2550): each sample a + (b − a) × its second
  // share, rounded, through 16-bit multiplies; the same bytes as both shares'
  // sum, since the two shares sum to one exactly.
  void PrepareStraightSamples();
  void StraightSamples(const uint8_t* in, uint8_t* out) const;
  // The same 16 samples at a time from 64-byte windows (Prepare16Samples).
  void Prepare16Samples();
  void TapSamples16(const uint8_t* in, uint8_t* out) const;
  void ColumnSums16(const uint8_t* in, uint32_t* sums) const;
  // The source rows of a span summed with their shares, samples [from, end)
  // of the row; the vector forms keep each sum in a register until all the
  // rows are in, 16 or 32 samples at a time (and leave the rest to it).
  void SumRowsFrom(const Span& rowSpan, uint32_t* sum, size_t from) const;
  struct RowPairs;
  bool Pairs(const Span& rowSpan, RowPairs& pairs) const;
  void SumRows256(const Span& rowSpan, uint32_t* sum) const;
  void SumRows512(const Span& rowSpan, uint32_t* sum) const;
  // Rows of a span combined from their columns made first (TapSamples'
  // sums, each source row's kept in `columnSums_`).
  const uint32_t* ColumnSums(int sourceRow, const Span& rowSpan);
  void RowsOfColumnSums(const Span& rowSpan, uint8_t* out);

  cv::Mat source_;
  int width_, height_;
  bool turn_;
  std::vector<Span> columns_, rows_;
  std::vector<float> columnWeights_, rowWeights_;
  int taps_ = 0;
  bool vectorColumns_ = false;
  bool vectorSums_ = false;       // TapColumns
  bool vectorRows_ = false;       // source rows summed in registers (SumRows256)
  bool vectorSamples_ = false;    // two- or three-tap byte columns through TapSamples
  bool vectorTurn_ = false;       // colour rows turned as they are through TurnPixels
  bool vector512_ = false;        // the 512-bit forms of the above
  bool straightSamples_ = false;  // StraightSamples
  std::vector<int> tapFirst_;
  std::vector<float> tapShares_;
  std::vector<uint32_t> tapFixed_, rowFixed_;  // the shares in fixed point
  std::vector<uint32_t> tapPairs_;             // the first two column shares as 16-bit halves
  std::vector<uint32_t> sum_;                  // one source row's width, rows combined (and a word more)
  // TapSamples: per output sample its first tap's offset in the row and
  // its first two shares as 16-bit halves (and a third share); per 4 samples
  // where their window starts and the bytes that spread it to [first second]
  // words (and [third 0]); the samples made 32 at a time.
  std::vector<uint32_t> sampleFirst_, sampleShares_, sampleThirdShares_, windowStart_;
  std::vector<uint8_t> windowSpread_, windowThirdSpread_;
  size_t wideSamples_ = 0;
  // Prepare16Samples: per 16 samples where their window starts and the
  // bytes that pick [first second] words (and [third 0]) from it; the
  // samples made 16 at a time.
  std::vector<uint32_t> groupStart_;
  std::vector<uint8_t> groupSpread_, groupThirdSpread_;
  size_t groupSamples_ = 0;
  // StraightSamples: per 32 samples the offset of their first taps (-1 where
  // it is not one, or the taps reach beyond the row), per sample its second
  // share; how many runs of 32 have an offset.
  std::vector<int32_t> blockOffset_;
  std::vector<int16_t> secondShares_;
  size_t straightBlocks_ = 0;
  // TapColumns4: per 4 pixels and tap, the 4 pixels' shares.
  std::vector<uint32_t> quadShares_;
  // ColumnSums: the last source rows' columns, as many as an output row takes.
  static constexpr int kMaxRowsOfSums = 4;
  struct ColumnSumRow {
    int sourceRow = -1;
    std::vector<uint32_t> sums;
  };
  std::vector<ColumnSumRow> columnSums_;
};

}  // namespace pellam
