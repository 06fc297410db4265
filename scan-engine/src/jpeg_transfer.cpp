#include "jpeg_transfer.h"
#include "le_bytes.h"

#include "contained.h"
#include "jpeg_errors.h"

#include <scan_common/scan_codes.h>

#include <algorithm>
#include <cstring>

namespace pellam {

namespace {

constexpr char kSignature[8] = {'T', 'W', 'A', 'I', 'N', 'J', 'P', 'G'};

}  // namespace

JpegChunkHeader ParseChunkHeader(const uint8_t* h) {
  JpegChunkHeader header;
  header.signatureOk = std::memcmp(h, kSignature, sizeof kSignature) == 0;
  header.length = static_cast<int32_t>(GetLe32(h + 8));
  header.last = h[12] == 0x80;
  header.side = h[13];
  return header;
}

std::vector<uint8_t> MakeChunkHeader(size_t headerSize, uint32_t length, bool last, uint8_t side) {
  std::vector<uint8_t> h(headerSize, 0);
  std::memcpy(h.data(), kSignature, sizeof kSignature);
  PutLe32(&h[8], length);
  h[12] = last ? 0x80 : 0;
  h[13] = side;
  return h;
}

void ChunkQueue::Push(std::vector<uint8_t> chunk) {
  {
    std::lock_guard lock(mutex_);
    if (!keeping_) return;
    chunks_.push_back(std::move(chunk));
  }
  ready_.notify_one();
}

void ChunkQueue::StopKeeping() {
  std::lock_guard lock(mutex_);
  keeping_ = false;
  std::deque<std::vector<uint8_t>>().swap(chunks_);
  next_ = 0;
}

void ChunkQueue::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  ready_.notify_one();
}

const std::vector<uint8_t>* ChunkQueue::Next() {
  std::unique_lock lock(mutex_);
  // The decoder is done with the chunk it had: its memory goes at once.
  if (next_ > 0) std::vector<uint8_t>().swap(chunks_[next_ - 1]);
  ready_.wait(lock, [this] { return next_ < chunks_.size() || finished_; });
  if (next_ < chunks_.size()) return &chunks_[next_++];
  return nullptr;
}

size_t ChunkQueue::Count() const {
  std::lock_guard lock(mutex_);
  return chunks_.size();
}

namespace {

// libjpeg's source manager over the chunk queue.
struct ChunkSource {
  jpeg_source_mgr manager{};
  ChunkQueue* queue = nullptr;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = nullptr;
  cinfo->src->bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<ChunkSource*>(cinfo->src);
  for (;;) {
    const std::vector<uint8_t>* chunk = source->queue->Next();
    if (!chunk) {
      // No more data will come: end the image and suspend, so the decoder
      // stops adding rows.
      source->manager.next_input_byte = kEndOfImage;
      source->manager.bytes_in_buffer = sizeof kEndOfImage;
      return FALSE;
    }
    if (chunk->empty()) continue;
    source->manager.next_input_byte = chunk->data();
    source->manager.bytes_in_buffer = chunk->size();
    return TRUE;
  }
}

// Marker data that libjpeg does not read may reach across chunks.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  while (count > 0) {
    if (src->bytes_in_buffer == 0 && !FillInputBuffer(cinfo)) return;
    const size_t step = std::min(static_cast<size_t>(count), src->bytes_in_buffer);
    src->next_input_byte += step;
    src->bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

void TermSource(j_decompress_ptr cinfo) { cinfo->src->bytes_in_buffer = 0; }

}  // namespace

JpegPageDecoder::JpegPageDecoder(ChunkQueue& queue, PageSink& sink)
    : queue_(queue), sink_(sink), thread_([this] {
        if (!Contained([this] { Run(); })) {
          failed_.store(true, std::memory_order_release);
          aborted_.store(true, std::memory_order_release);
        }
        // Whatever still comes for this page is read and thrown away.
        queue_.StopKeeping();
      }) {}

