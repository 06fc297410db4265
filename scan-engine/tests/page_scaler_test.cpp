/*
 * Checks PageScaler, which turns out a scaled page row by row, optionally turned by half a turn.
 * Its results are compared against OpenCV's area resize, allowing a difference of one, and the
 * vector paths must match the portable path's bytes exactly. The tests also check which source
 * rows each output row needs, and that an unchanged page is handed back without a copy.
 */
#include "page_scaler.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace pellam {
namespace {

cv::Mat Noise(int width, int height, int type) {
  cv::Mat page(height, width, type);
  cv::randu(page, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::GaussianBlur(page, page, cv::Size(5, 5), 1.5);  // a photograph: noise on gradients
  return page;
}

// Row may return scratch or a pointer into the source page, as the unchanged case shows, so each
// row is copied out before the next call.
cv::Mat Scaled(PageScaler& scaler) {
  cv::Mat out(scaler.height(), scaler.width(), CV_8UC(scaler.channels()));
  std::vector<uint8_t> scratch(static_cast<size_t>(out.cols) * out.channels());
  for (int y = 0; y < out.rows; ++y) std::memcpy(out.ptr(y), scaler.Row(y, scratch.data()), scratch.size());
  return out;
}

struct ScaleCase {
  const char* name;
  int fromWidth, fromHeight, toWidth, toHeight;
};

// Area averaging as the image library does it, to within rounding.
TEST(PageScaler, AveragesTheAreaEachPixelCovers) {
  const ScaleCase cases[] = {
      {"letter: 2 columns of padding", 2552, 40, 2550, 40},
      {"150 from 300 dpi", 640, 480, 320, 240},
      {"200 from 300 dpi", 2484, 101, 1654, 67},
      {"preview: 38 from 300 dpi", 2552, 300, 323, 38},
      {"unchanged", 64, 48, 64, 48},
  };
  for (const auto& c : cases) {
    for (const int type : {CV_8UC3, CV_8UC1}) {
      SCOPED_TRACE(std::string(c.name) + (type == CV_8UC3 ? " colour" : " grey"));
      const cv::Mat source = Noise(c.fromWidth, c.fromHeight, type);
      PageScaler scaler(source, c.toWidth, c.toHeight, false);
      cv::Mat expected;
      // INTER_AREA averages each output pixel over the source area it covers; PageScaler may round
      // differently, hence the tolerance of 1.
      cv::resize(source, expected, cv::Size(c.toWidth, c.toHeight), 0, 0, cv::INTER_AREA);
      cv::Mat difference;
      cv::absdiff(Scaled(scaler), expected, difference);
      double largest = 0;
      // minMaxLoc takes a single channel, so colour is reshaped into one channel three times as
      // wide.
      cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
      EXPECT_LE(largest, 1.0);
    }
  }
}

// Every vector path the processor has against the portable path on whole
// common pages, colour and grey, straight and turned: the same bytes.
TEST(PageScaler, VectorPathsGiveThePortableBytesOnWholePages) {
  const ScaleCase cases[] = {
      {"letter at 300 dpi", 2552, 3300, 2550, 3300},
      {"A4 at 150 dpi", 2480, 3508, 1240, 1754},
      {"A4 at 200 dpi", 2480, 3508, 1653, 2338},
      {"A4 at 200 dpi, the size users ask for", 2480, 3508, 1654, 2339},  // three columns at times
      {"A4 at 300 dpi as it is", 2480, 3508, 2480, 3508},                 // turned: rows reversed
      {"a narrow strip", 37, 20, 35, 19},
      {"a narrow strip as it is", 37, 20, 37, 20},
      {"a strip of five pixels as it is", 5, 3, 5, 3},
      {"the preview: 38 dpi from an A4 page at 300 dpi", 2552, 3505, 323, 444},
  };
  for (const auto& c : cases) {
    for (const int type : {CV_8UC3, CV_8UC1}) {
      const cv::Mat source = Noise(c.fromWidth, c.fromHeight, type);
      for (const bool turn : {false, true}) {
        PageScaler portable(source, c.toWidth, c.toHeight, turn);
        portable.UsePath(PageScaler::Path::kPortable);
        const cv::Mat expected = Scaled(portable);
        for (const auto& [path, pathName] :
             {std::pair{PageScaler::Path::kSse41, " SSE4.1"}, std::pair{PageScaler::Path::kAvx2, " AVX2"},
              std::pair{PageScaler::Path::kAvx512, " AVX-512"}}) {
          // Paths this processor lacks are skipped, so a machine without AVX-512 tests only the
          // others.
          if (!PageScaler::Supports(path)) continue;
          SCOPED_TRACE(std::string(c.name) + (type == CV_8UC3 ? " colour" : " grey") + (turn ? " turned" : "") +
                       pathName);
          PageScaler vector(source, c.toWidth, c.toHeight, turn);
          vector.UsePath(path);
          // NORM_INF is the largest difference over all bytes, so 0 demands identical output.
          EXPECT_EQ(cv::norm(Scaled(vector), expected, cv::NORM_INF), 0);
        }
      }
    }
  }
}

TEST(PageScaler, TurnsByHalfATurnAndSaysWhichRowsItNeeds) {
  for (const int type : {CV_8UC3, CV_8UC1, CV_8UC4}) {
    const cv::Mat page = Noise(30, 20, type);
    PageScaler turnedPage(page, 30, 20, true);
    cv::Mat flipped;
    // A flip code of -1 mirrors both axes, which is a half turn.
    cv::flip(page, flipped, -1);
    EXPECT_EQ(cv::norm(Scaled(turnedPage), flipped, cv::NORM_INF), 0) << page.channels() << " channels";
  }
  const cv::Mat source = Noise(30, 20, CV_8UC3);
  PageScaler turned(source, 30, 20, true);
  // SourceRowsFor counts the source rows from the top that must be at hand; a turned page's first
  // row is the source's last row, so all 20 are needed.
  EXPECT_EQ(turned.SourceRowsFor(0), 20) << "the first row out is the last row in";
  EXPECT_EQ(turned.SourceRowsFor(19), 1);

  PageScaler halved(source, 15, 10, false);
  // When halving, output row 0 averages source rows 0 and 1, which needs 2 rows; row 9 covers rows
  // 18 and 19, which needs all 20.
  EXPECT_EQ(halved.SourceRowsFor(0), 2);
  EXPECT_EQ(halved.SourceRowsFor(9), 20);
  PageScaler same(source, 30, 20, false);
  // 30 pixels of three channels make 90 bytes, one row.
  std::vector<uint8_t> scratch(90);
  EXPECT_EQ(same.Row(5, scratch.data()), source.ptr<uint8_t>(5)) << "no copy when nothing changes";
}

}  // namespace
}  // namespace pellam
