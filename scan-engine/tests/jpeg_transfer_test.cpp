#include "jpeg_transfer.h"

#include "output_files.h"
#include "test_support.h"

#include <devsim_scanner/scanner.h>

#include <scan_common/scan_codes.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <cstring>

namespace pellam {
namespace {

// A channel that plays back a recorded stream, then fails like a silent scanner.
class StreamChannel : public ChunkChannel {
 public:
  explicit StreamChannel(std::vector<uint8_t> stream) : stream_(std::move(stream)) {}
  int Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = 0;
    ++reads_;
    if (cancelAtRead_ && reads_ >= cancelAtRead_) cancelled_ = true;
    if (stream_.size() - at_ < size) return scan::kScanTimeout;
    std::memcpy(buffer, stream_.data() + at_, size);
    at_ += size;
    got = size;
    return 0;
  }
  bool Cancelled() const override { return cancelled_; }
  void Drain(ChunkTail& tail) override {
    drained_ = true;
    pageEndedInDrain_ = tail.Passed({stream_.data() + at_, stream_.size() - at_});
    at_ = stream_.size();
  }
  void CancelAtRead(int read) { cancelAtRead_ = read; }
  bool drained() const { return drained_; }
  bool pageEndedInDrain() const { return pageEndedInDrain_; }
  size_t left() const { return stream_.size() - at_; }

 private:
  std::vector<uint8_t> stream_;
  size_t at_ = 0;
  int reads_ = 0;
  int cancelAtRead_ = 0;
  bool cancelled_ = false;
  bool drained_ = false;
  bool pageEndedInDrain_ = false;
};

// A colour page whose pixel (x, y) has red = x, green = y, blue = 128 (as
// stored: blue, green, red).
cv::Mat Pattern(int width, int height, int type = CV_8UC3) {
  cv::Mat page(height, width, type);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (type == CV_8UC3)
        page.at<cv::Vec3b>(y, x) = cv::Vec3b(128, static_cast<uint8_t>(y), static_cast<uint8_t>(x));
      else
        page.at<uint8_t>(y, x) = static_cast<uint8_t>(x + y);
    }
  return page;
}

std::vector<uint8_t> Jpeg(const cv::Mat& page) {
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(JpegEncodeToMemory(jpeg, page, {{1, 100}}));
  return jpeg;
}

// The stream cut into chunks at `cuts`, each behind its header; `extra`
// goes in front of the chunk of that index.
std::vector<uint8_t> Chunked(const std::vector<uint8_t>& jpeg, std::vector<size_t> cuts, size_t headerSize = 20,
                             std::vector<uint8_t> before = {}, size_t beforeChunk = 0) {
  cuts.push_back(jpeg.size());
  std::vector<uint8_t> stream;
  size_t from = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    if (i == beforeChunk) stream.insert(stream.end(), before.begin(), before.end());
    const auto header = MakeChunkHeader(headerSize, static_cast<uint32_t>(cuts[i] - from), i + 1 == cuts.size(), 0);
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), jpeg.begin() + static_cast<ptrdiff_t>(from),
                  jpeg.begin() + static_cast<ptrdiff_t>(cuts[i]));
    from = cuts[i];
  }
  return stream;
}

struct Page {
  Page(int width, int height, int channels) : buffer(static_cast<size_t>(width) * height * channels) {
    sink.width = static_cast<uint32_t>(width);
    sink.height = static_cast<uint32_t>(height);
    sink.data = buffer.data();
    sink.capacity = buffer.size();
    sink.rowBytes = static_cast<size_t>(width) * channels;
    sink.progress = [this](int p) { progress.push_back(p); };
  }
  std::vector<uint8_t> buffer;
  PageSink sink;
  std::vector<int> progress;
};

