// A file whose opens wait for the test: fanotify's permission events hold
// each open of the file, by any process, until `answer` has run for it and
// said whether the open goes through (true) or fails with EPERM (false).
// For tests that act at the very moment a program opens a file: replace it
// between two reads, refuse one read.
//
//   HeldOpens held(file, [&](int open) { return open != 0; });  // the first open fails
//   if (!held.made()) GTEST_SKIP() << held.whyNot();
//
// The mark is on the file the path names when the object is made: a file
// renamed over it later is not held. The answers come from a thread of this
// process, so the program may run here or in a child. Needs CAP_SYS_ADMIN
// (root); elsewhere whyNot() says why not.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class HeldOpens {
 public:
  HeldOpens(const std::filesystem::path& file, std::function<bool(int open)> answer) : answer_(std::move(answer)) {
    group_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (group_ < 0) {
      why_ = std::string("holding a file's opens needs fanotify's permission events: ") + std::strerror(errno);
      return;
    }
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0 || ::fanotify_mark(group_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
      why_ = std::string("cannot hold the opens of ") + file.string() + ": " + std::strerror(errno);
      return;
    }
    listener_ = std::thread([this] { listen(); });
  }

  // Stops answering: the opens held are let through, and later ones are not held.
  ~HeldOpens() {
    if (listener_.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(stop_, &one, sizeof one);
      listener_.join();
    }
    if (stop_ >= 0) ::close(stop_);
    if (group_ >= 0) ::close(group_);
  }

  HeldOpens(const HeldOpens&) = delete;
  HeldOpens& operator=(const HeldOpens&) = delete;

  bool made() const { return why_.empty(); }
  const std::string& whyNot() const { return why_; }
  // How many opens were answered.
  int opens() const { return opens_; }

 private:
  void listen() {
    for (;;) {
      pollfd waits[2] = {{group_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) continue;
      if (waits[1].revents) return;
      alignas(fanotify_event_metadata) char buffer[4096];
      const ssize_t length = ::read(group_, buffer, sizeof buffer);
      if (length <= 0) continue;
      ssize_t left = length;
      for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, left);
           event = FAN_EVENT_NEXT(event, left)) {
        const fanotify_response response{event->fd,
                                         answer_(opens_) ? std::uint32_t{FAN_ALLOW} : std::uint32_t{FAN_DENY}};
        ++opens_;
        (void)!::write(group_, &response, sizeof response);
        ::close(event->fd);
      }
    }
  }

  std::function<bool(int open)> answer_;
  std::string why_;
  int group_ = -1, stop_ = -1;
  std::atomic<int> opens_{0};
  std::thread listener_;
};
