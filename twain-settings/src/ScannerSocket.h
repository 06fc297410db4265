// The datagram socket of the scanner search and checks, on the programs'
// socket library: a socket that sends datagrams and receives them until the
// network falls quiet, and the numeric addresses of UDP port 53550.
#pragma once

#include <sockets/sockets.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorra {

struct Datagram {
  std::vector<uint8_t> bytes;
  sockets::Address from;
};

class DatagramSocket {
 public:
  explicit DatagramSocket(int family) : socket_(family, SOCK_DGRAM, IPPROTO_UDP) {}

  bool valid() const { return socket_.IsOpen(); }
  bool EnableBroadcast() { return sockets::EnableBroadcast(socket_.Get()); }
  bool MakeNonBlocking();
  bool Bind(const sockets::Address& address);
  bool SendTo(const std::vector<uint8_t>& bytes, const sockets::Address& to);
  // Datagrams of at most `maxBytes` until the network falls quiet or a limit
  // is reached (sockets::ReceiveUntilQuiet).
  sockets::QuietEnd ReceiveUntilQuiet(size_t maxBytes, const sockets::QuietLimits& limits, int& quiet,
                                      const std::function<bool(const sockets::Arrival&)>& handle) {
    return sockets::ReceiveUntilQuiet(socket_.Get(), maxBytes, limits, quiet, handle);
  }

 private:
  sockets::Socket socket_;
};

// A numeric address (IPv6 with or without its "%zone") of `family` with `port`.
std::optional<sockets::Address> NumericAddress(const std::string& text, int family, uint16_t port);

}  // namespace quorra
