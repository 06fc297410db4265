/*
 * Checks the user layer's message queue against Win32 behaviour. Posts from other threads arrive
 * in order on the owner thread, and posts to null or destroyed windows fail. SendMessage runs at
 * once on the same thread, or waits for the owner elsewhere, which also serves sends made back to
 * it. PeekMessage filtering, TranslateMessage's key-to-character mapping and its ordering,
 * registered message numbers shared with a forked process, and broadcast to top-level windows are
 * covered as well.
 */
#include "recording_window.h"

#include <atomic>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace usertest;

namespace {

using MessageQueueTest = UserTest;

// A message in the WM_USER range, which the default handling ignores, so only the record shows
// that it arrived.
constexpr UINT kReaderNotice = WM_USER + 0x461;  // a reader thread's private message

// The reader is joined before pumping, so all 500 posts are queued first. pumpUntilIdle returns
// 500. Each record carries i and -i in order, and the test's thread id, which proves delivery on
// the owner.
TEST_F(MessageQueueTest, PostsFromAnotherThreadArriveInOrderOnTheOwnerThread) {
  Created w = createRecording();
  constexpr int kCount = 500;
  std::thread reader([&] {
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessageW(w.hwnd, kReaderNotice, static_cast<WPARAM>(i), -i));
  });
  reader.join();
  EXPECT_EQ(platform::pumpUntilIdle(), kCount);
  auto notices = w.record->of(kReaderNotice);
  ASSERT_EQ(notices.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(notices[i].wParam, static_cast<WPARAM>(i));
    EXPECT_EQ(notices[i].lParam, -i);
    EXPECT_EQ(notices[i].threadId, GetCurrentThreadId());
  }
}

TEST_F(MessageQueueTest, PostingToANullOrDestroyedWindowIsAHarmlessNoOp) {
  // Clearing the error first shows that ERROR_INVALID_WINDOW_HANDLE comes from the failed post
  // itself, for a null handle here and for a destroyed one below.
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(nullptr, kReaderNotice, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  Created w = createRecording();
  DestroyWindow(w.hwnd);
  std::thread reader([&] {
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(w.hwnd, kReaderNotice, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  });
  reader.join();
  EXPECT_EQ(platform::pumpUntilIdle(), 0);
  // A send to a destroyed window returns 0 and runs no handler, so nothing is recorded.
  EXPECT_EQ(SendMessageW(w.hwnd, kReaderNotice, 3, 0), 0);
  EXPECT_TRUE(w.record->of(kReaderNotice).empty());
}

// Destroying doomed drops both of its queued posts but not the survivor's post between them, so
// only one message is dispatched.
TEST_F(MessageQueueTest, DestroyWindowDropsItsPendingPosts) {
  Created doomed = createRecording(L"doomed");
  Created survivor = createRecording(L"survivor");
  PostMessageW(doomed.hwnd, kReaderNotice, 1, 0);
  PostMessageW(survivor.hwnd, kReaderNotice, 2, 0);
  PostMessageW(doomed.hwnd, kReaderNotice, 3, 0);
  DestroyWindow(doomed.hwnd);
  EXPECT_EQ(platform::pumpUntilIdle(), 1);
  EXPECT_TRUE(doomed.record->of(kReaderNotice).empty());
  EXPECT_EQ(survivor.record->of(kReaderNotice).size(), 1u);
}

// A same-thread send calls the handler directly, returning 40 + 2 = 42. The earlier post is never
// pumped, so the only record is the sent one with wParam 40.
TEST_F(MessageQueueTest, SendMessageOnTheSameThreadRunsAtOnce) {
  Created w = createRecording();
  w.record->handler = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == kReaderNotice) return static_cast<LRESULT>(wParam) + lParam;
    return std::nullopt;
  };
  PostMessageW(w.hwnd, kReaderNotice, 1, 1);  // queued, not yet handled
  EXPECT_EQ(SendMessageW(w.hwnd, kReaderNotice, 40, 2), 42);
  auto notices = w.record->of(kReaderNotice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].wParam, 40u);
}

TEST_F(MessageQueueTest, SendMessageAcrossThreadsRunsOnTheOwnerAndWaitsForTheResult) {
  Created w = createRecording();
  w.record->handler = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kReaderNotice) return static_cast<LRESULT>(wParam) * 2;
    return std::nullopt;
  };
  // The send blocks on the other thread until this owner thread serves it, which it does inside
  // each pumpUntilIdle of the polling loop; the answer is 21 * 2.
  auto result = std::async(std::launch::async, [&] { return SendMessageW(w.hwnd, kReaderNotice, 21, 0); });
  // The owner thread serves the sent message whenever it looks at its queue.
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) platform::pumpUntilIdle();
  EXPECT_EQ(result.get(), 42);
  auto notices = w.record->of(kReaderNotice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].threadId, GetCurrentThreadId());
}

