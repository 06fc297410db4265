/*
 * Answers each datagram that reaches a bound loopback UDP socket with the latest reply bytes, from
 * a thread of its own. The constructor binds and starts Serve; Answer replaces the reply under the
 * mutex that Serve holds while sending; the destructor sets stop and joins.
 */
#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace fuzz {

struct UdpPeer::Impl {
  int fd = -1;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<uint8_t> reply;
  std::thread thread;

  void Serve() {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      // The 20 ms wait bounds how long the destructor's stop takes to be seen.
      if (::poll(&p, 1, 20) != 1) continue;
      uint8_t request[2048];
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      // The request's bytes are ignored; only its sender is used.
      if (::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) continue;
      std::lock_guard lock(mutex);
      ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
    }
  }
};

UdpPeer::UdpPeer(const char* address, uint16_t port) : impl_(std::make_unique<Impl>()) {
  impl_->fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  if (impl_->fd < 0 || ::bind(impl_->fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) std::abort();
  impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

UdpPeer::~UdpPeer() {
  impl_->stop = true;
  impl_->thread.join();
  ::close(impl_->fd);
}

void UdpPeer::Answer(const uint8_t* data, size_t size) {
  std::lock_guard lock(impl_->mutex);
  impl_->reply.assign(data, data + size);
}

}  // namespace fuzz