// A receiver that leaves by an exception must not leave the decoder waiting
// for chunks.
JpegPageDecoder::~JpegPageDecoder() {
  queue_.Finish();
  Join();
}

void JpegPageDecoder::Join() {
  if (thread_.joinable()) thread_.join();
}

int JpegPageDecoder::End(int received, bool cancelled) {
  // Also after the last chunk: a stream without an end marker must not keep
  // the decoder waiting.
  queue_.Finish();
  Join();
  if (Failed()) return kScanFailedInside;
  return received == 0 && !cancelled && Damaged() ? kScanPageUndecodable : received;
}

void JpegPageDecoder::Run() {
  jpeg_decompress_struct cinfo{};
  JumpingJpegErrors errors;
  ChunkSource source;
  cinfo.err = InstallJumpingErrors(errors);
  struct Destroyed {
    jpeg_decompress_struct& cinfo;
    ~Destroyed() { jpeg_destroy_decompress(&cinfo); }
  } destroyed{cinfo};
  source.queue = &queue_;
  source.manager.init_source = InitSource;
  source.manager.fill_input_buffer = FillInputBuffer;
  source.manager.skip_input_data = SkipInputData;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = TermSource;
  if (!CallJpeg(errors, [&] { return Decode(cinfo, source.manager); })) aborted_.store(true, std::memory_order_release);
  if (Aborted() || errors.damagedData > 0) damaged_.store(true, std::memory_order_release);
}

bool JpegPageDecoder::Decode(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source) {
  jpeg_create_decompress(&cinfo);
  cinfo.src = &source;
  // Whatever the stream declares, libjpeg may take no more than a page of the
  // requested size needs (a progressive page's coefficients at most); beyond
  // that its allocations fail through the error exit.
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<size_t>(
      kMaxDecoderMemory, size_t{sink_.width} * sink_.height * kDecoderBytesPerPixel + kDecoderBaseMemory));
  int header;
  while ((header = jpeg_read_header(&cinfo, TRUE)) == JPEG_HEADER_TABLES_ONLY) {
  }
  if (header == JPEG_SUSPENDED) {
    damaged_.store(true, std::memory_order_release);  // no image at all
    return true;
  }
  // A frame larger than the page asked for is refused before anything is
  // allocated for it.
  if (cinfo.image_width > sink_.width || cinfo.image_height > sink_.height) return false;
  if (!jpeg_start_decompress(&cinfo)) return true;
  const size_t scanlineBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  scanline_.assign(scanlineBytes, 0);
  const size_t copy = std::min(scanlineBytes, sink_.rowBytes);
  // Rows stop once the page is full, whatever the stream says, and at the
  // first sign that the data is damaged or ended early: libjpeg would make
  // up the rest.
  const auto& errors = *reinterpret_cast<const JumpingJpegErrors*>(cinfo.err);
  while (cinfo.output_scanline < cinfo.output_height && sink_.rowBytes <= sink_.capacity - sink_.length) {
    // A scanline as wide as the page row goes straight into the page; a
    // narrower one is padded with black.
    const bool whole = scanlineBytes == sink_.rowBytes;
    JSAMPROW row = whole ? sink_.data + sink_.length : scanline_.data();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      damaged_.store(true, std::memory_order_release);  // the data ended before this row
      break;
    }
    if (errors.damagedData > 0) break;
    if (!whole) {
      std::memcpy(sink_.data + sink_.length, scanline_.data(), copy);
      std::memset(sink_.data + sink_.length + copy, 0, sink_.rowBytes - copy);
    }
    sink_.length += sink_.rowBytes;
    if (sink_.stored) sink_.stored(sink_.length);
    ++rows_;
    if (sink_.progress) sink_.progress(static_cast<int>(100.0 * cinfo.output_scanline / cinfo.output_height));
  }
  if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
  return true;
}

void ChunkTail::InHeader(std::span<const uint8_t> read) {
  headerHave_ = std::min(read.size(), header_.size());
  std::copy_n(read.begin(), headerHave_, header_.begin());
}

