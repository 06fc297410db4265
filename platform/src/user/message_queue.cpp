// Per-thread message queues: posted, sent and quit messages, timers on the
// layer's clock, retrieval and dispatch.
#include "look_changes.h"
#include "state.h"

#include <algorithm>

namespace platform::wm {
namespace {

// Completes a cross-thread send and wakes its sender.
void complete(SentMessage& sent, LRESULT result) {
  // The sender waits on its own queue's condition variable under this mutex. Setting done while
  // holding it means the wake-up cannot slip in between the sender's check and its wait.
  std::lock_guard lock(sent.sender->mutex);
  sent.result = result;
  sent.done = true;
  sent.sender->changed.notify_all();
}

// Each waiting sender gets 0 as its result, used when the receiver or the target window is gone.
void completeAll(std::deque<std::shared_ptr<SentMessage>>& pending) {
  for (auto& sent : pending) complete(*sent, 0);
}

// The calling thread's queue lives as long as the thread; when the thread
// ends, its windows go, and senders waiting on it get 0.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  // Runs at thread exit. The thread's windows go first. The queue then leaves the table under the
  // table lock, so no new send can find it. Sends already queued are answered 0 after both locks
  // are released.
  ~QueueHolder() {
    if (!queue) return;
    eraseWindowsOfThread(queue->threadId);
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      // Lock order is table, then queue, as in withOwnerQueue and sendToOtherThread.
      std::lock_guard tableLock(state().mutex);
      state().queues.erase(queue->threadId);
      std::lock_guard lock(queue->mutex);
      pending.swap(queue->sent);
    }
    completeAll(pending);
  }
};

thread_local QueueHolder holder;

MSG makeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The time is the layer's clock cut to a DWORD; the point is always (0,0).
  return {hwnd, message, wParam, lParam, static_cast<DWORD>(clock::now()), {0, 0}};
}

// As a filter window, -1 matches only messages posted with a null hwnd.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// A window filter covers the window and all its descendants, collected depth first.
void collectFamilyLocked(HWND hwnd, std::vector<HWND>& family) {
  family.push_back(hwnd);
  if (Window* w = findLocked(hwnd)) {
    for (HWND child : w->children) collectFamilyLocked(child, family);
  }
}

// A filter resolved against the window table when the retrieval starts.
class Matcher {
 public:
  explicit Matcher(const MessageFilter& filter) : filter_(filter) {
    // The family is read once here, so windows created during the retrieval do not match.
    if (filter.window && filter.window != kThreadMessagesOnly) {
      std::lock_guard lock(state().mutex);
      collectFamilyLocked(filter.window, family_);
    }
  }

  bool operator()(HWND target, UINT message) const {
    // min and max both 0 means no range limit; otherwise both bounds are inclusive.
    if ((filter_.min || filter_.max) && (message < filter_.min || message > filter_.max)) return false;
    // A null filter window matches every target, thread messages included.
    if (!filter_.window) return true;
    if (filter_.window == kThreadMessagesOnly) return target == nullptr;
    return std::find(family_.begin(), family_.end(), target) != family_.end();
  }

  // The matching timer that comes due first, or null.
  Timer* nextTimer(Queue& queue) const {
    Timer* next = nullptr;
    for (Timer& t : queue.timers) {
      // On equal due times the earlier timer in the list wins.
      if ((*this)(t.hwnd, WM_TIMER) && (!next || t.due < next->due)) next = &t;
    }
    return next;
  }

 private:
  MessageFilter filter_;
  std::vector<HWND> family_;
};

// Runs `f` on the queue of the thread that owns `hwnd`, with the table and
// the queue locked, so that a window cannot go between the check and `f`.
template <class F>
bool withOwnerQueue(HWND hwnd, F f) {
  std::lock_guard tableLock(state().mutex);
  Window* w = findLocked(hwnd);
  auto queue = w ? queueOfLocked(w->threadId) : nullptr;
  if (!queue) {
    // Reached when either the window or its thread's queue is missing.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::lock_guard lock(queue->mutex);
  f(*queue);
  return true;
}

void pushPostedLocked(Queue& queue, const MSG& msg) {
  queue.posted.push_back(msg);
  // postSerial lets waitForMessage tell that something was posted since the last peek scanned the
  // queue.
  ++queue.postSerial;
  queue.changed.notify_all();
}

BOOL postToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return withOwnerQueue(hwnd, [&](Queue& q) { pushPostedLocked(q, makeMessage(hwnd, message, wParam, lParam)); });
}

