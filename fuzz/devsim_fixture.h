// The simulated device the devsim targets talk to, over its real sockets: its
// network services on a loopback address of the target's own (kDeviceAddress,
// defined before this header; scripts/run-fuzz also gives each target a
// network namespace), its USB printer and still-image interfaces on Unix
// sockets in the fuzzer's workspace, and its scanner.
#pragma once

#include "fuzz_support.h"

#include <devsim/device.h>
#include <devsim_scanner/device_hook.h>
#include <devsim_scanner/scanner.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

struct SimulatedDevice {
  devsim::Device device;
  devsim::scanner::Scanner scanner;
  std::string usbPrinter = (Workspace() / "usb-printer").string();
  std::string usbScanner = (Workspace() / "usb-scanner").string();

  SimulatedDevice() {
    devsim::scanner::AnswerOnSearchPort(device, scanner);
    if (!device.start(kDeviceAddress) || !device.serveUsbPrinter(usbPrinter) ||
        !device.serveUsbInterface(usbScanner, devsim::scanner::StillImageHandler(scanner)))
      std::abort();  // no namespace of its own, or the ports are taken
  }
};

inline SimulatedDevice& Device() {
  static SimulatedDevice device;
  return device;
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {
    if (fd_ < 0) std::abort();
  }
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Whether `fd` became ready for `events` (POLLIN, POLLOUT) within `limit`.
// libFuzzer's timer interrupts a wait now and then (EINTR): the wait goes on
// for the time left.
inline bool Ready(int fd, short events, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// How long the device may take to answer before it counts as hung.
constexpr std::chrono::seconds kDeviceHangs{30};

inline sockaddr_in DeviceEndpoint(uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, kDeviceAddress, &to.sin_addr);
  return to;
}

// Sends `bytes` on a stream, ends the sending half and reads until the device
// closes: the device has then taken the whole input. Returns what came back.
inline std::vector<uint8_t> Exchange(const Socket& s, const uint8_t* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(s.fd(), data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the device closed early (a malformed frame, a refused text)
    sent += static_cast<size_t>(n);
  }
  ::shutdown(s.fd(), SHUT_WR);
  std::vector<uint8_t> received;
  uint8_t buffer[4096];
  for (;;) {
    if (!Ready(s.fd(), POLLIN, kDeviceHangs)) std::abort();  // the device hangs
    const ssize_t n = ::recv(s.fd(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.insert(received.end(), buffer, buffer + n);
  }
  return received;
}

// A connection to the device's `port`. A connect that libFuzzer's timer
// interrupts goes on by itself: its result is waited for, so that only a
// device that refuses the connection or does not take it in time counts.
inline Socket ConnectTcp(uint16_t port) {
  Socket s(::socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in to = DeviceEndpoint(port);
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return s;
  int error = errno;
  socklen_t length = sizeof error;
  if (error == EINTR && Ready(s.fd(), POLLOUT, kDeviceHangs) &&
      ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
    return s;
  std::abort();
}

inline Socket ConnectUnix(const std::string& path) {
  Socket s(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) std::abort();
  return s;
}

}  // namespace fuzz
