// The window manager's internal state: the process-wide window table and the
// per-thread message queues.
//
// Locking: one mutex (State::mutex) guards the window table, the class table
// and the map of queues; each queue has its own mutex. When both are held,
// State::mutex is taken first. Window procedures are never called with a
// lock held.
#pragma once

#include "rect_union.h"

#include <platform/clock.h>
#include <platform/window_manager.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::wm {

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  WNDCLASSW info{};      // as registered; the name points into `name`, no menu name
  bool control = false;  // one of the layer's controls (look_changes.h)
};

struct Window {
  HWND handle = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<const WindowClass> windowClass;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;       // child windows only
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // top of the z-order first
  LONG_PTR id = 0;
  std::wstring text;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  RECT rect{};  // in the parent's client coordinates, or the screen's
  std::vector<BYTE> extra;
  void* object = nullptr;
  std::shared_ptr<void> state;
  bool destroying = false;
  bool toldSessionEnds = false;     // endSessionOfThread told it, and destroys it
  std::optional<INT_PTR> modalEnd;  // the result given to endModalLoop
  HWND lastFocus = nullptr;         // top-level windows: the window in it that last took the focus
  std::uint64_t placed = 0;         // top-level windows: State::placements when last made or placed in the z-order
  RectUnion lookChanged;            // what may look different since its picture was taken (look_changes.h)
};

struct SentMessage;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  clock::Ms due;
  TIMERPROC proc;
};

struct Queue {
  explicit Queue(DWORD thread) : threadId(thread) {}
  const DWORD threadId;

  std::mutex mutex;
  std::condition_variable changed;  // anything below changed
  std::deque<MSG> posted;
  std::uint64_t postSerial = 0;  // counts posts, so a waiter sees new ones
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  std::uint64_t timerSerial = 0;  // counts SetTimer calls
  bool quit = false;
  int quitCode = 0;
  bool wake = false;     // a modal loop must re-check its end condition
  bool waiting = false;  // the owner thread is blocked waiting for messages

  // Changed by the owner thread only; read by other threads too
  // (platform::threadInput, for the on-screen front end's input).
  std::atomic<HWND> focus{nullptr};
  std::atomic<HWND> active{nullptr};
  std::atomic<HWND> capture{nullptr};

  // Touched by the owner thread only.
  std::uint64_t sentHandled = 0;  // counts the sent messages handled
  std::uint64_t scannedPostSerial = 0;
  std::uint64_t scannedTimerSerial = 0;
  std::vector<HWND> modalStack;
  int loopsRunning = 0;     // message loops under way (standard, modal, pumps)
  int handlersRunning = 0;  // window procedures under way
  // The user's session ended for the thread's windows: a loop nested in
  // another or in a window procedure ends unanswered, and the outermost
  // loop tells and destroys the windows (`sessionEndDeferred` until then).
  bool sessionEnding = false;
  bool sessionEndDeferred = false;
};

// Counts a loop or a window procedure under way on the calling thread (one
// of its queue's counts) while it lives.
class UnderWay {
 public:
  explicit UnderWay(int& count) : count_(count) { ++count_; }
  ~UnderWay() { --count_; }
  UnderWay(const UnderWay&) = delete;
  UnderWay& operator=(const UnderWay&) = delete;

 private:
  int& count_;
};

// A message sent to a window of another thread, waiting for its result.
struct SentMessage {
  MSG msg{};
  std::function<LRESULT()> call;  // when set, run in place of the window's procedure (callOnWindowThread)
  LRESULT result = 0;
  bool done = false;  // guarded by sender->mutex
  std::shared_ptr<Queue> sender;
};

struct State {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevel;    // top of the z-order first
  std::uint64_t placements = 0;  // top-level windows made and placed in the z-order so far
  std::map<std::wstring, std::shared_ptr<const WindowClass>> classes;  // by upper-cased name
  std::map<DWORD, std::shared_ptr<Queue>> queues;
  std::uint32_t nextSerial = 1;
  ATOM nextAtom = 0xC000;
  HWND foreground = nullptr;
  // Results of modal windows destroyed inside their own loop after it was
  // ended, until the loop picks them up.
  std::map<std::uintptr_t, INT_PTR> endsOfDestroyed;
  bool sessionEnded = false;  // platform::endSession ran: no window stays
};