// The test thread sends to theirs and waits. The handler of theirs sends back to mine, and the
// waiting test thread serves that inner send. That gives 5, and theirs answers 5 + 100 = 105.
// Without that service both threads would wait for each other.
TEST_F(MessageQueueTest, ASenderServesMessagesSentBackToItWhileWaiting) {
  Created mine = createRecording(L"mine");
  mine.record->handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kReaderNotice) return 5;
    return std::nullopt;
  };
  std::promise<HWND> theirsReady;
  std::atomic<bool> stop{false};
  std::thread other([&] {
    Created theirs = createRecording(L"theirs", WS_OVERLAPPED);
    theirs.record->handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Calls back into the waiting sender's thread before answering.
      if (message == kReaderNotice) return SendMessageW(mine.hwnd, kReaderNotice, 0, 0) + 100;
      return std::nullopt;
    };
    theirsReady.set_value(theirs.hwnd);
    MSG msg;
    while (!stop) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DestroyWindow(theirs.hwnd);
  });
  HWND theirs = theirsReady.get_future().get();
  EXPECT_EQ(SendMessageW(theirs, kReaderNotice, 0, 0), 105);
  stop = true;
  other.join();
  EXPECT_EQ(mine.record->of(kReaderNotice).size(), 1u);
}