LRESULT sendToOtherThread(DWORD threadId, const std::shared_ptr<SentMessage>& sent) {
  auto sender = currentQueue();
  sent->sender = sender;
  {
    std::lock_guard tableLock(state().mutex);
    // The receiver is looked up and pushed to under the table lock, so it cannot be removed in
    // between. If the thread has gone, the result is 0.
    auto receiver = queueOfLocked(threadId);
    if (!receiver) return 0;
    std::lock_guard lock(receiver->mutex);
    receiver->sent.push_back(sent);
    receiver->changed.notify_all();
  }
  // While waiting, serve what other threads send to this one, so that two
  // threads sending to each other do not block for ever.
  for (;;) {
    {
      std::unique_lock lock(sender->mutex);
      // Wakes either when this send is answered or when another thread sends here. For example, A
      // sends to B while B sends to A: each serves the other's message and so reaches its own
      // answer.
      sender->changed.wait(lock, [&] { return sent->done || !sender->sent.empty(); });
      if (sent->done) return sent->result;
    }
    processSentMessages(*sender);
  }
}

}  // namespace

std::shared_ptr<Queue> currentQueue() {
  // Created on the thread's first use and entered in the table. The holder keeps it until the
  // thread ends.
  if (!holder.queue) {
    auto queue = std::make_shared<Queue>(GetCurrentThreadId());
    std::lock_guard lock(state().mutex);
    state().queues[queue->threadId] = queue;
    holder.queue = queue;
  }
  return holder.queue;
}

std::shared_ptr<Queue> queueOfLocked(DWORD threadId) {
  auto& queues = state().queues;
  auto it = queues.find(threadId);
  return it == queues.end() ? nullptr : it->second;
}

void processSentMessages(Queue& queue) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.sent.empty()) return;
      sent = queue.sent.front();
      // One message is taken at a time, and the queue lock is released before the handler runs.
      // The handler may then post or send to this same queue.
      queue.sent.pop_front();
    }
    const MSG& m = sent->msg;
    // pump compares sentHandled to report idle again after serving other threads' sends.
    ++queue.sentHandled;
    // A call from callOnWindowThread runs in place of the window procedure.
    complete(*sent, sent->call ? sent->call() : callWindowProc(m.hwnd, m.message, m.wParam, m.lParam));
  }
}

bool peekMessage(Queue& queue, MSG* msg, const MessageFilter& filter, bool remove, clock::Ms dueBy) {
  processSentMessages(queue);
  const Matcher matches(filter);
  std::lock_guard lock(queue.mutex);
  // Records what this scan saw, so waitForMessage wakes only for posts and timer changes made
  // after it.
  queue.scannedPostSerial = queue.postSerial;
  queue.scannedTimerSerial = queue.timerSerial;
  auto posted =
      std::find_if(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) { return matches(m.hwnd, m.message); });
  if (posted != queue.posted.end()) {
    *msg = *posted;
    if (remove) queue.posted.erase(posted);
    return true;
  }
  // Quit is returned only when no matching posted message is left, and the filter never holds it
  // back.
  if (queue.quit) {
    *msg = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
    if (remove) queue.quit = false;
    return true;
  }
  // Timers are not queued: WM_TIMER is made when nothing else is waiting,
  // so a timer that came due several times still gives one message.
  const clock::Ms now = clock::now();
  Timer* timer = matches.nextTimer(queue);
  // dueBy caps which timers count: a timer re-armed with a due time after dueBy waits.
  if (timer && timer->due <= std::min(now, dueBy)) {
    *msg = makeMessage(timer->hwnd, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->proc));
    // The next period counts from when this one came due, not from when
    // the message was taken: timers set together stay together when one's
    // handler holds the other up, and the thread wakes once for them all.
    // A timer late by a whole period or more starts again from now.
    if (remove) timer->due = timer->due + timer->elapse > now ? timer->due + timer->elapse : now + timer->elapse;
    return true;
  }
  return false;
}

void waitForMessage(Queue& queue, const MessageFilter& filter) {
  const Matcher matches(filter);
  std::unique_lock lock(queue.mutex);
  auto timerDue = [&] {
    Timer* timer = matches.nextTimer(queue);
    return timer && timer->due <= clock::now();
  };
  auto ready = [&] {
    return !queue.sent.empty() || queue.postSerial != queue.scannedPostSerial || queue.quit || queue.wake ||
           queue.timerSerial != queue.scannedTimerSerial || timerDue();
  };
  if (ready()) {
    // The wake flag is used up by this return.
    queue.wake = false;
    return;
  }
  Timer* timer = matches.nextTimer(queue);
  const clock::Ms now = clock::now();
  // Sleeps until the next matching timer is due, or without limit when there is none.
  const clock::Ms timeout = timer ? (timer->due > now ? timer->due - now : 0) : clock::kForever;
  // waiting is set and announced so that waitUntilIdle can see the thread has gone idle.
  queue.waiting = true;
  queue.changed.notify_all();
  clock::waitFor(lock, queue.changed, timeout, ready);
  queue.waiting = false;
  queue.wake = false;
}

void wakeQueue(Queue& queue) {
  std::lock_guard lock(queue.mutex);
  queue.wake = true;
  queue.changed.notify_all();
}

