// The datagram socket of the scanner search and checks: the one place that
// speaks Winsock, so that the programs' network library can take its place.
#pragma once

#include <win/winsock.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorra {

// Winsock started for the object's lifetime.
class SocketSession {
 public:
  SocketSession();
  ~SocketSession();
  SocketSession(const SocketSession&) = delete;
  SocketSession& operator=(const SocketSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

struct Datagram {
  std::vector<uint8_t> bytes;
  sockaddr_storage from{};
  int fromLength = 0;
};

class DatagramSocket {
 public:
  explicit DatagramSocket(int family);
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  bool valid() const { return socket_ != INVALID_SOCKET; }
  bool EnableBroadcast();
  bool MakeNonBlocking();
  bool Bind(const sockaddr* address, int length);
  bool SendTo(const std::vector<uint8_t>& bytes, const sockaddr* to, int length);
  // Waits at most `milliseconds` for a datagram: nothing when none came,
  // and `error` set when the wait or the receive failed.
  std::optional<Datagram> Receive(int milliseconds, size_t maxBytes, bool& error);

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

// Numeric addresses: the text of a socket address (IPv6 with its "%zone"
// when it has one; no port), and a socket address from text and port.
std::string AddressText(const sockaddr* address, int length);
std::optional<sockaddr_storage> NumericAddress(const std::string& text, int family, uint16_t port, int* length);

}  // namespace quorra
