// A device that answers each datagram it receives on a loopback address and
// port with the fuzz input, for the targets that feed a program's own socket
// code (its sends, waits, sender checks and reply checks) with hostile
// replies. The layer's clock runs fast, so that a refused reply's waits and
// retries cost microseconds instead of seconds. POSIX sockets stay in
// udp_peer.cpp: the programs' code under test speaks Winsock.
#pragma once

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzz {

class UdpPeer {
 public:
  // Binds `address`:`port` (aborts when it cannot: run in a network namespace
  // of its own) and answers on a thread of its own.
  UdpPeer(const char* address, uint16_t port);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  // The reply to every request from now on.
  void Answer(const uint8_t* data, size_t size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fuzz
