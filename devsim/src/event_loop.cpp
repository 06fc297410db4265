#include "event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace devsim {
namespace {
// Longest real wait, so that a change of the clock's speed is noticed soon.
constexpr int kMaxPollMs = 50;
}  // namespace

EventLoop::EventLoop() {
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("devsim: no wake pipe");
}

EventLoop::~EventLoop() {
  stop();
  close(wakeFds_[0]);
  close(wakeFds_[1]);
}

void EventLoop::watch(int fd, short events, FdHandler handler) {
  {
    std::lock_guard lock(mutex_);
    watches_[fd] = Watch{events, std::move(handler), ++counter_};
  }
  wake();
}

void EventLoop::unwatch(int fd) {
  std::lock_guard lock(mutex_);
  watches_.erase(fd);
}

void EventLoop::after(platform::clock::Ms delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(Timer{platform::clock::now() + delay, ++counter_}, std::move(task));
  }
  wake();
}

void EventLoop::call(const Task& task) {
  Call call{&task};
  {
    std::unique_lock lock(mutex_);
    if (threadId_ == std::thread::id() || threadId_ == std::this_thread::get_id()) {
      lock.unlock();
      task();
      return;
    }
    calls_.push_back(&call);
  }
  wake();
  std::unique_lock lock(mutex_);
  callsDone_.wait(lock, [&] { return call.done; });
}

void EventLoop::runCalls() {
  std::unique_lock lock(mutex_);
  while (!calls_.empty()) {
    Call* call = calls_.front();
    calls_.erase(calls_.begin());
    lock.unlock();
    (*call->task)();
    lock.lock();
    call->done = true;
    callsDone_.notify_all();
  }
}

void EventLoop::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  std::lock_guard lock(mutex_);  // so that call() knows the thread from its first moment
  thread_ = std::thread([this] { run(); });
  threadId_ = thread_.get_id();
}

void EventLoop::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake();
  thread_.join();
  {
    std::lock_guard lock(mutex_);
    threadId_ = {};
  }
  runCalls();  // those that came too late for the thread
}

void EventLoop::clearTimers() {
  std::lock_guard lock(mutex_);
  timers_.clear();
}

void EventLoop::wake() {
  const char byte = 1;
  [[maybe_unused]] auto written = write(wakeFds_[1], &byte, 1);
}

void EventLoop::runDueTimers() {
  // One at a time, without the lock held.
  while (!stopping_) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first.due > platform::clock::now()) return;
      task = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
    }
    task();
  }
}

void EventLoop::run() {
  std::vector<pollfd> fds;
  std::vector<std::pair<int, std::uint64_t>> polled;  // fd and its watch generation
  while (!stopping_) {
    runCalls();
    runDueTimers();
    if (stopping_) return;
    int timeoutMs = kMaxPollMs;
    fds.assign(1, pollfd{wakeFds_[0], POLLIN, 0});
    polled.clear();
    {
      std::lock_guard lock(mutex_);
      if (!timers_.empty()) {
        auto now = platform::clock::now();
        auto due = timers_.begin()->first.due;
        auto real = platform::clock::realDuration(due > now ? due - now : 0);
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(real).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(ms, 0, kMaxPollMs));
      }
      for (auto& [fd, w] : watches_) {
        fds.push_back(pollfd{fd, w.events, 0});
        polled.emplace_back(fd, w.generation);
      }
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) continue;  // EINTR
    if (fds[0].revents & POLLIN) {
      char sink[64];
      while (read(wakeFds_[0], sink, sizeof sink) > 0) {
      }
    }
    // What came due while the loop slept goes before the peers that woke it:
    // a reply shows every change due by the time it was asked for.
    runDueTimers();
    for (std::size_t i = 1; i < fds.size() && !stopping_; ++i) {
      if (fds[i].revents == 0) continue;
      FdHandler handler;
      {
        std::lock_guard lock(mutex_);
        auto found = watches_.find(fds[i].fd);
        // A handler run before may have closed this fd and another taken its number.
        if (found == watches_.end() || found->second.generation != polled[i - 1].second) continue;
        handler = found->second.handler;
      }
      handler(fds[i].revents);
    }
  }
}

}  // namespace devsim