TEST(JpegTransfer, ChunksCutAnywhereDecodeToTheWholePage) {
  const cv::Mat pattern = Pattern(64, 48);
  const auto jpeg = Jpeg(pattern);
  // The second cut falls inside the start-of-frame marker segment.
  for (std::vector<size_t> cuts : {std::vector<size_t>{}, {1, 160}, {2, 3, 500, 501}}) {
    StreamChannel channel(Chunked(jpeg, cuts));
    Page page(64, 48, 3);
    ASSERT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), 0);
    ASSERT_EQ(page.sink.length, page.buffer.size());
    // Decoded rows are R, G, B.
    for (int y : {0, 20, 47})
      for (int x : {0, 33, 63}) {
        const uint8_t* p = &page.buffer[(static_cast<size_t>(y) * 64 + x) * 3];
        EXPECT_NEAR(p[0], x, 3);
        EXPECT_NEAR(p[1], y, 3);
        EXPECT_NEAR(p[2], 128, 3);
      }
    ASSERT_FALSE(page.progress.empty());
    EXPECT_EQ(page.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(page.progress.begin(), page.progress.end()));
  }
}

TEST(JpegTransfer, HeadersWithAWrongSignatureAreSkipped) {
  const auto jpeg = Jpeg(Pattern(32, 16, CV_8UC1));
  auto bogus = MakeChunkHeader(kChunkHeaderShort, 0, false, 0);
  bogus[0] = 'X';
  StreamChannel channel(Chunked(jpeg, {100}, kChunkHeaderShort, bogus, 1));
  Page page(32, 16, 1);
  ASSERT_EQ(ReceiveJpegPage(channel, kChunkHeaderShort, page.sink), 0);
  EXPECT_EQ(page.sink.length, page.buffer.size());
  EXPECT_NEAR(page.buffer[5 * 32 + 7], 12, 3);
}

TEST(JpegTransfer, LargeChunkAndMarkerDataAcrossChunks) {
  // Comment markers of 60000 bytes that libjpeg skips, cut in the middle;
  // their data looks like end markers, so a skip that skips nothing fails.
  auto jpeg = Jpeg(Pattern(600, 600));
  std::vector<uint8_t> comment = {0xFF, 0xFE, 0xEA, 0x62};
  for (int i = 0; i < 30000; ++i) comment.insert(comment.end(), {0xFF, 0xD9});
  for (int i = 0; i < 16; ++i) jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  ASSERT_GT(jpeg.size(), size_t{1} << 20) << "a chunk of more than 1 MiB";
  StreamChannel channel(Chunked(jpeg, {30000}));
  Page page(600, 600, 3);
  ASSERT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), 0);
  EXPECT_EQ(page.sink.length, page.buffer.size());
  EXPECT_NEAR(page.buffer[(599 * 600 + 40) * 3], 40, 3);
}

TEST(JpegTransfer, DeviceLengthsAndCountsBeyondBoundsEndThePage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  std::vector<uint8_t> tooMany;
  for (size_t i = 0; i <= kMaxChunks; ++i) {
    const auto h = MakeChunkHeader(kChunkHeaderLong, 1, false, 0);
    tooMany.insert(tooMany.end(), h.begin(), h.end());
    tooMany.push_back(0xFF);
  }
  // Headers without the signature, which are skipped, count too: a scanner
  // that sends nothing else ends its page rather than holding it.
  const std::vector<uint8_t> tooManyUnsigned((kMaxChunks + 1) * kChunkHeaderLong, 'Z');
  const Case cases[] = {
      {"negative length", MakeChunkHeader(kChunkHeaderLong, 0xFFFFFFF0u, false, 0)},
      {"huge length", MakeChunkHeader(kChunkHeaderLong, 0x7FFFFFFFu, false, 0)},
      {"too many chunks", tooMany},
      {"too many headers without the signature", tooManyUnsigned},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamChannel channel(c.stream);
    Page page(8, 8, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), scan::kScanChannel);
    EXPECT_EQ(page.sink.length, 0u);
  }
}

