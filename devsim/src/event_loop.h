// The device's one event thread: it waits on its sockets with poll and runs
// timers in the layer's virtual time, so that no peer can hold up another.
#pragma once

#include <platform/clock.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {

class EventLoop {
 public:
  using FdHandler = std::function<void(short revents)>;
  using Task = std::function<void()>;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Calls `handler` on the loop thread whenever `fd` shows one of `events`.
  void watch(int fd, short events, FdHandler handler);
  void unwatch(int fd);
  // Runs `task` on the loop thread after `delay` virtual milliseconds.
  void after(platform::clock::Ms delay, Task task);

  void start();
  // Ends the thread; tasks not yet due wait for the next start.
  void stop();
  void clearTimers();
  bool running() const { return thread_.joinable(); }

 private:
  void run();
  void wake();

  struct Watch {
    short events;
    FdHandler handler;
    std::uint64_t generation;
  };
  struct Timer {
    platform::clock::Ms due;
    std::uint64_t order;
    bool operator<(const Timer& other) const { return due != other.due ? due < other.due : order < other.order; }
  };

  std::mutex mutex_;
  std::map<int, Watch> watches_;
  std::map<Timer, Task> timers_;
  std::uint64_t counter_ = 0;
  int wakeFds_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace devsim
