// The kernel's side of the echo sockets, in a file of its own because the
// Winsock files cannot see the POSIX socket headers. Calls fail with -1 and
// errno, as the kernel's do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::echo::kernel {

// A pair of connected local datagram sockets.
int datagramPair(int fds[2]);
// An unprivileged ICMP socket that reports the time-to-live and the
// destination of what it receives; -1 when the machine refuses one.
int openIcmpSocket();

struct Received {
  long length = 0;         // of the whole message, also when `size` cut it short
  std::uint32_t from = 0;  // network byte order
  std::uint32_t to = 0;
  int ttl = 64;
};
// Receives one message from an ICMP socket; `peek` leaves it queued.
bool receive(int fd, void* buffer, std::size_t size, bool peek, Received& received);

}  // namespace platform::echo::kernel