void ChunkTail::InChunk(size_t left, bool last) {
  inChunk_ = true;
  chunkLeft_ = left;
  chunkLast_ = last;
}

void ChunkTail::AfterHeader(const JpegChunkHeader& header) {
  // Headers without the signature are skipped, as the receiver skips them.
  if (header.signatureOk && header.length >= 0) InChunk(static_cast<size_t>(header.length), header.last);
}

bool ChunkTail::Passed(std::span<const uint8_t> bytes) {
  size_t at = 0;
  for (;;) {
    if (lastDue_ <= 0) return true;
    if (inChunk_) {
      const size_t skip = std::min(chunkLeft_, bytes.size() - at);
      chunkLeft_ -= skip;
      at += skip;
      if (chunkLeft_ > 0) return false;
      inChunk_ = false;
      if (chunkLast_) --lastDue_;
      continue;
    }
    if (at == bytes.size()) return false;
    const size_t take = std::min(header_.size() - headerHave_, bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), take,
                header_.begin() + static_cast<ptrdiff_t>(headerHave_));
    headerHave_ += take;
    at += take;
    if (headerHave_ < header_.size()) return false;
    headerHave_ = 0;
    AfterHeader(ParseChunkHeader(header_.data()));
  }
}

int ReceiveChunks(ChunkChannel& channel, size_t headerSize, int lastChunks, size_t maxBytes, const ChunkHandler& take) {
  std::vector<uint8_t> header(headerSize);
  size_t total = 0, count = 0;
  int lastSeen = 0;
  // After a cancel the rest of the page goes by unread: the drain follows
  // it from where the receiver stopped.
  auto drained = [&](auto stoppedAt) {
    ChunkTail tail(headerSize, lastChunks - lastSeen);
    stoppedAt(tail);
    channel.Drain(tail);
    return scan::kScanOk;
  };
  for (;;) {
    size_t got = 0;
    if (const int code = channel.Read(header.data(), header.size(), got); code != 0)
      return code == ChunkChannel::kCutByCancel ? drained([&](ChunkTail& tail) {
        tail.InHeader({header.data(), got});
      })
                                                : code;
    const JpegChunkHeader h = ParseChunkHeader(header.data());
    if (channel.Cancelled()) return drained([&](ChunkTail& tail) { tail.AfterHeader(h); });
    // A count of headers or a length beyond what a page can hold ends the
    // page. A header without the signature is skipped but counted: a scanner
    // that sends nothing else ends its page too.
    if (++count > kMaxChunks) return scan::kScanChannel;
    if (!h.signatureOk) continue;
    if (h.length < 0 || static_cast<size_t>(h.length) > kMaxChunkBytes ||
        static_cast<size_t>(h.length) > maxBytes - total)
      return scan::kScanChannel;
    std::vector<uint8_t> chunk(static_cast<size_t>(h.length));
    // An empty chunk has nothing to read (and no buffer to read into).
    if (const int code = chunk.empty() ? 0 : channel.Read(chunk.data(), chunk.size(), got); code != 0)
      return code == ChunkChannel::kCutByCancel
                 ? drained([&](ChunkTail& tail) { tail.InChunk(chunk.size() - got, h.last); })
                 : code;
    total += chunk.size();
    take(h, header, std::move(chunk));
    // A cancel that comes with the whole last chunk finds nothing left to drain.
    if (h.last && ++lastSeen >= lastChunks) return scan::kScanOk;
    if (channel.Cancelled()) return drained([](ChunkTail&) {});
  }
}

int ReceiveJpegPage(ChunkChannel& channel, size_t headerSize, PageSink& sink) {
  ChunkQueue queue;
  JpegPageDecoder decoder(queue, sink);
  const int result = ReceiveChunks(channel, headerSize, 1, MaxJpegPageBytes(sink.capacity),
                                   [&](const JpegChunkHeader&, const std::vector<uint8_t>&,
                                       std::vector<uint8_t>&& data) { queue.Push(std::move(data)); });
  return decoder.End(result, channel.Cancelled());
}

}  // namespace pellam
