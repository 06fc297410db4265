// Pellam's status request on UDP 53550, as discovery and the scan session's
// side channel make it (`ExchangePortStatus`): the scanner's reply datagram,
// whatever it holds; a taken reply fills the 80-byte status record and no more.
#include "udp_peer.h"

#include <net_helpers.h>
#include <scan_session.h>

#include <scan_common/scan_codes.h>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UdpPeer scanner("127.0.0.33", 53550);
  static const std::vector<pellam::tagProjectInfo> families = pellam::BuiltInProjects();
  scanner.Answer(data, size);
  SOCKET s = INVALID_SOCKET;
  if (!pellam::net::OpenUdpSocket(L"127.0.0.1", AF_INET, s)) __builtin_trap();
  constexpr size_t kStatus = sizeof(scan::tagPortStatus);
  uint8_t status[kStatus + 16];
  std::memset(status, 0xAA, sizeof status);
  pellam::ExchangePortStatus(s, AF_INET, L"127.0.0.33", pellam::StatusRequest(families[0], 1), status);
  for (size_t i = kStatus; i < sizeof status; ++i)
    if (status[i] != 0xAA) __builtin_trap();
  return 0;
}
