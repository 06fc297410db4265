/*
 * Socket helpers for the device: an owning descriptor wrapper, numeric address parsing, endpoint
 * text, and openers for UDP, search, TCP and Unix-domain listening sockets. Every opener returns
 * an empty Fd and fills `error` on failure. Because Fd closes what it holds, a socket created
 * before a failing step is closed on the early return.
 */
#include "net.h"

#include <devsim/block.h>
#include <platform/unix_socket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim {

Fd& Fd::operator=(Fd&& other) noexcept {
  // The self-assignment guard keeps the descriptor from closing itself. Otherwise the old
  // descriptor is closed, this one takes the other's, and the other is left holding -1.
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

void Fd::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// AI_NUMERICHOST and AI_NUMERICSERV prevent any name lookup, so a host name fails. An empty
// address also gives nullopt, and only the first result is used.
std::optional<Endpoint> endpointOf(const std::string& address, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (address.empty() || getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return std::nullopt;
  Endpoint e;
  std::memcpy(&e.address, found->ai_addr, found->ai_addrlen);
  e.length = found->ai_addrlen;
  freeaddrinfo(found);
  return e;
}

std::string describe(const Endpoint& e) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (e.family() == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(&e.address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  if (e.family() == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&e.address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    // A non-zero scope id is appended as a number, for example "[fe80::1%2]:1234".
    std::string zone = v6->sin6_scope_id ? "%" + std::to_string(v6->sin6_scope_id) : "";
    return "[" + std::string(text) + zone + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  // Unix endpoints are described only as "unix", without their path.
  if (e.family() == AF_UNIX) return "unix";
  return "?";
}

namespace {

Fd openBound(const Endpoint& where, int type, std::string& error, bool shared = false) {
  // Non-blocking for the event loop, and close-on-exec so child processes do not inherit the
  // socket.
  Fd fd(socket(where.family(), type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  int on = 1;
  // A listener may rebind over connections still in TIME_WAIT; a datagram
  // socket must not share its port with another device.
  if (type == SOCK_STREAM || shared) setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // IPV6_V6ONLY keeps an IPv6 socket from also taking the same IPv4 port.
  if (where.family() == AF_INET6) setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  // Returning an empty Fd here destroys `fd`, which closes the socket.
  if (bind(fd.get(), where.sa(), where.length) != 0) {
    error = "bind " + describe(where) + ": " + std::strerror(errno);
    return {};
  }
  return fd;
}

}  // namespace

Fd openUdp(const Endpoint& where, std::string& error) { return openBound(where, SOCK_DGRAM, error); }

Fd openSearchListener(const Endpoint& device, std::string& error) {
  if (device.family() == AF_INET) {
    // On IPv4 the search listener binds the broadcast address with SO_REUSEADDR, so it receives
    // search broadcasts sent to kSearchPort.
    auto group = endpointOf("255.255.255.255", kSearchPort);
    return openBound(*group, SOCK_DGRAM, error, true);
  }
  const auto* own = reinterpret_cast<const sockaddr_in6*>(&device.address);
  // A link-local multicast group can only be joined on a known interface, which comes from the
  // device address's zone.
  if (own->sin6_scope_id == 0) {
    error = "the IPv6 search group needs a link-local address with its zone";
    return {};
  }
  auto group = endpointOf("ff12::fb88:1", kSearchPort);
  // The device's zone is set on the group address, so the bind and the join use the same
  // interface.
  reinterpret_cast<sockaddr_in6*>(&group->address)->sin6_scope_id = own->sin6_scope_id;
  Fd fd = openBound(*group, SOCK_DGRAM, error, true);
  if (!fd) return fd;
  ipv6_mreq join{};
  join.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(&group->address)->sin6_addr;
  join.ipv6mr_interface = own->sin6_scope_id;
  if (setsockopt(fd.get(), IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof join) != 0) {
    error = std::string("join ff12::fb88:1: ") + std::strerror(errno);
    return {};
  }
  return fd;
}

Fd openTcpListener(const Endpoint& where, std::string& error) {
  Fd fd = openBound(where, SOCK_STREAM, error);
  // Backlog of 16 pending connections.
  if (fd && listen(fd.get(), 16) != 0) {
    error = std::string("listen: ") + std::strerror(errno);
    return {};
  }
  return fd;
}

Fd openUnixListener(const std::string& path, std::string& error) {
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  struct stat existing {};
  // lstat does not follow a symbolic link. Only an existing socket file is removed, so a path
  // holding any other kind of file makes the bind fail.
  if (lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
    unlink(path.c_str());  // left by an earlier run
  const int bound = platform::bindUnixSocket(fd.get(), path);
  if (bound != 0 || listen(fd.get(), 16) != 0) {
    // A non-zero result from bindUnixSocket is used as the error number; otherwise the error comes
    // from errno as set by listen.
    error = "bind " + path + ": " + std::strerror(bound != 0 ? bound : errno);
    return {};
  }
  return fd;
}

}  // namespace devsim
