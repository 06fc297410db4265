// Quorra's scanner check on UDP 53550 (`CheckScannerIP` over ScannerSocket):
// the scanner's reply datagram, whatever it holds. Only a status reply (80
// bytes or more, byte 4 0x20) is taken; it fills the 80-byte status record
// and no more, and the device record made from it keeps its name inside its
// field. (A reply that comes after the check's last wait is not taken: so a
// status reply may go unanswered, never the other way round.)
#include "udp_peer.h"

#include <ModuleSettings.h>
#include <ScannerDiscovery.h>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  QuorraConfig().RequestPrefix = {79, 82, 86, 78, 0, 0, 0, 0};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UdpPeer scanner("127.0.0.34", kScannerPort);
  scanner.Answer(data, size);
  ScannerSearch search;
  uint8_t reply[kStatusReplySize + 16];
  std::memset(reply, 0xAA, sizeof reply);
  const int answered = CheckScannerIP(search, L"127.0.0.34", reply);
  for (size_t i = kStatusReplySize; i < sizeof reply; ++i)
    if (reply[i] != 0xAA) __builtin_trap();
  const bool valid = size >= kStatusReplySize && data[4] == 0x20;
  if (answered && !valid) __builtin_trap();
  if (!answered) return 0;
  if (std::memcmp(reply, data, kStatusReplySize) != 0) __builtin_trap();
  const tagDeviceInfo device = DeviceFromReply(kDeviceChecked, L"127.0.0.34", reply);
  if (DeviceName(device).size() >= kDeviceNameLength || DeviceAddress(device) != L"127.0.0.34") __builtin_trap();
  return 0;
}
