// Pellam's job protocol on the scanner's TCP data channel, through the scan
// session's own socket code: the status reply, the open-job reply, then a
// page as the chunk stream (chunk headers, the JPEG page inside) or as raw
// lines, all from a scripted scanner on a loopback address of its own that
// sends the fuzz input and ends the stream. Every reply is taken whole or
// fails the step; the page decoder never writes past the page it was given.
// scripts/run-fuzz bounds each input's time and memory as for the JPEG page.
#include "tcp_peer.h"

#include <jpeg_transfer.h>
#include <scan_session.h>

#include <scan_common/scan_codes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// The session's data channel as the engine's JPEG receivers read it.
class SessionChannel : public pellam::ChunkChannel {
 public:
  explicit SessionChannel(pellam::PScanSession& session) : session_(session) {}
  int Read(uint8_t* buffer, size_t size) override {
    size_t received = 0;
    const int code = session_.ReadData(buffer, size, &received);
    return code == 0 && received < size ? kCutByCancel : code;
  }
  bool Cancelled() const override { return false; }
  void Drain() override { session_.Drain(); }

 private:
  pellam::PScanSession& session_;
};

struct PageSize {
  uint32_t width, height;
};
// A business card, A5 and A4 at 100 to 300 dpi.
constexpr std::array<PageSize, 4> kPages{{{350, 200}, {583, 827}, {1240, 1754}, {2480, 3508}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TcpPeer scanner("127.0.0.34", 53550);
  if (size < 2) return 0;
  // Byte 0: short chunk headers (bit 0), colour (bit 1), a status query first
  // (bit 2), raw lines instead of JPEG (bit 3), the open-job form (bits 4-5);
  // byte 1: the page. The rest is what the scanner sends.
  const uint8_t flags = data[0];
  const PageSize page = kPages[data[1] % kPages.size()];
  scanner.Answer(data + 2, size - 2);

  pellam::tagProjectInfo family = pellam::BuiltInProjects().front();
  family.openJobVariant = (flags >> 4) % 3;
  pellam::PScanSession session;
  if (session.SelectPort(L"127.0.0.34", family) != 1 || !session.port().Open(L"127.0.0.1")) __builtin_trap();
  if (flags & 4) {
    uint8_t status[12];
    if (session.QueryStatus(status) != scan::kScanOk) return 0;
  }
  if (session.OpenJob(0) != scan::kScanOk) return 0;
  if (!session.jobOpen()) __builtin_trap();
  pellam::DeviceArea area;
  area.resolution = 300;
  area.width = static_cast<int>(page.width);
  area.height = static_cast<int>(page.height);
  area.grey = (flags & 2) == 0;
  if (session.SendParameters(pellam::BuildParamBlock(0, area, (flags & 8) ? 0 : 1)) != scan::kScanOk) return 0;
  if (session.StartPage() != scan::kScanOk) return 0;

  std::vector<uint8_t> pixels(area.PageBytes());
  if (flags & 8) {
    // Raw lines: each read fills its line or fails; nothing lands past it.
    for (size_t line = 0; line < page.height; ++line) {
      size_t got = 0;
      if (session.ReadData(pixels.data() + line * area.BytesPerLine(), area.BytesPerLine(), &got) != 0) break;
      if (got != area.BytesPerLine()) __builtin_trap();
    }
  } else {
    pellam::PageSink sink;
    sink.width = page.width;
    sink.height = page.height;
    sink.rowBytes = area.BytesPerLine();
    sink.data = pixels.data();
    sink.capacity = pixels.size();
    SessionChannel channel(session);
    pellam::ReceiveJpegPage(channel, (flags & 1) ? pellam::kChunkHeaderShort : pellam::kChunkHeaderLong, sink);
    if (sink.length > sink.capacity || sink.length % sink.rowBytes != 0) __builtin_trap();
  }
  session.EndPage();
  session.EndJob();
  return 0;
}
