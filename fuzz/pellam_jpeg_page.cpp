// Pellam's JPEG page transfer: the chunk stream as the scanner's data channel
// delivers it (headers, chunks, the JPEG page inside them), received and
// decoded into a page of a size a user asks for. scripts/run-fuzz bounds each
// input's time and memory: a stream that costs more than a page should fails.
#include <jpeg_transfer.h>

#include <scan_common/scan_codes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bytes of the fuzz input after its first two, read as the channel.
class InputChannel : public pellam::ChunkChannel {
 public:
  InputChannel(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = 0;
    if (size_ - at_ < size) return scan::kScanChannel;  // the scanner closed the connection
    std::memcpy(buffer, data_ + at_, size);
    at_ += size;
    got = size;
    return 0;
  }
  bool Cancelled() const override { return false; }
  void Drain(pellam::ChunkTail&) override { at_ = size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct PageSize {
  uint32_t width, height;
};
// Areas users scan: a business card, A5, Letter and A4 at 100 to 300 dpi.
constexpr std::array<PageSize, 6> kPages{
    {{350, 200}, {583, 827}, {850, 1100}, {1240, 1754}, {1275, 1650}, {2480, 3508}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: the header size (bit 0) and colour or grey (bit 1); byte 1: the page.
  const size_t headerSize = (data[0] & 1) ? pellam::kChunkHeaderShort : pellam::kChunkHeaderLong;
  const bool colour = (data[0] & 2) != 0;
  const PageSize page = kPages[data[1] % kPages.size()];

  pellam::PageSink sink;
  sink.width = page.width;
  sink.height = page.height;
  sink.rowBytes = size_t{page.width} * (colour ? 3 : 1);
  std::vector<uint8_t> pixels(sink.rowBytes * page.height);
  sink.data = pixels.data();
  sink.capacity = pixels.size();
  int lastPercent = -1;
  sink.progress = [&lastPercent](int percent) { lastPercent = std::max(lastPercent, percent); };
  size_t lastStored = 0;
  sink.stored = [&lastStored](size_t length) { lastStored = length; };

  InputChannel channel(data + 2, size - 2);
  pellam::ReceiveJpegPage(channel, headerSize, sink);
  // The decoder never writes past the page, and reports what it stored.
  if (sink.length > sink.capacity || sink.length % sink.rowBytes != 0 || lastStored != sink.length) __builtin_trap();
  return 0;
}