TEST(JpegTransfer, BrokenStreamsNeitherCrashNorHang) {
  auto jpeg = Jpeg(Pattern(64, 64));
  const auto start = std::chrono::steady_clock::now();
  {
    // Garbage in place of the image: libjpeg gives up, the receipt goes on
    // to the last chunk, and the page could not be decoded.
    std::vector<uint8_t> garbage(3000, 0x5A);
    StreamChannel channel(Chunked(garbage, {1000}));
    Page page(64, 64, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), kScanPageUndecodable);
    EXPECT_EQ(channel.left(), 0u);
    EXPECT_EQ(page.sink.length, 0u);
  }
  {
    // No end marker, half the data: the decoder stops once the last chunk is in.
    std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(jpeg.size() / 2));
    StreamChannel channel(Chunked(half, {}));
    Page page(64, 64, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), kScanPageUndecodable);
    EXPECT_LT(page.sink.length, page.buffer.size());
  }
  {
    // A grey image on a colour page: rows are padded, never over-read.
    StreamChannel channel(Chunked(Jpeg(Pattern(16, 8, CV_8UC1)), {}));
    Page page(16, 8, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), 0);
    EXPECT_EQ(page.sink.length, page.buffer.size());
    EXPECT_EQ(page.buffer[16 * 3 - 1], 0);
  }
  {
    // The scanner goes silent mid-page.
    auto stream = Chunked(jpeg, {200});
    ASSERT_GT(stream.size(), 10u);
    stream.erase(stream.end() - 10, stream.end());
    StreamChannel cut(stream);
    Page page(64, 64, 3);
    EXPECT_EQ(ReceiveJpegPage(cut, kChunkHeaderLong, page.sink), scan::kScanTimeout);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A small JPEG whose frame header claims 65500 x 65500 pixels and whose
// first scan stops after a few bytes, as anyone answering discovery can send.
std::vector<uint8_t> HostileStream(bool progressive) {
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(cv::imencode(".jpg", Pattern(16, 16), jpeg, {cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0}));
  const uint8_t frame = progressive ? 0xC2 : 0xC0;
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == frame) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFF;  // height, width: 65500
      jpeg[i + 6] = jpeg[i + 8] = 0xDC;
    }
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      const size_t scanData = i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
      jpeg.resize(std::min(jpeg.size(), scanData + 16));
      break;
    }
  }
  return jpeg;
}

TEST(JpegTransfer, AFrameLargerThanThePageIsRefusedBeforeDecoding) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const auto stream = HostileStream(progressive);
    ASSERT_LT(stream.size(), 1000u);
    StreamChannel channel(Chunked(stream, {}));
    Page page(2480, 3508, 3);  // A4 at 300 dpi
    ChunkQueue queue;
    for (size_t at = 0; at < stream.size(); at += 100)
      queue.Push({stream.begin() + static_cast<ptrdiff_t>(at),
                  stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + 100))});
    queue.Finish();
    JpegPageDecoder decoder(queue, page.sink);
    decoder.Join();
    EXPECT_TRUE(decoder.Aborted());
    EXPECT_EQ(decoder.RowsDecoded(), 0);
    EXPECT_EQ(page.sink.length, 0u);
    // Through the receiver the page stays empty and fails.
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), kScanPageUndecodable);
    EXPECT_EQ(page.sink.length, 0u);
  }
}

TEST(JpegTransfer, RowsStopWhenThePageIsFull) {
  // A page buffer with room for 10 of the frame's 16 rows.
  const auto jpeg = Jpeg(Pattern(16, 16));
  Page page(16, 16, 3);
  page.sink.capacity = 10 * page.sink.rowBytes;
  StreamChannel channel(Chunked(jpeg, {}));
  EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), 0);
  EXPECT_EQ(page.sink.length, page.sink.capacity);
  EXPECT_EQ(page.buffer[page.sink.capacity + 2], 0) << "nothing beyond the page (blue is 128 on every row)";
}

TEST(JpegTransfer, CancelDrainsUnlessItComesWithTheLastChunk) {
  struct Case {
    const char* name;
    int cancelAtRead;  // four chunks, eight reads: the eighth brings the last chunk's data
    bool drained;
  };
  const Case cases[] = {{"mid-page", 3, true}, {"with the last chunk", 8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamChannel channel(Chunked(Jpeg(Pattern(64, 64)), {100, 200, 300}));
    channel.CancelAtRead(c.cancelAtRead);
    Page page(64, 64, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), 0);
    EXPECT_TRUE(channel.Cancelled());
    EXPECT_EQ(channel.drained(), c.drained);
    EXPECT_EQ(channel.pageEndedInDrain(), c.drained) << "the drain sees the page end with the stream";
    EXPECT_EQ(page.sink.length == page.buffer.size(), !c.drained);
  }
}

