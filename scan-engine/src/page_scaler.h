// The page as its file takes it, one row at a time: scaled to the requested
// size by area averaging (each output pixel the mean of the device pixels it
// covers) and turned by half a turn when asked. Rows can be made while the
// page still arrives, without a second page in memory.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace pellam {

class PageScaler {
 public:
  // `source`: 8-bit samples, any number of channels.
  PageScaler(cv::Mat source, int width, int height, bool turn);

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return source_.channels(); }
  // Output row y needs the source rows [0, SourceRowsFor(y)).
  int SourceRowsFor(int y) const;
  // Output row y: the source row itself when nothing changes, else the row
  // made in `scratch` (width × channels bytes).
  const uint8_t* Row(int y, uint8_t* scratch);
  // Rows made without the processor's vector multiplies: the same bytes,
  // the reference the vector paths are tested against.
  void UsePortableCode() { vectorColumns_ = vectorRows_ = false; }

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
  // Columns<3, 2> through the processor's vector multiplies: the same bytes.
  void TwoTapColumns(const uint8_t* in, uint8_t* out) const;
  void TwoTapColumns(const uint32_t* in, uint8_t* out) const;

  cv::Mat source_;
  int width_, height_;
  bool turn_;
  std::vector<Span> columns_, rows_;
  std::vector<float> columnWeights_, rowWeights_;
  int taps_ = 0;
  bool vectorColumns_ = false;
  bool vectorRows_ = false;  // two source rows combined through 256-bit multiply-adds
  std::vector<int> tapFirst_;
  std::vector<float> tapShares_;
  std::vector<uint32_t> tapFixed_, rowFixed_;  // the shares in fixed point
  std::vector<uint32_t> tapPairs_;             // two column shares as 16-bit halves, for TwoTapColumns
  std::vector<uint32_t> sum_;                  // one source row's width, rows combined
};

}  // namespace pellam
