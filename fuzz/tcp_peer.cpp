#include "tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace fuzz {

struct TcpPeer::Impl {
  int fd = -1;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<uint8_t> stream;
  std::thread thread;

  void Serve() {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::vector<uint8_t> bytes;
      {
        std::lock_guard lock(mutex);
        bytes = stream;
      }
      // The program may close before it has read all: a failed send ends it.
      for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::send(c, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      // Read to the program's close, so that closing sends no reset that
      // could cut off replies it has not read yet.
      uint8_t sink[4096];
      while (::recv(c, sink, sizeof sink, 0) > 0) {
      }
      ::close(c);
    }
  }
};

TcpPeer::TcpPeer(const char* address, uint16_t port) : impl_(std::make_unique<Impl>()) {
  impl_->fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(impl_->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  inet_pton(AF_INET, address, &at.sin_addr);
  if (impl_->fd < 0 || ::bind(impl_->fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(impl_->fd, 4) != 0)
    std::abort();
  impl_->thread = std::thread([impl = impl_.get()] { impl->Serve(); });
}

TcpPeer::~TcpPeer() {
  impl_->stop = true;
  impl_->thread.join();
  ::close(impl_->fd);
}

void TcpPeer::Answer(const uint8_t* data, size_t size) {
  std::lock_guard lock(impl_->mutex);
  impl_->stream.assign(data, data + size);
}

}  // namespace fuzz
