// Accepts stream connections (TCP or Unix) on the event loop and gathers
// their bytes, bounded in count, size and time, for the service on top.
#pragma once

#include "event_loop.h"
#include "net.h"

#include <platform/clock.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace devsim {

struct Connection {
  std::uint64_t id = 0;
  Fd fd;
  std::string peer;
  std::string input;  // bytes received and not yet taken by the service
  std::string carry;  // what the service keeps between reads (an unfinished USB text)
  platform::clock::Ms lastActivity = 0;
};

enum class CloseReason { EndOfInput, TooLong, TimedOut, Failed, ByService };

class StreamServer {
 public:
  struct Limits {
    std::size_t maxConnections = 16;
    std::size_t maxInput = 16 * 1024;           // unread bytes one connection may hold
    platform::clock::Ms idleTimeoutMs = 10000;  // 0: none
    bool idleOnlyWithInput = false;             // time out only while unread bytes wait
  };
  struct Callbacks {
    std::function<void(Connection&)> onData;                // new bytes in `input`
    std::function<void(Connection&, CloseReason)> onClose;  // before the socket closes
  };

  StreamServer(EventLoop& loop, std::function<Fd(std::string&)> openListener, Limits limits, Callbacks callbacks,
               std::function<void(const std::string&)> log);
  ~StreamServer();

  // Opens the listening socket; false with `error` when it cannot be bound.
  bool listen(std::string& error);
  // Stops accepting (the port then refuses connections) and resumes.
  void pauseListening();
  bool resumeListening();
  bool listening() const { return static_cast<bool>(listener_); }

  // Sends on a connection of the loop thread; a peer that does not read is dropped.
  void send(std::uint64_t id, const std::string& bytes);
  // Closes a connection; `reset` makes the peer see a connection reset.
  void close(std::uint64_t id, CloseReason reason, bool reset = false);
  bool has(std::uint64_t id) const { return connections_.count(id) != 0; }

 private:
  void accept();
  void readFrom(std::uint64_t id);
  void sweep();

  EventLoop& loop_;
  std::function<Fd(std::string&)> openListener_;
  Limits limits_;
  Callbacks callbacks_;
  std::function<void(const std::string&)> log_;
  Fd listener_;
  std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace devsim
