// A window class for tests: every message is recorded, and a test can answer
// chosen messages itself. The record is the window's state object, handed
// over through CREATESTRUCTW::lpCreateParams.
#pragma once

#include <platform/clock.h>
#include <platform/window_manager.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace usertest {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD threadId;
};

// Handlers run on the window's thread while tests read the record from other threads, so the mutex
// guards messages, and of and sequence return copies.
struct Record {
  std::mutex mutex;
  std::vector<Received> messages;
  // Answers a message instead of DefWindowProcW when it returns a value.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;

  // Returns the recorded messages with this id in arrival order, an empty vector when there are
  // none.
  std::vector<Received> of(UINT message) {
    std::lock_guard lock(mutex);
    std::vector<Received> found;
    for (const auto& m : messages) {
      if (m.message == message) found.push_back(m);
    }
    return found;
  }
  std::vector<UINT> sequence() {
    std::lock_guard lock(mutex);
    std::vector<UINT> ids;
    for (const auto& m : messages) ids.push_back(m.message);
    return ids;
  }
};

inline LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is where the caller's shared_ptr, passed by address in lpCreateParams, becomes the
  // window's state. That pointer is valid only during CreateWindowExW. Messages before this point
  // find no record and go straight to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    platform::setWindowState(hwnd, *static_cast<std::shared_ptr<Record>*>(create->lpCreateParams));
  }
  auto record = platform::windowStateAs<Record>(hwnd);
  if (record) {
    {
      // The lock covers only the push, so the handler may send messages to this window again
      // without deadlocking.
      std::lock_guard lock(record->mutex);
      record->messages.push_back({message, wParam, lParam, GetCurrentThreadId()});
    }
    if (record->handler) {
      // A handler that returns nullopt lets the message fall through to DefWindowProcW.
      if (auto answer = record->handler(hwnd, message, wParam, lParam)) return *answer;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline constexpr const wchar_t* kClassName = L"OrvanRecordingWindow";

// Called on every create; a second registration fails with ERROR_CLASS_ALREADY_EXISTS, which
// counts as success.
inline void registerRecordingClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = recordingProc;
  wc.cbWndExtra = 16;
  wc.lpszClassName = kClassName;
  if (!RegisterClassW(&wc)) {
    ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  }
}

struct Created {
  HWND hwnd;
  std::shared_ptr<Record> record;
};

// id travels in the menu argument, where Windows carries a child window's id. The returned
// shared_ptr lets the test read the record even after the window is destroyed.
inline Created createRecording(const wchar_t* title = L"", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                               int id = 0) {
  registerRecordingClass();
  auto record = std::make_shared<Record>();
  HWND hwnd = CreateWindowExW(0, kClassName, title, style, 10, 20, 300, 200, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, &record);
  return {hwnd, record};
}

// Puts the clock back and removes what a test left behind.
class UserTest : public ::testing::Test {
 protected:
  // Only this thread's top-level windows are destroyed. The queue is then drained, so posts left
  // by one test do not reach the next, and the clock goes back to real speed without stepping.
  void TearDown() override {
    for (HWND hwnd : platform::topLevelWindows()) {
      DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
      if (thread == GetCurrentThreadId()) DestroyWindow(hwnd);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::clock::setStepping(false);
    platform::clock::setSpeed(1.0);
  }
};

}  // namespace usertest
