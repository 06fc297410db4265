// The end of the user's session (platform::endSession): every top-level
// window is told and destroyed on its own thread, and so is each one made
// after, since no user is left to close it. Only the thread's outermost loop
// destroys them: a loop nested in a handler (a message box a dialog's
// WM_INITDIALOG shows) ends unanswered first, so the handler resumes on a
// window that is still there.
#include "state.h"

namespace platform {

void endSession() {
  std::vector<HWND> windows;
  {
    std::lock_guard lock(wm::state().mutex);
    wm::state().sessionEnded = true;
    windows = wm::state().topLevel;
  }
  // One request a window: a thread handles all of its windows at the first,
  // and the rest go with the windows they were posted to.
  for (HWND window : windows) PostMessageW(window, wm::kEndSessionRequest, 0, 0);
}

}  // namespace platform

namespace platform::wm {

namespace {

void endSessionOfThread() {
  constexpr LPARAM kHow = ENDSESSION_CRITICAL | ENDSESSION_LOGOFF;
  const DWORD thread = GetCurrentThreadId();
  // Each window once: one made while the thread's windows hear it (a box
  // their WM_DESTROY shows) is told in a pass of its own.
  std::vector<HWND> windows;
  {
    std::lock_guard lock(state().mutex);
    for (HWND handle : state().topLevel) {
      Window* window = findLocked(handle);
      if (window->threadId != thread || window->destroying || window->toldSessionEnds) continue;
      window->toldSessionEnds = true;
      windows.push_back(handle);
    }
  }
  // Every window hears the question before any hears the end, as from the
  // system; the session ends whatever they answer.
  for (HWND window : windows) SendMessageW(window, WM_QUERYENDSESSION, 0, kHow);
  for (HWND window : windows) SendMessageW(window, WM_ENDSESSION, TRUE, kHow);
  // Owned windows first (they lie above their owners); a window its
  // owner's destruction took is no longer there.
  for (HWND window : windows) DestroyWindow(window);
}

}  // namespace

bool atOutermostLoop(const Queue& queue) { return queue.handlersRunning == 0 && queue.loopsRunning <= 1; }

void endSessionRequested() {
  Queue& queue = *currentQueue();
  queue.sessionEnding = true;
  queue.sessionEndDeferred = true;
  endDeferredSession(queue);
}

void endDeferredSession(Queue& queue) {
  if (!queue.sessionEndDeferred || !atOutermostLoop(queue)) return;
  queue.sessionEndDeferred = false;
  endSessionOfThread();
}

void endSessionOfNewWindow(HWND hwnd) {
  bool ended = false;
  {
    std::lock_guard lock(state().mutex);
    ended = state().sessionEnded;
  }
  if (ended) PostMessageW(hwnd, kEndSessionRequest, 0, 0);
}

}  // namespace platform::wm
