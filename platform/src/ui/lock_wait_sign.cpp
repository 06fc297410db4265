// A window's thread that waits for a lock another process holds shows that
// it is busy: past a moment it sets the wait cursor and paints what its
// windows wait to have painted, so that a save held up by another program
// neither freezes the picture nor stands still without a sign. Only paints
// run meanwhile; no other message of the thread's queue is handled.
#include "ui_internal.h"

#include "../files/lock_wait_sign.h"

#include <platform/window_manager.h>
#include <win/dialogs.h>
#include <win/resources.h>
#include <win/user.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

// A wait shorter than this passes unseen.
constexpr auto kShowAfter = std::chrono::milliseconds(250);

struct ThreadSign {
  bool shown = false;
  HCURSOR before = nullptr;
  bool painting = false;  // a paint that itself waits for a lock shows nothing more
};
thread_local ThreadSign sign;

// The threads whose windows show the wait cursor, for the screen, which
// asks from any thread.
std::mutex waitingMutex;
std::set<DWORD> waitingThreads;

void setWaiting(bool waiting) {
  std::lock_guard lock(waitingMutex);
  if (waiting)
    waitingThreads.insert(GetCurrentThreadId());
  else
    waitingThreads.erase(GetCurrentThreadId());
}

std::vector<HWND> shownWindowsOfThisThread() {
  std::vector<HWND> mine;
  const DWORD self = GetCurrentThreadId();
  for (HWND window : platform::topLevelWindows())
    if (GetWindowThreadProcessId(window, nullptr) == self && IsWindowVisible(window)) mine.push_back(window);
  return mine;
}

void showLockWait(std::chrono::steady_clock::duration waited, bool over) {
  if (sign.painting) return;
  if (over) {
    // The screen takes the cursor back when the windows are next shown (the
    // loop going idle): nothing is painted here, where the lock may be held.
    if (sign.shown) {
      SetCursor(sign.before);
      setWaiting(false);
    }
    sign.shown = false;
    return;
  }
  if (waited < kShowAfter) return;
  const std::vector<HWND> windows = shownWindowsOfThisThread();
  if (windows.empty()) return;
  const bool showing = !sign.shown;
  if (showing) {
    sign.before = GetCursor();
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    setWaiting(true);
    sign.shown = true;
  }
  sign.painting = true;
  for (HWND window : windows) platform::ui::detail::paintPending(window, showing);
  sign.painting = false;
}

}  // namespace

bool platform::ui::detail::waitCursorOver(HWND window) {
  std::lock_guard lock(waitingMutex);
  return waitingThreads.count(GetWindowThreadProcessId(window, nullptr)) > 0;
}

namespace {

struct Registration {
  Registration() { platform::detail::setLockWaitSign(&showLockWait); }
};
const Registration registration;

}  // namespace
