// Tavrin's ping before it sets a device's address (`PingHost`): whatever ICMP
// message comes back to its echo request, through the layer's raw ICMP socket
// and the program's reply check (`IsReplyTo`).
#include "udp_peer.h"

#include <Src/AddressSetting.h>
#include <platform/echo.h>
#include <win/winsock.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<BYTE> answer;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  platform::echo::setResponder([](DWORD, const std::vector<BYTE>& request) -> std::optional<platform::echo::Answer> {
    platform::echo::Answer reply;
    reply.from = inet_addr("127.0.0.41");
    reply.icmp = answer;
    // An ICMP code with its low bit set carries the request's identifier and
    // sequence number, so that the fuzzer reaches the accepted reply too.
    if (reply.icmp.size() >= 8 && (reply.icmp[1] & 1) && request.size() >= 8)
      std::copy(request.begin() + 4, request.begin() + 8, reply.icmp.begin() + 4);
    return reply;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  answer.assign(data, data + size);
  const int result = PingHost(1, "127.0.0.41");
  // An echo reply with the request's own numbers that fits the program's
  // buffer (324 bytes with the 20-byte IPv4 header) is an answer; a message
  // of another type, or too short to be an echo reply, is none.
  const bool echoOfThisRequest = size >= 8 && size <= 304 && data[0] == 0 && (data[1] & 1);
  if (echoOfThisRequest && result != 1) __builtin_trap();
  if ((size < 8 || data[0] != 0) && result != 0) __builtin_trap();
  if (result != 0 && result != 1) __builtin_trap();
  return 0;
}
