// A scanner's data channel for the fuzz targets: listens on a loopback
// address and port and, for each connection, sends the fuzz input, ends its
// side of the stream and reads whatever the program sends until it closes.
// The program meets every reply in turn and then the end of the stream, never
// a wait. POSIX sockets stay in tcp_peer.cpp: the code under test speaks Winsock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

class TcpPeer {
 public:
  // Listens on `address`:`port` (aborts when it cannot: run in a network
  // namespace of its own) and serves on a thread of its own.
  TcpPeer(const char* address, uint16_t port);
  ~TcpPeer();
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  // The stream for the next connections.
  void Answer(const uint8_t* data, size_t size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fuzz