// The 5 ms nap gives the async send time to block before the owner thread ends without reading its
// queue. The send then returns 0, and the window ends with its thread.
TEST_F(MessageQueueTest, ASendToAThreadThatEndsReturnsZero) {
  std::promise<HWND> ready;
  std::promise<void> release;
  std::thread other([&] {
    ready.set_value(createRecording(L"short-lived").hwnd);
    release.get_future().wait();  // ends without ever reading its queue
  });
  HWND hwnd = ready.get_future().get();
  auto result = std::async(std::launch::async, [&] { return SendMessageW(hwnd, kReaderNotice, 0, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  release.set_value();
  other.join();
  EXPECT_EQ(result.get(), 0);
  EXPECT_FALSE(IsWindow(hwnd)) << "a thread's windows end with it";
}

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndCanLeaveMessagesQueued) {
  Created a = createRecording(L"a");
  Created b = createRecording(L"b");
  PostMessageW(a.hwnd, WM_USER + 1, 0, 0);
  PostMessageW(b.hwnd, WM_USER + 2, 0, 0);

  MSG msg{};
  // With PM_NOREMOVE the message is only looked at, so b's message is still there for the
  // unfiltered peeks below.
  ASSERT_TRUE(PeekMessageW(&msg, b.hwnd, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
  // A window filter of -1 asks only for messages posted with no window, and both queued messages
  // have windows.
  EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
  // Unfiltered peeks return the posts in the order they were made: a's, then b's.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a.hwnd);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b.hwnd);
  // The quit is for the thread rather than a window.
  PostQuitMessage(7);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // A window's filter takes its children's messages too.
  Created child = createRecording(L"", WS_CHILD, a.hwnd, 1);
  PostMessageW(b.hwnd, WM_USER + 3, 0, 0);
  PostMessageW(child.hwnd, WM_USER + 4, 0, 0);
  // a's filter skips b's message and returns the child's, then finds nothing more; b's message
  // stays queued.
  ASSERT_TRUE(PeekMessageW(&msg, a.hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child.hwnd);
  EXPECT_FALSE(PeekMessageW(&msg, a.hwnd, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, TranslateMessageTurnsPrintableKeysIntoCharacters) {
  Created w = createRecording();
  struct Case {
    int vk;
    bool shift;
    wchar_t expected;  // 0: no character
  };
  // Each case gives a virtual key, the Shift state and the character expected. With Shift, 'A'
  // gives 'A' and '1' gives '!'. Without it, numpad 5 gives '5' and Return gives '\r'. Arrows and
  // function keys give none.
  const Case cases[] = {{'A', false, L'a'},         {'A', true, L'A'},
                        {'7', false, L'7'},         {'1', true, L'!'},
                        {VK_SPACE, false, L' '},    {VK_OEM_PERIOD, false, L'.'},
                        {VK_OEM_MINUS, true, L'_'}, {VK_NUMPAD0 + 5, false, L'5'},
                        {VK_RETURN, false, L'\r'},  {VK_LEFT, false, 0},
                        {VK_F1, false, 0}};
  for (const Case& c : cases) {
    platform::setKeyState(VK_SHIFT, c.shift);
    MSG key{w.hwnd, WM_KEYDOWN, static_cast<WPARAM>(c.vk), 1, 0, {0, 0}};
    // TranslateMessage returns TRUE for every WM_KEYDOWN, even one that yields no character; only
    // the queue shows whether WM_CHAR was posted.
    EXPECT_TRUE(TranslateMessage(&key));
    MSG next{};
    bool produced = PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE);
    if (c.expected) {
      ASSERT_TRUE(produced) << c.vk;
      EXPECT_EQ(next.message, WM_CHAR);
      EXPECT_EQ(next.wParam, static_cast<WPARAM>(c.expected)) << c.vk;
    } else {
      EXPECT_FALSE(produced) << c.vk;
    }
  }
  platform::setKeyState(VK_SHIFT, false);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  platform::setKeyState(VK_CONTROL, true);
  // A key held down gives a negative GetKeyState, the high bit set; a released key gives 0.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  platform::setKeyState(VK_CONTROL, false);
  MSG notKey{w.hwnd, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&notKey));
}

// The WM_CHAR posted while WM_KEYDOWN is handled is dispatched before the WM_KEYUP that was
// already queued. It is lowercase because Shift is up.
TEST_F(MessageQueueTest, TheCharacterOfAKeyComesBeforeItsRelease) {
  Created w = createRecording();
  PostMessageW(w.hwnd, WM_KEYDOWN, 'Q', 1);
  PostMessageW(w.hwnd, WM_KEYUP, 'Q', 1);
  platform::pumpUntilIdle();
  std::vector<UINT> keys;
  for (UINT m : w.record->sequence()) {
    if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_KEYUP) keys.push_back(m);
  }
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(w.record->of(WM_CHAR).at(0).wParam, static_cast<WPARAM>(L'q'));
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStablePerName) {
  UINT taskbar = RegisterWindowMessageW(L"TaskbarCreated");
  // Registered messages come from the 0xC000 to 0xFFFF range. Names match without regard to case,
  // and an empty or null name gets 0.
  EXPECT_GE(taskbar, 0xC000u);
  EXPECT_LE(taskbar, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageW(L"TaskbarCreated"), taskbar);
  EXPECT_EQ(RegisterWindowMessageW(L"TASKBARCREATED"), taskbar);
  EXPECT_NE(RegisterWindowMessageW(L"OrvanScanNotify"), taskbar);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);

  // Another process registering the name gets the same number, whatever it
  // registered before.
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The child registers three other names first, so a per-process counter would give it a
    // different number for the shared name.
    for (const wchar_t* other : {L"OrvanFirst", L"OrvanSecond", L"OrvanThird"}) RegisterWindowMessageW(other);
    const UINT there = RegisterWindowMessageW(L"OrvanSharedName");
    const ssize_t written = ::write(pipeEnds[1], &there, sizeof there);
    ::_exit(written == sizeof there ? 0 : 1);
  }
  // Only the child holds the write end: a child that ends without answering
  // ends the read at once.
  ::close(pipeEnds[1]);
  UINT there = 0;
  // The read is skipped when fork failed. The read end is closed before any assertion returns, so
  // a failure cannot leave it open.
  const ssize_t got = child > 0 ? ::read(pipeEnds[0], &there, sizeof there) : -1;
  ::close(pipeEnds[0]);
  ASSERT_GT(child, 0) << "no child process";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof there));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(there, RegisterWindowMessageW(L"OrvanSharedName"));
}

// A broadcast post reaches each top-level window once but not the child of a.
TEST_F(MessageQueueTest, BroadcastReachesEveryTopLevelWindow) {
  Created a = createRecording(L"a");
  Created b = createRecording(L"b");
  Created child = createRecording(L"", WS_CHILD, a.hwnd, 1);
  UINT taskbar = RegisterWindowMessageW(L"TaskbarCreated");
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, taskbar, 0, 0));
  platform::pumpUntilIdle();
  EXPECT_EQ(a.record->of(taskbar).size(), 1u);
  EXPECT_EQ(b.record->of(taskbar).size(), 1u);
  EXPECT_TRUE(child.record->of(taskbar).empty());
}

}  // namespace
