// Message loops: the standard loop, nested modal loops, pumping until idle,
// the pre-translate hook and window events.
#include "state.h"

#include <algorithm>
#include <optional>

namespace platform::wm {
namespace {

struct Hooks {
  std::mutex mutex;
  std::shared_ptr<const PreTranslateHook> preTranslate;
  std::vector<std::pair<ListenerId, std::shared_ptr<const WindowListener>>> listeners;
  ListenerId nextListener = 1;
};

Hooks& hooks() {
  static Hooks& h = *new Hooks;
  return h;
}

void dispatchFromLoop(MSG& msg) {
  std::shared_ptr<const PreTranslateHook> hook;
  {
    std::lock_guard lock(hooks().mutex);
    hook = hooks().preTranslate;
  }
  if (hook && (*hook)(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

void raiseEvent(WindowEvent event, HWND hwnd) {
  std::vector<std::shared_ptr<const WindowListener>> listeners;
  {
    std::lock_guard lock(hooks().mutex);
    for (auto& [id, listener] : hooks().listeners) listeners.push_back(listener);
  }
  for (auto& listener : listeners) (*listener)(event, hwnd);
}

}  // namespace platform::wm

namespace platform {

using namespace wm;

ListenerId addWindowListener(WindowListener listener) {
  std::lock_guard lock(hooks().mutex);
  ListenerId id = hooks().nextListener++;
  hooks().listeners.emplace_back(id, std::make_shared<const WindowListener>(std::move(listener)));
  return id;
}

void removeWindowListener(ListenerId id) {
  std::lock_guard lock(hooks().mutex);
  std::erase_if(hooks().listeners, [&](const auto& entry) { return entry.first == id; });
}

void raiseWindowEvent(WindowEvent event, HWND hwnd) { raiseEvent(event, hwnd); }

void setPreTranslateHook(PreTranslateHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().preTranslate = hook ? std::make_shared<const PreTranslateHook>(std::move(hook)) : nullptr;
}

namespace {

// Dispatches until `stop` holds (checked before every message) or WM_QUIT
// arrives, whose exit code it returns. Tells the listeners each time the
// thread runs out of work, naming the loop's modal window (null for the
// standard loop): after posted messages and after messages other threads
// sent, whose changes (a window moved from another thread) the screen must
// show as well. The outermost loop ends the session of the thread's windows
// once the loops nested in it for the end have returned.
std::optional<int> pump(HWND modal, const std::function<bool()>& stop) {
  auto queue = currentQueue();
  const UnderWay running(queue->loopsRunning);
  bool idleReported = false;
  std::uint64_t sentSeen = queue->sentHandled;
  MSG msg{};
  for (;;) {
    endDeferredSession(*queue);
    if (stop()) break;
    if (peekMessage(*queue, &msg, {}, true, clock::kForever)) {
      idleReported = false;
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      dispatchFromLoop(msg);
    } else if (stop()) {
      break;  // a message another thread sent, handled in the peek, ended the loop: no wait for more
    } else if (!idleReported || queue->sentHandled != sentSeen) {
      idleReported = true;
      sentSeen = queue->sentHandled;
      raiseEvent(WindowEvent::LoopIdle, modal);
    } else {
      waitForMessage(*queue, {});
    }
  }
  return std::nullopt;
}

}  // namespace

int runMessageLoop() {
  return *pump(nullptr, [] { return false; });
}

ModalRun runModalLoop(HWND hwnd, const std::function<bool()>& done) {
  if (!IsWindow(hwnd)) return {ModalOutcome::Destroyed, 0};
  auto queue = currentQueue();
  queue->modalStack.push_back(hwnd);
  raiseEvent(WindowEvent::ModalStarted, hwnd);
  // The session's end ends a loop nested in another loop or in a handler,
  // unanswered: the outermost loop destroys the windows.
  bool sessionEnded = false;
  auto quit = pump(hwnd, [&] {
    sessionEnded = queue->sessionEnding && !atOutermostLoop(*queue);
    return modalLoopEnded(hwnd) || !IsWindow(hwnd) || (done && done()) || sessionEnded;
  });
  // Only this loop's entry goes: a loop run inside the window's own modal
  // loop leaves the outer one's.
  auto& stack = queue->modalStack;
  if (auto entry = std::find(stack.rbegin(), stack.rend(), hwnd); entry != stack.rend())
    stack.erase(std::next(entry).base());

  std::optional<INT_PTR> ended;
  bool destroyed = false;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (Window* w = findLocked(hwnd)) {
      ended = w->modalEnd;
    } else if (auto stashed = s.endsOfDestroyed.extract(handleValue(hwnd))) {
      ended = stashed.mapped();
    } else {
      destroyed = true;
    }
  }
  ModalRun run{ModalOutcome::Ended, ended.value_or(0)};
  if (quit) {
    PostQuitMessage(*quit);  // for the outer loop
    run.outcome = ModalOutcome::Quit;
  } else if (destroyed) {
    run.outcome = ModalOutcome::Destroyed;
  } else if (!ended && sessionEnded) {
    run.outcome = ModalOutcome::SessionEnded;
  }
  raiseEvent(WindowEvent::ModalEnded, hwnd);
  return run;
}

bool endModalLoop(HWND hwnd, INT_PTR result) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(state().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return false;
    w->modalEnd = result;
    queue = queueOfLocked(w->threadId);
  }
  if (queue) wakeQueue(*queue);
  return true;
}

bool modalLoopEnded(HWND hwnd) {
  std::lock_guard lock(state().mutex);
  Window* w = findLocked(hwnd);
  return w && w->modalEnd;
}

std::vector<HWND> modalStack() { return currentQueue()->modalStack; }

int pumpUntilIdle() {
  auto queue = currentQueue();
  const UnderWay running(queue->loopsRunning);
  endDeferredSession(*queue);
  const clock::Ms dueBy = clock::now();  // a timer re-armed while pumping waits for the next call
  int handled = 0;
  MSG msg{};
  while (peekMessage(*queue, &msg, {}, true, dueBy)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    dispatchFromLoop(msg);
    ++handled;
  }
  return handled;
}

bool waitUntilIdle(DWORD threadId, std::chrono::milliseconds realTimeout) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(state().mutex);
    queue = queueOfLocked(threadId);
  }
  if (!queue) return false;
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  std::unique_lock lock(queue->mutex);
  auto idle = [&] {
    const clock::Ms now = clock::now();
    bool timerDue =
        std::any_of(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) { return t.due <= now; });
    return queue->waiting && queue->sent.empty() && queue->posted.empty() && !queue->quit && !timerDue;
  };
  // Timers come due without a notification, so look again now and then.
  constexpr auto kRecheck = std::chrono::milliseconds(2);
  while (!idle()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    queue->changed.wait_for(lock, kRecheck);
  }
  return true;
}

}  // namespace platform
