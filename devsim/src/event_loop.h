// The device's one event thread: it waits on its sockets with poll and runs
// timers in the layer's virtual time, so that no peer can hold up another.
#pragma once

#include <platform/clock.h>

#include <atomic>
#include <condition_variable>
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
  // Runs `task` on the loop thread after `delay` virtual milliseconds, and
  // before any event of a watched fd that is handled after that time.
  void after(platform::clock::Ms delay, Task task);
  // Runs `task` on the loop thread and returns once it has run, so that a
  // change it makes is in force when the caller goes on. Runs it at once when
  // the loop is not running or when called from the loop thread itself.
  void call(const Task& task);

  void start();
  // Ends the thread; tasks not yet due wait for the next start.
  void stop();
  void clearTimers();
  bool running() const { return thread_.joinable(); }

 private:
  void run();
  void wake();
  void runCalls();
  void runDueTimers();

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
  struct Call {
    const Task* task;
    bool done = false;
  };
  std::vector<Call*> calls_;  // waiting for the loop thread, under `mutex_`
  std::condition_variable callsDone_;
  std::uint64_t counter_ = 0;
  int wakeFds_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::thread::id threadId_;  // of the running loop, under `mutex_`
};

}  // namespace devsim