State& state();

// With State::mutex held.
Window* findLocked(HWND hwnd);
std::shared_ptr<Queue> queueOfLocked(DWORD threadId);
bool isDescendantLocked(HWND ancestor, HWND hwnd);
HWND rootLocked(HWND hwnd);
// The list a window sits in: its parent's children or the top-level windows.
std::vector<HWND>* siblingsLocked(const Window& w);

// Runs `f` on the window with the table locked; a stale handle sets the
// last error and yields `fallback`.
template <class R, class F>
R withWindow(HWND hwnd, R fallback, F f) {
  std::lock_guard lock(state().mutex);
  Window* w = findLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return fallback;
  }
  return f(*w);
}

// The calling thread's queue, created on first use.
std::shared_ptr<Queue> currentQueue();

// Calls the window's current procedure (0 for a stale handle).
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls `proc` for the window on its own thread: every message a window
// procedure gets from the layer comes through here.
LRESULT runWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Drops what the queues hold for a window that is going away.
void purgeQueuedFor(HWND hwnd, DWORD threadId);
// Removes, without messages, the windows of a thread that ends.
void eraseWindowsOfThread(DWORD threadId);

// Which messages a retrieval takes: those of a window and its children (any
// window and thread messages for null, thread messages only for HWND -1)
// within a range of numbers (0, 0: all). WM_QUIT passes any filter.
struct MessageFilter {
  HWND window = nullptr;
  UINT min = 0;
  UINT max = 0;
};

// Queue operations on the calling thread's own queue.
void processSentMessages(Queue& queue);
// Retrieves the next message matching the filter: posted messages first,
// then WM_QUIT, then WM_TIMER of a timer due by min(now, dueBy).
bool peekMessage(Queue& queue, MSG* msg, const MessageFilter& filter, bool remove, clock::Ms dueBy);
// Blocks until a sent message, a new post, WM_QUIT, a wake-up, a new timer or
// a matching timer's deadline.
void waitForMessage(Queue& queue, const MessageFilter& filter);
void wakeQueue(Queue& queue);
void postFront(const MSG& msg);

void raiseEvent(WindowEvent event, HWND hwnd);

// Posted to a top-level window by SetForegroundWindow on another thread: its
// own thread activates it (DispatchMessageW), since only that thread may
// move its focus. The layer's own, beside PLATFORM_WM_* (platform/ui.h) at
// the top of the WM_APP range.
constexpr UINT kActivateRequest = 0xBF02;
// Posted to a top-level window once the user's session ended: its own
// thread tells its top-level windows and destroys them, since only that
// thread may.
constexpr UINT kEndSessionRequest = 0xBF03;
// The request reached the thread: its outermost loop ends the session of
// its windows now, or once the loops and handlers above it have returned.
void endSessionRequested();
// Whether a loop running now on the thread is its outermost: no other loop
// and no window procedure is under way below it, so no handler resumes on a
// window it destroys.
bool atOutermostLoop(const Queue& queue);
// Ends the session of the thread's windows when its outermost loop runs and
// the end was put off until then.
void endDeferredSession(Queue& queue);
// A top-level window made after the session ended is ended as well.
void endSessionOfNewWindow(HWND hwnd);

// Windows of other processes (remote_windows.cpp).
enum class RemoteOp : std::uint32_t {
  IsWindow = 1,
  IsIconic,
  GetParent,
  GetDlgItem,
  ThreadId,
  ShowWindow,
  SetForeground
};
// Whether a handle carries another process's tag.
bool isForeignWindow(HWND hwnd);
// Asks the process owning a foreign window; no value when it does not answer
// in time (an ended process, a stale handle's tag).
std::optional<LONG_PTR> askOwner(RemoteOp op, HWND hwnd, LONG_PTR arg = 0, DWORD* processId = nullptr);
// Starts answering other processes' requests about this process's windows.
void serveRemoteRequests();

inline std::uintptr_t handleValue(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
std::wstring upperCase(std::wstring_view text);
// Copies as much of `text` as fits into a caller's buffer of `capacity`
// characters, always terminated; returns the characters copied.
std::size_t copyToBuffer(std::wstring_view text, LPWSTR buffer, std::size_t capacity);

}  // namespace platform::wm
