// The setup library's block read over the network
// (`PDeviceSetting::RequestDeviceInfoFromNetwork`): the device's reply
// datagram, whatever it holds; only a reply with the block asked for counts.
#include "udp_peer.h"

#include <DeviceSetting.h>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UdpPeer device("127.0.0.32", 49999);
  device.Answer(data, size);
  constexpr int kNetworkBlock = 4;
  BYTE block[64];
  std::memset(block, 0xAA, sizeof block);
  if (PDeviceSetting::RequestDeviceInfoFromNetwork(L"127.0.0.1", kNetworkBlock, L"127.0.0.32", block, 64) &&
      block[4] != kNetworkBlock)
    __builtin_trap();
  return 0;
}
