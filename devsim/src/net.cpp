#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

void Fd::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::optional<Endpoint> endpointOf(const std::string& address, std::uint16_t port) {
  Endpoint e;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&e.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&e.address);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    e.length = sizeof(sockaddr_in);
    return e;
  }
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    e.length = sizeof(sockaddr_in6);
    return e;
  }
  return std::nullopt;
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
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  if (e.family() == AF_UNIX) return "unix";
  return "?";
}

namespace {

Fd openBound(const Endpoint& where, int type, std::string& error) {
  Fd fd(socket(where.family(), type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  int on = 1;
  // A listener may rebind over connections still in TIME_WAIT; a datagram
  // socket must not share its port with another device.
  if (type == SOCK_STREAM) setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (where.family() == AF_INET6) setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(fd.get(), where.sa(), where.length) != 0) {
    error = "bind " + describe(where) + ": " + std::strerror(errno);
    return {};
  }
  return fd;
}

}  // namespace

Fd openUdp(const Endpoint& where, std::string& error) { return openBound(where, SOCK_DGRAM, error); }

Fd openTcpListener(const Endpoint& where, std::string& error) {
  Fd fd = openBound(where, SOCK_STREAM, error);
  if (fd && listen(fd.get(), 16) != 0) {
    error = std::string("listen: ") + std::strerror(errno);
    return {};
  }
  return fd;
}

Fd openUnixListener(const std::string& path, std::string& error) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "socket path too long: " + path;
    return {};
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) unlink(path.c_str());  // left by an earlier run
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd.get(), 16) != 0) {
    error = "bind " + path + ": " + std::strerror(errno);
    return {};
  }
  return fd;
}

}  // namespace devsim