// The drain follows the rest of the page from wherever the receiver stopped
// (inside a header, inside a chunk, after a header), through a header without
// the signature, and sees the page end with the last chunk's last byte, never
// before; a two-sided transfer ends with the second side's last chunk.
TEST(JpegTransfer, AChunkTailEndsWithThePagesLastByte) {
  const std::vector<uint8_t> junk(kChunkHeaderLong, 0x5A);
  auto stream = Chunked(Jpeg(Pattern(64, 64)), {100, 200, 300}, kChunkHeaderLong, junk, 2);
  std::vector<size_t> starts;  // the headers with the signature
  for (size_t at = 0; at < stream.size();) {
    const JpegChunkHeader h = ParseChunkHeader(&stream[at]);
    if (h.signatureOk) starts.push_back(at);
    at += kChunkHeaderLong + (h.signatureOk ? static_cast<size_t>(h.length) : 0);
  }
  ASSERT_EQ(starts.size(), 4u);
  struct Case {
    const char* name;
    size_t from;  // where the drain starts in the stream
    std::function<void(ChunkTail&)> stopped;
  };
  const Case cases[] = {
      {"between chunks", starts[1], [](ChunkTail&) {}},
      {"7 bytes into a header", starts[1] + 7,
       [&](ChunkTail& t) {
         t.InHeader({&stream[starts[1]], 7});
       }},
      {"inside a chunk", starts[1] - 40, [](ChunkTail& t) { t.InChunk(40, false); }},
      {"after the last header", starts[3] + kChunkHeaderLong,
       [&](ChunkTail& t) { t.AfterHeader(ParseChunkHeader(&stream[starts[3]])); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkTail tail(kChunkHeaderLong, 1);
    c.stopped(tail);
    size_t endedAt = 0;
    for (size_t at = c.from; at < stream.size() && endedAt == 0; ++at)
      if (tail.Passed({&stream[at], 1})) endedAt = at + 1;
    EXPECT_EQ(endedAt, stream.size());
  }
  // Two sides due: the second side's chunks follow the first's.
  auto twoSides = stream;
  twoSides.insert(twoSides.end(), stream.begin(), stream.end());
  ChunkTail tail(kChunkHeaderLong, 2);
  EXPECT_FALSE(tail.Passed({twoSides.data(), stream.size()}));
  EXPECT_TRUE(tail.Passed({twoSides.data() + stream.size(), stream.size()}));
  // The header the receiver read last may announce an empty last chunk (a
  // scanner ending its page at the cancel): the page is over with nothing
  // more to come; any other header leaves it to come.
  for (const bool last : {true, false}) {
    ChunkTail announced(kChunkHeaderLong, 1);
    announced.AfterHeader(ParseChunkHeader(MakeChunkHeader(kChunkHeaderLong, 0, last, 0).data()));
    EXPECT_EQ(announced.Passed({}), last);
  }
}

// A failure inside the decoder's thread (here a library call of the page's
// row callback, the size of a file that is a folder) fails the page with the
// engine's code for a failure inside; the process lives on, and what the
// scanner still sends is read to the last chunk.
TEST(JpegTransfer, AFailureInsideTheDecoderThreadFailsThePage) {
  test::TempFolder dir;
  StreamChannel channel(Chunked(Jpeg(Pattern(64, 64)), {100, 200, 300}));
  Page page(64, 64, 3);
  page.sink.stored = [&dir](size_t) { test::SizeOfAFolder(dir.path()); };
  EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), scan::kScanColourTable);
  EXPECT_EQ(channel.left(), 0u);
}

// A receiver whose channel fails by an exception partway through the page (a
// library call that throws) passes it on to the export's guard, and the
// decoder, still waiting for chunks, is not left waiting for ever.
TEST(JpegTransfer, AReceiverLeftByAnExceptionEndsItsDecoder) {
  test::TempFolder dir;
  class FailingChannel : public StreamChannel {
   public:
    FailingChannel(std::vector<uint8_t> stream, const std::filesystem::path& folder)
        : StreamChannel(std::move(stream)), folder_(folder) {}
    int Read(uint8_t* buffer, size_t size, size_t& got) override {
      if (++reads_ == 3) test::SizeOfAFolder(folder_);
      return StreamChannel::Read(buffer, size, got);
    }

   private:
    std::filesystem::path folder_;
    int reads_ = 0;
  } channel(Chunked(Jpeg(Pattern(64, 64)), {100, 200, 300}), dir.path());
  Page page(64, 64, 3);
  EXPECT_THROW(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), std::filesystem::filesystem_error);
}

