/*
 * Runs a listening stream socket and its accepted connections on one EventLoop. The listener's
 * POLLIN calls accept, which watches each new socket so that its POLLIN calls readFrom; readFrom
 * appends the bytes to the connection's input and hands the connection to onData. Connections live
 * in connections_ under ids counted up from 1, and close removes them, unwatching the socket and
 * calling onClose before the Fd is destroyed. When idleTimeoutMs is nonzero, listen starts a sweep
 * that reschedules itself, and the shared alive_ flag keeps a queued sweep from running after
 * destruction.
 */
#include "stream_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace devsim {

StreamServer::StreamServer(EventLoop& loop, std::function<Fd(std::string&)> openListener, Limits limits,
                           Callbacks callbacks, std::function<void(const std::string&)> log)
    : loop_(loop),
      openListener_(std::move(openListener)),
      limits_(limits),
      callbacks_(std::move(callbacks)),
      log_(std::move(log)) {}

// Clearing the flag first turns any sweep already queued on the loop into a no-op.
StreamServer::~StreamServer() {
  *alive_ = false;
  pauseListening();
  for (auto& [id, c] : connections_) loop_.unwatch(c->fd.get());
}

bool StreamServer::listen(std::string& error) {
  listener_ = openListener_(error);
  if (!listener_) return false;
  loop_.watch(listener_.get(), POLLIN, [this](short) { accept(); });
  if (limits_.idleTimeoutMs > 0) {
    std::weak_ptr<bool> alive = alive_;
    // Sweeps run every quarter timeout plus one ms, so 10000 gives 2501 ms and a connection closes
    // at most about a quarter timeout late; the +1 keeps the delay above zero for timeouts under
    // 4.
    loop_.after(limits_.idleTimeoutMs / 4 + 1, [this, alive] {
      if (auto a = alive.lock(); a && *a) sweep();
    });
  }
  return true;
}

void StreamServer::pauseListening() {
  if (!listener_) return;
  loop_.unwatch(listener_.get());
  listener_.reset();
}

bool StreamServer::resumeListening() {
  if (listener_) return true;
  std::string error;
  listener_ = openListener_(error);
  if (!listener_) {
    log_("cannot listen again: " + error);
    return false;
  }
  loop_.watch(listener_.get(), POLLIN, [this](short) { accept(); });
  return true;
}

void StreamServer::accept() {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  Fd fd(accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!fd) return;
  Endpoint endpoint;
  endpoint.address = peer;
  endpoint.length = length;
  const std::string who = describe(endpoint);
  if (connections_.size() >= limits_.maxConnections) {
    log_("connection from " + who + " refused: " + std::to_string(limits_.maxConnections) + " already open");
    return;  // closed by Fd
  }
  auto c = std::make_unique<Connection>();
  c->id = nextId_++;
  c->fd = std::move(fd);
  c->peer = who;
  c->lastActivity = platform::clock::now();
  const std::uint64_t id = c->id;
  loop_.watch(c->fd.get(), POLLIN, [this, id](short) { readFrom(id); });
  connections_.emplace(id, std::move(c));
}

void StreamServer::readFrom(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  char buffer[4096];
  ssize_t n = recv(c.fd.get(), buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    close(id, n == 0 ? CloseReason::EndOfInput : CloseReason::Failed);
    return;
  }
  c.lastActivity = platform::clock::now();
  // Checked before appending, so input never exceeds maxInput: with 16384 allowed and 16000 held,
  // a 500-byte read resets the connection instead.
  if (c.input.size() + static_cast<std::size_t>(n) > limits_.maxInput) {
    close(id, CloseReason::TooLong, true);
    return;
  }
  c.input.append(buffer, static_cast<std::size_t>(n));
  callbacks_.onData(c);
}

void StreamServer::send(std::uint64_t id, const std::string& bytes) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  // MSG_DONTWAIT turns a full socket buffer into a short or failed send, and MSG_NOSIGNAL turns a
  // gone peer into an error instead of SIGPIPE; any send short of the whole reply drops the
  // connection.
  ssize_t sent = ::send(found->second->fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent != static_cast<ssize_t>(bytes.size())) {
    log_("peer " + found->second->peer + " does not take its reply; dropped");
    close(id, CloseReason::Failed, true);
  }
}

void StreamServer::close(std::uint64_t id, CloseReason reason, bool reset) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  // Erased before the callback, so a close reached from onClose finds the id gone; the Fd still
  // closes when c leaves scope.
  std::unique_ptr<Connection> c = std::move(found->second);
  connections_.erase(found);
  loop_.unwatch(c->fd.get());
  callbacks_.onClose(*c, reason);
  if (reset) {
    linger hard{1, 0};
    setsockopt(c->fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
}

void StreamServer::sweep() {
  const auto now = platform::clock::now();
  // Ids are gathered first because close erases from connections_ during the walk; with
  // idleOnlyWithInput, an empty input never times out.
  std::vector<std::uint64_t> stale;
  for (auto& [id, c] : connections_)
    if ((!limits_.idleOnlyWithInput || !c->input.empty()) && now - c->lastActivity >= limits_.idleTimeoutMs)
      stale.push_back(id);
  for (auto id : stale) close(id, CloseReason::TimedOut, true);
  std::weak_ptr<bool> alive = alive_;
  loop_.after(limits_.idleTimeoutMs / 4 + 1, [this, alive] {
    if (auto a = alive.lock(); a && *a) sweep();
  });
}

}  // namespace devsim
