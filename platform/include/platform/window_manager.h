// The window manager's own interface, for the UI layer built on it (dialogs,
// controls, property sheets, drawing, the scripted user) and for tests.
// The Win32 names live in win/user.h.
#pragma once

#include <win/user.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// --- Objects attached to a window --------------------------------------------
// A non-owning pointer to the C++ object that wraps the window (a CWnd), and an
// owned state object (a control's data), released after WM_NCDESTROY.
void setWindowObject(HWND hwnd, void* object);
void* windowObject(HWND hwnd);
void setWindowState(HWND hwnd, std::shared_ptr<void> state);
std::shared_ptr<void> windowState(HWND hwnd);
template <class T>
std::shared_ptr<T> windowStateAs(HWND hwnd) {
  return std::static_pointer_cast<T>(windowState(hwnd));
}

// --- Enumeration, for dumps and dialog navigation ----------------------------
std::vector<HWND> childWindows(HWND parent);  // direct children, top of the z-order first
std::vector<HWND> topLevelWindows();          // this process's, top of the z-order first
std::wstring windowClassName(HWND hwnd);
std::wstring windowText(HWND hwnd);  // the stored text, without sending WM_GETTEXT
// The window inside `hwnd` that last took the focus, when it is the last of
// its top-level window's to have taken it and is still there; else null.
HWND lastFocusWithin(HWND hwnd);
// This process's tag in its window handles (bits 20..30 of the value, 1 to
// 2047): one no other live process of the machine holds, taken with the
// first window (from the process id on, the next while one is held) and
// kept for the process's life.
std::uint32_t windowHandleTag();
// For tests: the tag a process tries first from now on (0: from its process id).
void setFirstWindowHandleTagForTest(std::uint32_t tag);

// --- Events -------------------------------------------------------------------
// Listeners run on the thread the event happens on, synchronously, and may
// act on the window (send messages, post, click through the scripted user).
enum class WindowEvent {
  TopLevelCreated,    // a top-level window finished WM_CREATE (a dialog, a message box...)
  TopLevelDestroyed,  // a top-level window is about to receive WM_DESTROY, or to go with its thread
  ModalStarted,       // runModalLoop began for this window
  LoopIdle,           // a loop of the thread has nothing due (window = its modal window, or null)
  ModalEnded,         // runModalLoop is returning for this window
  Ready,              // raised by the UI layer: a dialog or message box finished initialising
  Updated,            // UpdateWindow: what the top-level window (window) shows is to reach the screen now
};
using WindowListener = std::function<void(WindowEvent, HWND)>;
using ListenerId = unsigned;
ListenerId addWindowListener(WindowListener listener);
void removeWindowListener(ListenerId id);
// Hands an event to the listeners (the UI layer raises Ready this way).
void raiseWindowEvent(WindowEvent event, HWND hwnd);

// --- Message loops ----------------------------------------------------------
// The hook every loop of the layer calls before TranslateMessage and
// DispatchMessageW (MFC's PreTranslateMessage walk, IsDialogMessageW). It
// returns true when it has handled the message. One per process; null clears.
using PreTranslateHook = std::function<bool(MSG&)>;
void setPreTranslateHook(PreTranslateHook hook);

// The standard loop: runs until WM_QUIT and returns its exit code.
int runMessageLoop();

enum class ModalOutcome {
  Ended,      // endModalLoop was called for the window, or `done` returned true
  Destroyed,  // the window went away without endModalLoop
  Quit,       // WM_QUIT arrived; it was posted again for the outer loop
  // The user's session ended (endSession) while the loop ran nested in
  // another loop or in a window procedure: it ends unanswered, and the
  // thread's outermost loop destroys the windows.
  SessionEnded,
};
struct ModalRun {
  ModalOutcome outcome;
  INT_PTR result;  // given to endModalLoop, else 0
};
// A nested loop for a modal window: dispatches posted and sent messages and
// the timers of every window of the thread until the window's loop is ended,
// the window is destroyed, `done` (checked before every message) returns
// true, WM_QUIT arrives or the session ends under it. The result of endModalLoop survives a window
// destroyed inside its loop.
ModalRun runModalLoop(HWND hwnd, const std::function<bool()>& done = {});
// Ends the modal loop of `hwnd` (from any thread) and records a result.
// Called before the loop starts (EndDialog in WM_INITDIALOG), the loop ends
// at once. Returns false for a stale handle.
bool endModalLoop(HWND hwnd, INT_PTR result);
bool modalLoopEnded(HWND hwnd);
// The modal windows whose loops run on the calling thread, innermost last.
std::vector<HWND> modalStack();

// Processes everything that is due now on the calling thread: sent and
// posted messages and timers due at the moment of the call. A WM_QUIT found
// is posted again and stops the pump. Returns the number of messages handled.
int pumpUntilIdle();

// Waits (in real time, as a safety bound) until the thread is blocked in a
// message wait with nothing due. For a test that drives another UI thread.
bool waitUntilIdle(DWORD threadId, std::chrono::milliseconds realTimeout);

// --- The end of the user's session ----------------------------------------------
// The user's session ends, as at a log-off that cannot be refused (the
// on-screen front end's display went away): each top-level window of the
// process hears WM_QUERYENDSESSION and then WM_ENDSESSION (TRUE), both with
// ENDSESSION_CRITICAL | ENDSESSION_LOGOFF, and is then destroyed, all on
// its own thread, by the thread's outermost loop: a modal loop nested in
// another loop or in a window procedure ends first, unanswered (a message
// box answers 0, a dialog -1), so that no handler resumes on a window that
// is gone. A top-level window made later goes the same way. So a program saves its work there or in
// WM_DESTROY and ends its own way, with its own exit code, rather than
// waiting for a user who is gone. Returns at once.
void endSession();

// --- Another thread's input state ------------------------------------------------
// The keyboard focus, active window and mouse capture of a UI thread (null
// where it has none), read from any thread: the on-screen front end routes
// the keys and drags it receives on a thread of its own by them.
struct ThreadInput {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
};
ThreadInput threadInput(DWORD threadId);

// --- The screen's stacking --------------------------------------------------------
// The top-level windows, top first, with the count of the program's
// placements in their z-order so far (each window made, and each placed
// with the windows it owns, as by SetWindowPos or an activation).
struct ZOrder {
  std::vector<HWND> topFirst;
  std::uint64_t placements = 0;
};
ZOrder zOrder();
// Another client restacked the windows on the screen, which shows them in
// `screen.topFirst` order now (top first), the screen having last been given
// the z-order after `screen.placements`: those of them still here that the
// program has not placed since take that order among themselves, in the
// places of the z-order they hold; every other window keeps its place, and
// each owned window stays above its owner.
void followScreenStacking(const ZOrder& screen);

// --- Keyboard state -------------------------------------------------------------
// The scripted user sets it; GetKeyState and TranslateMessage read it.
void setKeyState(int virtualKey, bool down);
void setCapsLock(bool on);
// Moves the mouse cursor to (x, y) on the screen.
void setCursorPosition(int x, int y);
// The screen's size in pixels (GetSystemMetrics), 1920 x 1080 at first.
void setScreenSize(int width, int height);

// --- The debugger trace ----------------------------------------------------------
// OutputDebugStringW/A hand each text to the trace: to every capture alive,
// and to stderr when the environment variable PLATFORM_TRACE is set.
namespace trace {
// Records the texts traced while it lives (each call's text, as given).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::wstring> lines() const;
  bool contains(std::wstring_view fragment) const;

 private:
  unsigned id_;
};
}  // namespace trace

}  // namespace platform
