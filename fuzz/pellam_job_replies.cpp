// Pellam's job protocol on the scanner's TCP data channel, through the scan
// session's own socket code: the status reply, the open-job reply, then a
// page as the chunk stream (chunk headers, the JPEG page inside) or as raw
// lines, all from a scripted scanner on a loopback address of its own that
// sends the fuzz input and ends the stream. scripts/run-fuzz bounds each
// input's time and memory as for the JPEG page.
#include "pellam_scan_job.h"
#include "tcp_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TcpPeer scanner("127.0.0.34", 53550);
  if (size < 2) return 0;
  // Byte 0: the job's flags (fuzz::ScanOnePage) and the open-job form (bits
  // 4-5); byte 1: the page. The rest is what the scanner sends.
  const uint8_t flags = data[0];
  scanner.Answer(data + 2, size - 2);

  pellam::tagProjectInfo family = pellam::BuiltInProjects().front();
  family.openJobVariant = (flags >> 4) % 3;
  pellam::PScanSession session;
  if (session.SelectPort(L"127.0.0.34", family) != 1 || !session.port().Open(L"127.0.0.1")) __builtin_trap();
  fuzz::ScanOnePage(session, flags, data[1]);
  return 0;
}
