// Tavrin's block query as the network reader makes it (`QueryReverseData`):
// the device's reply datagram, whatever it holds, then through the window's
// check that a slot holds a block that was read.
#include "udp_peer.h"

#include <DeviceBlocks.h>
#include <Src/BlockQuery.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UdpPeer device("127.0.0.31", 49999);
  device.Answer(data, size);
  BYTE block[64] = {};
  const int result = QueryReverseData("127.0.0.31", 0, static_cast<char>(127), block);
  // A good reply is a whole block with the head and number asked for.
  if (result == 64 && !BlockWasRead(BlockBytes(block, 64), 127)) __builtin_trap();
  if (result != 64 && result != -2 && result != 0 && result != -1) __builtin_trap();
  return 0;
}
