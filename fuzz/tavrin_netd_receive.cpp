// Tavrin's NETD search as it receives (`ReceiveIPv4Replies`): the replies that
// any host of the subnet may send, through the search's own waits, size
// limits, sender checks, de-duplication and bounds.
#include "udp_peer.h"

#include <Src/NetdSearch.h>
#include <win/text.h>
#include <win/winsock.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FastClock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::UdpPeer host("127.0.0.52", 53550);
  host.Answer(data, size);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr("127.0.0.51");
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) __builtin_trap();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53550);
  to.sin_addr.s_addr = inet_addr("127.0.0.52");
  // Three requests, so that the same host answers more than once.
  const char request[12] = {'N', 'E', 'T', 'D', 0x20};
  for (int i = 0; i < 3; ++i) sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  NetdDevices devices;
  ReceiveIPv4Replies(s, local.sin_addr.s_addr, inet_addr("255.0.0.0"), devices);
  closesocket(s);
  // One host is one device at most, with the model its reply names; a reply
  // larger than the search's buffer is no reply.
  if (devices.size() > 1) __builtin_trap();
  if (!devices.empty()) {
    const auto model = NetdModelOf(std::span<const char>(reinterpret_cast<const char*>(data), size));
    if (!model || size > 600 || std::wstring(devices[0].address) != L"127.0.0.52" ||
        std::string(CW2A(devices[0].model)) != *model)
      __builtin_trap();
  }
  return 0;
}
