// One page of a scan job through the scan session, as the engine runs it,
// whatever the scanner sends: shared by the targets that play the scanner on
// the network and over USB. Every reply is taken whole or fails the step; the
// page decoder never writes past the page it was given.
#pragma once

#include <jpeg_transfer.h>
#include <scan_session.h>

#include <scan_common/scan_codes.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzz {

// The session's data channel as the engine's JPEG receivers read it.
class SessionChannel : public pellam::ChunkChannel {
 public:
  explicit SessionChannel(pellam::PScanSession& session) : session_(session) {}
  int Read(uint8_t* buffer, size_t size, size_t& got) override {
    const int code = session_.ReadData(buffer, size, &got);
    return code == 0 && got < size ? kCutByCancel : code;
  }
  bool Cancelled() const override { return false; }
  void Drain(pellam::ChunkTail& tail) override {
    session_.Drain([&tail](std::span<const uint8_t> bytes) { return tail.Passed(bytes); });
  }

 private:
  pellam::PScanSession& session_;
};

struct PageSize {
  uint32_t width, height;
};
// A business card, A5 and A4 at 100 to 300 dpi.
constexpr std::array<PageSize, 4> kPages{{{350, 200}, {583, 827}, {1240, 1754}, {2480, 3508}}};

// The job on an open port. `flags`: short chunk headers (bit 0), colour
// (bit 1), a status query first (bit 2), raw lines instead of JPEG (bit 3);
// `page` picks the page of kPages.
inline void ScanOnePage(pellam::PScanSession& session, uint8_t flags, uint8_t page) {
  const PageSize size = kPages[page % kPages.size()];
  if (flags & 4) {
    uint8_t status[12];
    if (session.QueryStatus(status) != scan::kScanOk) return;
  }
  if (session.OpenJob(0) != scan::kScanOk) return;
  if (!session.jobOpen()) __builtin_trap();
  pellam::DeviceArea area;
  area.resolution = 300;
  area.width = static_cast<int>(size.width);
  area.height = static_cast<int>(size.height);
  area.grey = (flags & 2) == 0;
  if (session.SendParameters(pellam::BuildParamBlock(0, area, (flags & 8) ? 0 : 1)) != scan::kScanOk) return;
  if (session.StartPage() != scan::kScanOk) return;

  std::vector<uint8_t> pixels(area.PageBytes());
  if (flags & 8) {
    // Raw lines: each read fills its line or fails; nothing lands past it.
    for (size_t line = 0; line < size.height; ++line) {
      size_t got = 0;
      if (session.ReadData(pixels.data() + line * area.BytesPerLine(), area.BytesPerLine(), &got) != 0) break;
      if (got != area.BytesPerLine()) __builtin_trap();
    }
  } else {
    pellam::PageSink sink;
    sink.width = size.width;
    sink.height = size.height;
    sink.rowBytes = area.BytesPerLine();
    sink.data = pixels.data();
    sink.capacity = pixels.size();
    SessionChannel channel(session);
    pellam::ReceiveJpegPage(channel, (flags & 1) ? pellam::kChunkHeaderShort : pellam::kChunkHeaderLong, sink);
    if (sink.length > sink.capacity || sink.length % sink.rowBytes != 0) __builtin_trap();
  }
  session.EndPage();
  session.EndJob();
}

}  // namespace fuzz