// Once the decoder has ended (here it refused a frame of 65500 x 65500), the
// rest of the page is read and thrown away, never kept.
TEST(JpegTransfer, NothingIsKeptOnceTheDecoderHasEnded) {
  Page page(2480, 3508, 3);
  ChunkQueue queue;
  queue.Push(HostileStream(false));
  JpegPageDecoder decoder(queue, page.sink);
  decoder.Join();
  ASSERT_TRUE(decoder.Aborted());
  for (int i = 0; i < 64; ++i) queue.Push(std::vector<uint8_t>(size_t{1} << 20, 0x5A));
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(decoder.End(0, false), kScanPageUndecodable);
}

// A page's JPEG bytes are bounded by its raw size: filler behind a refused
// header ends the page at twice the raw bytes and the slack, not at a fixed
// size whatever page was asked for.
TEST(JpegTransfer, APagesBytesAreBoundedByItsRawSize) {
  Page page(64, 64, 3);
  const size_t bound = MaxJpegPageBytes(page.buffer.size());
  std::vector<uint8_t> stream = Chunked(HostileStream(false), {});
  stream.back() = 0;  // the header's chunk is not the last
  std::vector<uint8_t> filler(size_t{1} << 16, 0x5A);
  for (size_t sent = 0; sent <= bound; sent += filler.size()) {
    const auto header = MakeChunkHeader(kChunkHeaderLong, static_cast<uint32_t>(filler.size()), false, 0);
    stream.insert(stream.end(), header.begin(), header.end());
    stream.insert(stream.end(), filler.begin(), filler.end());
  }
  StreamChannel channel(stream);
  EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), scan::kScanChannel);
  EXPECT_GT(channel.left(), 0u) << "the page ended at its bound";
  EXPECT_LT(stream.size() - channel.left(), bound + 2 * (filler.size() + kChunkHeaderLong));
}

// A stream that stops early yet ends in an end marker (a device that ends its
// image properly when it stops mid-page) is not a whole page: libjpeg would
// make up the missing rows. Nor is a small stream whose frame claims a whole
// A4 page with a restart marker after every block.
TEST(JpegTransfer, AStreamThatEndsEarlyIsNotAWholePage) {
  const int width = 2480, height = 3508;  // A4 at 300 dpi
  const auto photo = devsim::scanner::Scanner::EncodeJpeg(
      devsim::scanner::Scanner::PatternPage(width, height, true, false, devsim::scanner::PageContent::Photo), width,
      height, true, 90);
  std::vector<uint8_t> halfCut(photo.begin(), photo.begin() + static_cast<ptrdiff_t>(photo.size() / 2));
  halfCut.insert(halfCut.end(), {0xFF, 0xD9});

  std::vector<uint8_t> claimsA4;
  EXPECT_TRUE(JpegEncodeToMemory(claimsA4, Pattern(64, 64), {{1, 90}}));
  for (size_t i = 0; i + 9 < claimsA4.size(); ++i)
    if (claimsA4[i] == 0xFF && claimsA4[i + 1] == 0xC0) {
      claimsA4[i + 5] = height >> 8, claimsA4[i + 6] = height & 0xFF;
      claimsA4[i + 7] = width >> 8, claimsA4[i + 8] = width & 0xFF;
      const uint8_t restartEveryBlock[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01};
      claimsA4.insert(claimsA4.begin() + static_cast<ptrdiff_t>(i), std::begin(restartEveryBlock),
                      std::end(restartEveryBlock));
      break;
    }
  for (const auto& [name, stream] :
       {std::pair{"half an A4 photograph", halfCut}, std::pair{"64 x 64 as A4", claimsA4}}) {
    SCOPED_TRACE(name);
    StreamChannel channel(Chunked(stream, {stream.size() / 3}));
    Page page(width, height, 3);
    EXPECT_EQ(ReceiveJpegPage(channel, kChunkHeaderLong, page.sink), kScanPageUndecodable);
    EXPECT_LT(page.sink.length, page.buffer.size());
    EXPECT_EQ(channel.left(), 0u);
  }
}

}  // namespace
}  // namespace pellam
