// Small POSIX socket helpers of the device's services.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace devsim {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
  const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&address); }
  int family() const { return address.ss_family; }
};

// A numeric IPv4 or IPv6 address with a port.
std::optional<Endpoint> endpointOf(const std::string& address, std::uint16_t port);
// "127.0.0.5:49999" or "[::1]:53550".
std::string describe(const Endpoint& endpoint);

// Non-blocking sockets bound to `where`; invalid Fd and `error` on failure.
Fd openUdp(const Endpoint& where, std::string& error);
Fd openTcpListener(const Endpoint& where, std::string& error);
Fd openUnixListener(const std::string& path, std::string& error);
// A datagram socket that hears the search sent to every device: bound to
// 255.255.255.255, or to FF12::fb88:1 joined on the zone of `device` (a
// link-local IPv6 address); shared with the other devices on the machine.
Fd openSearchListener(const Endpoint& device, std::string& error);

void setNonBlocking(int fd);

}  // namespace devsim
