// JPEG page transfer: chunks behind small headers, decoded by a second thread
// while the transfer still runs.
#pragma once

#include <scan_common/scan_codes.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

struct jpeg_decompress_struct;
struct jpeg_source_mgr;

namespace pellam {

constexpr size_t kChunkHeaderLong = 20;  // families without open-job variant 1 or flag bit 3
constexpr size_t kChunkHeaderShort = 16;
constexpr size_t kMaxChunks = 768;
constexpr size_t kMaxChunkBytes = size_t{64} << 20;
// The JPEG bytes of a page of `rawBytes`: even noise at the highest quality
// comes to less than twice the raw bytes, and the headers, tables and the
// markers a decoder skips fit in the slack. Beyond that the page ends (-31).
constexpr size_t kJpegPageSlack = size_t{1} << 20;
constexpr size_t MaxJpegPageBytes(size_t rawBytes) { return 2 * rawBytes + kJpegPageSlack; }
// A page whose JPEG data could not be decoded whole (refused, broken, or
// ended before its last row, end marker or not) fails as data from the
// scanner that cannot be used: the channel's code, with the failure notice.
constexpr int kScanPageUndecodable = scan::kScanChannel;
// libjpeg's memory for one page: a progressive colour page keeps 6 bytes of
// coefficients per pixel; the tables and buffers of any page fit in the base.
constexpr size_t kDecoderBytesPerPixel = 8;
constexpr size_t kDecoderBaseMemory = size_t{16} << 20;
constexpr size_t kMaxDecoderMemory = size_t{2} << 30;

struct JpegChunkHeader {
  bool signatureOk = false;
  int32_t length = 0;
  bool last = false;
  uint8_t side = 0;  // 0 front, 1 back
};
JpegChunkHeader ParseChunkHeader(const uint8_t* header);
// The header the scanner puts ahead of each chunk (16 or 20 bytes).
std::vector<uint8_t> MakeChunkHeader(size_t headerSize, uint32_t length, bool last, uint8_t side);

// Rows decoded into the page buffer, and progress as the page grows.
struct PageSink {
  // The page asked for: a stream that declares a larger frame is refused.
  uint32_t width = 0;  // pixels
  uint32_t height = 0;
  uint8_t* data = nullptr;
  size_t capacity = 0;
  size_t length = 0;
  size_t rowBytes = 0;
  std::function<void(int percent)> progress;  // may be empty
  std::function<void(size_t length)> stored;  // after each row, the bytes stored so far; may be empty
};

// The chunks of one page, handed from the receiver to the decoder.
class ChunkQueue {
 public:
  void Push(std::vector<uint8_t> chunk);
  // No further chunk will come; the decoder ends once it has the rest.
  void Finish();
  // The decoder has ended: chunks pushed from now on are thrown away.
  void StopKeeping();
  // Blocks until a chunk is there (returned) or none will come (null); the
  // chunk returned before is freed.
  const std::vector<uint8_t>* Next();
  size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<uint8_t>> chunks_;  // stable addresses while pushing
  size_t next_ = 0;
  bool finished_ = false;
  bool keeping_ = true;
};

// Decodes one page on its own thread.
class JpegPageDecoder {
 public:
  JpegPageDecoder(ChunkQueue& queue, PageSink& sink);
  ~JpegPageDecoder();
  void Join();
  // No further chunk will come: waits for the decoder and answers the
  // receiver's `received` code; when that is 0 and the job was not
  // `cancelled`, kScanPageUndecodable for a page not decoded whole; and
  // kScanFailedInside when the decoder failed.
  int End(int received, bool cancelled);
  // The stream was refused or broken, or ended before its last row.
  bool Damaged() const { return damaged_.load(std::memory_order_acquire); }
  // True when libjpeg gave up on the stream (or the decoder failed).
  bool Aborted() const { return aborted_.load(std::memory_order_acquire); }
  // True when the decoder's work threw (a failure inside, not of the stream).
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  int RowsDecoded() const { return rows_; }

 private:
  void Run();
  // Inside libjpeg; false when the stream is refused.
  bool Decode(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source);
  ChunkQueue& queue_;
  PageSink& sink_;
  std::atomic<bool> aborted_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> damaged_{false};
  int rows_ = 0;
  std::vector<uint8_t> scanline_;
  std::thread thread_;
};

// The rest of a page's chunks as a drain sees them go by after a cancel:
// the page is over once the last chunk of each side still due has passed.
class ChunkTail {
 public:
  ChunkTail(size_t headerSize, int lastChunksDue) : header_(headerSize), lastDue_(lastChunksDue) {}
  // The receiver stopped inside a header, these bytes of it read.
  void InHeader(std::span<const uint8_t> read);
  // The receiver stopped inside a chunk, `left` bytes of it still to come.
  void InChunk(size_t left, bool last);
  // The receiver stopped after this header: its chunk, if it has one, is to come.
  void AfterHeader(const JpegChunkHeader& header);
  // Follows `bytes` thrown away: true once the page is over (with no bytes:
  // whether it is over already, its last chunk an empty one just announced).
  bool Passed(std::span<const uint8_t> bytes);

 private:
  std::vector<uint8_t> header_;
  size_t headerHave_ = 0;
  bool inChunk_ = false;
  size_t chunkLeft_ = 0;
  bool chunkLast_ = false;
  int lastDue_;
};

// Where a receiver reads the page from: the scanner's channel.
class ChunkChannel {
 public:
  virtual ~ChunkChannel() = default;
  // Fills `size` bytes (`got` says how many came): 0, a ScanErrorCode, or
  // kCutByCancel when the job was cancelled before they had all come.
  static constexpr int kCutByCancel = 1;
  virtual int Read(uint8_t* buffer, size_t size, size_t& got) = 0;
  virtual bool Cancelled() const = 0;
  // Throws away what still comes after a cancel, until `tail` shows the
  // page is over or the scanner falls quiet.
  virtual void Drain(ChunkTail& tail) = 0;
};

// Reads headers and their chunks until `lastChunks` chunks marked last have
// come, handing each to `take`; headers without the signature are skipped.
// More than kMaxChunks headers (skipped ones too) or `maxBytes` of chunk data
// end the page. 0 (also after a cancel,
// once the channel is drained) or a code.
using ChunkHandler =
    std::function<void(const JpegChunkHeader&, const std::vector<uint8_t>& header, std::vector<uint8_t>&& data)>;
int ReceiveChunks(ChunkChannel& channel, size_t headerSize, int lastChunks, size_t maxBytes, const ChunkHandler& take);

// Receives one side: headers of `headerSize` bytes and their chunks until the
// last chunk, decoding into `sink`. 0 (also after a cancel) or a code.
int ReceiveJpegPage(ChunkChannel& channel, size_t headerSize, PageSink& sink);

}  // namespace pellam
