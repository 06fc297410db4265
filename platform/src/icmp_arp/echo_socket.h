// The raw ICMP sockets that win/winsock.h hands to the layer's echo
// (platform/echo.h). They follow the kernel's calling convention (-1 and
// errno), so that Winsock maps their failures as it maps the kernel's.
#pragma once

#include <win/winsock.h>

#include <cstddef>
#include <memory>

namespace platform::echo {

class EchoSocket {
 public:
  virtual ~EchoSocket() = default;
  // Sends the ICMP message `data` to `to`; its length, or -1.
  virtual long sendTo(const void* data, std::size_t length, const sockaddr* to, int toLength) = 0;
  // Receives one IPv4 datagram as a raw socket does; its whole length, which
  // may exceed `length` (the datagram is then cut), or -1.
  virtual long receiveFrom(void* buffer, std::size_t length, bool peek, sockaddr* from, int* fromLength) = 0;
};

// A new raw ICMP socket, or INVALID_SOCKET with WSAEACCES when nothing can answer.
SOCKET openEchoSocket();
// The echo socket behind `s`, or null for any other socket.
std::shared_ptr<EchoSocket> echoSocket(SOCKET s);
// Forgets `s` before it is closed; nothing for other sockets.
void forgetEchoSocket(SOCKET s);

}  // namespace platform::echo
