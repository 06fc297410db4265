/*
 * Wraps the POSIX calls behind the echo sockets, so that the Winsock files never include the
 * socket headers. It provides a connected local datagram pair, an unprivileged ICMP datagram
 * socket with time-to-live and destination reporting switched on, and a recvmsg that unpacks the
 * sender, length, time-to-live and destination into Received.
 */
#include "echo_kernel.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::echo::kernel {

int datagramPair(int fds[2]) { return ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds); }

int openIcmpSocket() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  // The results are not checked, so the socket still opens without these options; Received then
  // keeps its default ttl of 64 and a `to` of 0.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  return fd;
}

bool receive(int fd, void* buffer, std::size_t size, bool peek, Received& received) {
  sockaddr_in from{};
  iovec data{buffer, size};
  alignas(cmsghdr) char control[256];
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // MSG_TRUNC makes the returned length that of the whole message even when `size` cut it short.
  const long length = ::recvmsg(fd, &message, MSG_TRUNC | (peek ? MSG_PEEK : 0));
  if (length < 0) return false;
  received.length = length;
  received.from = from.sin_addr.s_addr;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP) continue;
    if (c->cmsg_type == IP_TTL) std::memcpy(&received.ttl, CMSG_DATA(c), sizeof received.ttl);
    if (c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      received.to = info.ipi_addr.s_addr;
    }
  }
  return true;
}

}  // namespace platform::echo::kernel