void postFront(const MSG& msg) {
  auto queue = currentQueue();
  std::lock_guard lock(queue->mutex);
  // Called on the queue's own thread, which is running and not waiting, so no notify is needed.
  // The postSerial bump still counts as new work for the next waitForMessage.
  queue->posted.push_front(msg);
  ++queue->postSerial;
}

void purgeQueuedFor(HWND hwnd, DWORD threadId) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(state().mutex);
    queue = queueOfLocked(threadId);
  }
  if (!queue) return;
  std::deque<std::shared_ptr<SentMessage>> unanswered;
  {
    std::lock_guard lock(queue->mutex);
    // The window's posted messages and timers are dropped. Its pending sends are taken out and
    // answered 0 after the queue lock is released.
    std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    for (auto it = queue->sent.begin(); it != queue->sent.end();) {
      if ((*it)->msg.hwnd == hwnd) {
        unanswered.push_back(*it);
        it = queue->sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  completeAll(unanswered);
}

LRESULT callOnWindowThread(HWND hwnd, const std::function<LRESULT()>& call) {
  const DWORD threadId = GetWindowThreadProcessId(hwnd, nullptr);
  if (!threadId) return 0;
  // On the window's own thread the call runs directly, without queueing.
  if (threadId == GetCurrentThreadId()) return call();
  auto sent = std::make_shared<SentMessage>();
  // Message 0 carries only the hwnd, so purgeQueuedFor still finds and answers it if the window
  // goes.
  sent->msg = makeMessage(hwnd, 0, 0, 0);
  sent->call = call;
  return sendToOtherThread(threadId, sent);
}

}  // namespace platform::wm

using namespace platform::wm;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // Each top-level window gets its own post, and the result is TRUE even when some posts fail.
    for (HWND top : platform::topLevelWindows()) postToWindow(top, message, wParam, lParam);
    return TRUE;
  }
  return postToWindow(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  auto queue = currentQueue();
  std::lock_guard lock(queue->mutex);
  queue->quit = true;
  queue->quitCode = exitCode;
  queue->changed.notify_all();
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : platform::topLevelWindows()) SendMessageW(top, message, wParam, lParam);
    return 0;
  }
  DWORD threadId = 0;
  WNDPROC proc = nullptr;
  bool valid = withWindow(hwnd, false, [&](Window& w) {
    threadId = w.threadId;
    proc = w.proc;
    return true;
  });
  // An unknown window gives 0.
  if (!valid) return 0;
  // A send on the window's own thread calls the procedure directly and skips the queue.
  if (threadId == GetCurrentThreadId()) return runWindowProc(proc, hwnd, message, wParam, lParam);
  auto sent = std::make_shared<SentMessage>();
  sent->msg = makeMessage(hwnd, message, wParam, lParam);
  return sendToOtherThread(threadId, sent);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  // Never waits. kForever as dueBy lets any due timer through.
  return peekMessage(*currentQueue(), msg, {hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0,
                     platform::clock::kForever)
             ? TRUE
             : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A non-zero lParam on WM_TIMER is the timer's proc, set in peekMessage.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a proc this layer registered for that timer is called.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    withOwnerQueue(msg->hwnd, [&](Queue& q) {
      known = std::any_of(q.timers.begin(), q.timers.end(),
                          [&](const Timer& t) { return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc; });
    });
    if (known) {
      const UnderWay running(currentQueue()->handlersRunning);
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  // Activation and end-session requests act only on the window's owning thread; anywhere else they
  // are dropped.
  if (msg->message == kActivateRequest) {
    if (GetWindowThreadProcessId(msg->hwnd, nullptr) == GetCurrentThreadId()) SetForegroundWindow(msg->hwnd);
    return 0;
  }
  if (msg->message == kEndSessionRequest) {
    if (GetWindowThreadProcessId(msg->hwnd, nullptr) == GetCurrentThreadId()) endSessionRequested();
    return 0;
  }
  // WM_PAINT goes to the window procedure only when no kept picture painted it.
  if (msg->message == WM_PAINT && paintInPicture(msg->hwnd)) return 0;
  return callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  // Elapse is clamped to the USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM range.
  const UINT elapse = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  bool set = withOwnerQueue(hwnd, [&](Queue& q) {
    const Timer timer{hwnd, id, elapse, platform::clock::now() + elapse, proc};
    auto it =
        std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != q.timers.end()) {
      *it = timer;  // the same id replaces the timer and restarts its period
    } else {
      q.timers.push_back(timer);
    }
    // timerSerial wakes a waitForMessage that is sleeping toward an older due time.
    ++q.timerSerial;
    q.changed.notify_all();
  });
  if (!set) return 0;
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::size_t removed = 0;
  withOwnerQueue(hwnd, [&](Queue& q) {
    removed = std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // The error is set only when the window exists but has no timer with that id.
    if (removed == 0) SetLastError(ERROR_INVALID_PARAMETER);
  });
  return removed ? TRUE : FALSE;
}
