/*
 * Drives the platform's message loops through recording windows whose handlers play each scenario
 * from inside dispatch. The standard loop returns the WM_QUIT code, and a nested modal loop
 * reports how it stopped and with what result: a quit, an end request from any thread, a
 * condition, or its window's destruction. The tests also check that window listeners see modal
 * starts, idles and ends in order, and that the pre-translate hook can swallow a message. They
 * also check that pumpUntilIdle leaves a quit queued, and that waitUntilIdle watches another UI
 * thread's queue drain.
 */
#include "recording_window.h"

#include <atomic>
#include <thread>

using namespace usertest;
using platform::ModalOutcome;
using platform::WindowEvent;

namespace {

using MessageLoopTest = UserTest;

// Posted to a window so that its handler opens the nested loop from inside dispatch, the way a
// dialog opens from a command.
constexpr UINT kOpenDialog = WM_APP + 1;

// The nested loop meets WM_QUIT, returns Quit and puts the quit back, so the outer loop also ends
// with 7. WM_USER+1, posted after PostQuitMessage, is still handled because a quit is taken only
// once no posted message remains. The dialog itself is left alive.
TEST_F(MessageLoopTest, QuitInsideANestedLoopIsPostedAgainForTheOuterLoop) {
  Created main = createRecording(L"Main");
  Created dialog = createRecording(L"Dialog", WS_POPUP, main.hwnd);
  platform::ModalRun run{};
  int handledAfterQuit = 0;
  main.record->handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kOpenDialog) {
      // Posted before the nested loop starts, so the dialog's handler runs inside that loop and
      // posts the quit there.
      PostMessageW(dialog.hwnd, WM_USER, 0, 0);
      run = platform::runModalLoop(dialog.hwnd);
    }
    if (message == WM_USER + 1) ++handledAfterQuit;
    return std::nullopt;
  };
  dialog.record->handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) {
      PostQuitMessage(7);
      PostMessageW(main.hwnd, WM_USER + 1, 0, 0);  // still delivered before the quit
    }
    return std::nullopt;
  };
  PostMessageW(main.hwnd, kOpenDialog, 0, 0);
  EXPECT_EQ(platform::runMessageLoop(), 7);
  EXPECT_EQ(run.outcome, ModalOutcome::Quit);
  EXPECT_EQ(handledAfterQuit, 1);
  EXPECT_TRUE(IsWindow(dialog.hwnd));
}

// The worker sleeps about 20 ms so the loop is probably already waiting. It posts WM_USER to wake
// the loop and then ends it from its own thread. The ended state stays readable after the loop
// returns, the modal stack is empty again, and a null window cannot be ended.
TEST_F(MessageLoopTest, ANestedLoopEndsWhenAnotherThreadEndsIt) {
  Created dialog = createRecording(L"Remote execute", WS_POPUP);
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageW(dialog.hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(platform::endModalLoop(dialog.hwnd, 2));
  });
  platform::ModalRun run = platform::runModalLoop(dialog.hwnd);
  worker.join();
  EXPECT_EQ(run.outcome, ModalOutcome::Ended);
  EXPECT_EQ(run.result, 2);
  EXPECT_TRUE(platform::modalLoopEnded(dialog.hwnd));
  EXPECT_TRUE(platform::modalStack().empty());
  EXPECT_FALSE(platform::endModalLoop(nullptr, 1));
}

// Ending a loop before it runs, as EndDialog during WM_INITDIALOG does, makes runModalLoop return
// at once without dispatching what is queued. The empty WM_USER record proves this.
TEST_F(MessageLoopTest, ALoopEndedBeforeItStartsEndsAtOnce) {
  Created dialog = createRecording(L"Dialog", WS_POPUP);
  PostMessageW(dialog.hwnd, WM_USER, 0, 0);
  EXPECT_FALSE(platform::modalLoopEnded(dialog.hwnd));
  platform::endModalLoop(dialog.hwnd, 3);  // as EndDialog from WM_INITDIALOG
  platform::ModalRun run = platform::runModalLoop(dialog.hwnd);
  EXPECT_EQ(run.outcome, ModalOutcome::Ended);
  EXPECT_EQ(run.result, 3);
  EXPECT_TRUE(dialog.record->of(WM_USER).empty());
}

// The default handling of WM_CLOSE destroys the window, so the loop reports Destroyed with result
// 0. Running a loop again on the dead handle gives Destroyed at once rather than waiting.
TEST_F(MessageLoopTest, ANestedLoopEndsWhenItsWindowIsClosedByAPost) {
  Created dialog = createRecording(L"Message box", WS_POPUP);
  std::thread other([&] { PostMessageW(dialog.hwnd, WM_CLOSE, 0, 0); });
  platform::ModalRun run = platform::runModalLoop(dialog.hwnd);
  other.join();
  EXPECT_EQ(run.outcome, ModalOutcome::Destroyed);
  EXPECT_EQ(run.result, 0);
  EXPECT_FALSE(IsWindow(dialog.hwnd));
  EXPECT_EQ(platform::runModalLoop(dialog.hwnd).outcome, ModalOutcome::Destroyed);
}

// A message sent from another thread is handled while the loop waits for
// its next message: when it destroys the loop's window or makes the loop's
// condition hold, the loop ends then, not at whatever message comes next.
TEST_F(MessageLoopTest, ANestedLoopEndsWhenAMessageSentFromAnotherThreadEndsIt) {
  // The waker is a separate window, so the fallback post can wake the loop without sending
  // anything to the dialog.
  Created waker = createRecording(L"Waker", WS_POPUP);
  // The same scenario runs twice: once the sent message destroys the dialog, once it makes the
  // loop's condition true.
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "condition");
    Created dialog = createRecording(L"Dialog", WS_POPUP);
    bool done = false;
    dialog.record->handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Both branches are cast to void so the conditional expression has one type.
      if (message == WM_USER) destroy ? void(DestroyWindow(hwnd)) : void(done = true);
      return std::nullopt;
    };
    std::atomic<bool> ended{false}, woken{false};
    std::thread other([&] {
      SendMessageW(dialog.hwnd, WM_USER, 0, 0);
      // A loop still waiting long after is woken, so that the test fails
      // instead of waiting for ever.
      for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) {
        woken = true;
        PostMessageW(waker.hwnd, WM_NULL, 0, 0);
      }
    });
    const platform::ModalRun run = platform::runModalLoop(dialog.hwnd, [&] { return done; });
    // Set only after runModalLoop returns, so the helper stops waiting; woken staying false shows
    // the loop ended on the sent message itself.
    ended = true;
    other.join();
    EXPECT_FALSE(woken);
    EXPECT_EQ(run.outcome, destroy ? ModalOutcome::Destroyed : ModalOutcome::Ended);
    EXPECT_TRUE(platform::modalStack().empty());
  }
}

// A dialog whose handler ends it and then destroys it, as an Escape that
// ends with IDCANCEL and closes at once.
TEST_F(MessageLoopTest, TheResultSurvivesAWindowDestroyedInsideItsLoop) {
  // The result recorded by endModalLoop wins over the later destruction, so the run reports Ended
  // with 2. A second run on the handle reports Destroyed, which shows the ended state is taken by
  // the first run only.
  Created dialog = createRecording(L"Dialog", WS_POPUP);
  dialog.record->handler = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) {
      platform::endModalLoop(hwnd, 2);
      DestroyWindow(hwnd);
    }
    return std::nullopt;
  };
  PostMessageW(dialog.hwnd, WM_USER, 0, 0);
  platform::ModalRun run = platform::runModalLoop(dialog.hwnd);
  EXPECT_EQ(run.outcome, ModalOutcome::Ended);
  EXPECT_EQ(run.result, 2);
  EXPECT_FALSE(IsWindow(dialog.hwnd));
  EXPECT_EQ(platform::runModalLoop(dialog.hwnd).outcome, ModalOutcome::Destroyed) << "picked up once";
}

// The condition is checked after each dispatch: the loop stops once seen reaches 2, and the third
// post stays queued for pumpUntilIdle, which counts 1.
TEST_F(MessageLoopTest, ANestedLoopEndsWhenItsConditionHolds) {
  Created dialog = createRecording(L"Dialog", WS_POPUP);
  int seen = 0;
  dialog.record->handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) ++seen;
    return std::nullopt;
  };
  for (int i = 0; i < 3; ++i) PostMessageW(dialog.hwnd, WM_USER, 0, 0);
  EXPECT_EQ(platform::runModalLoop(dialog.hwnd, [&] { return seen == 2; }).outcome, ModalOutcome::Ended);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(platform::pumpUntilIdle(), 1);
}

// What the scripted user does: answer a dialog that opens inside a nested
// loop, which itself runs inside another nested loop.
TEST_F(MessageLoopTest, ListenersSeeModalLoopsStartIdleAndEndAtEveryDepth) {
  // The listener plays the user. It answers the inner question with 6 at its first idle, and ends
  // the sheet at an idle only once questionResult shows the inner loop has returned.
  Created sheet = createRecording(L"Printer Configuration", WS_POPUP);
  Created question = createRecording(L"Question", WS_POPUP, sheet.hwnd);
  std::vector<std::pair<WindowEvent, std::wstring>> events;
  INT_PTR questionResult = 0;
  auto listener = platform::addWindowListener([&](WindowEvent event, HWND hwnd) {
    // Consecutive idles collapse into one entry, so the expected list does not depend on how many
    // times a loop happens to go idle.
    if (event == WindowEvent::LoopIdle && !events.empty() && events.back().first == event) return;
    events.emplace_back(event, platform::windowText(hwnd));
    if (event == WindowEvent::LoopIdle && hwnd == question.hwnd) platform::endModalLoop(hwnd, 6);
    if (event == WindowEvent::LoopIdle && hwnd == sheet.hwnd && questionResult == 6) {
      platform::endModalLoop(hwnd, 1);
    }
  });
  sheet.record->handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == kOpenDialog) questionResult = platform::runModalLoop(question.hwnd).result;
    return std::nullopt;
  };
  PostMessageW(sheet.hwnd, kOpenDialog, 0, 0);
  platform::ModalRun run = platform::runModalLoop(sheet.hwnd);
  platform::removeWindowListener(listener);

  using E = WindowEvent;
  std::vector<std::pair<E, std::wstring>> expected{{E::ModalStarted, L"Printer Configuration"},
                                                   {E::ModalStarted, L"Question"},
                                                   {E::LoopIdle, L"Question"},
                                                   {E::ModalEnded, L"Question"},
                                                   {E::LoopIdle, L"Printer Configuration"},
                                                   {E::ModalEnded, L"Printer Configuration"}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(run.outcome, ModalOutcome::Ended);
  EXPECT_EQ(run.result, 1);
}

// The standard loop reports LoopIdle with a null window. The listener quits with the number of
// WM_USER messages handled so far, and 1 shows the post was dispatched before the first idle.
TEST_F(MessageLoopTest, TheStandardLoopReportsIdleWithoutAWindow) {
  Created w = createRecording();
  PostMessageW(w.hwnd, WM_USER, 0, 0);
  std::vector<HWND> idles;
  auto listener = platform::addWindowListener([&](WindowEvent event, HWND hwnd) {
    if (event != WindowEvent::LoopIdle) return;
    idles.push_back(hwnd);
    PostQuitMessage(static_cast<int>(w.record->of(WM_USER).size()));
  });
  EXPECT_EQ(platform::runMessageLoop(), 1);  // the post came first
  platform::removeWindowListener(listener);
  EXPECT_EQ(idles, (std::vector<HWND>{nullptr}));
}

// A message another thread sent is work too: the loop tells its listeners
// when it runs out of work again, so that what the message changed (a
// window moved from another thread) reaches the screen, not only after the
// next posted message.
TEST_F(MessageLoopTest, TheLoopReportsIdleAgainAfterAMessageAnotherThreadSent) {
  // The first idle starts a thread that sends WM_USER. Once that send is handled the loop must
  // report idle again by itself, and afterAPost must be false at the second idle. Otherwise that
  // idle came only after the sender's fallback post of WM_USER+1, which it makes after about 10 s.
  Created w = createRecording();
  // Declared outside the listener so it can be joined after the loop returns.
  std::thread sender;
  std::atomic<bool> idleAgain{false};
  bool afterAPost = false;
  int idles = 0;
  auto listener = platform::addWindowListener([&](WindowEvent event, HWND) {
    if (event != WindowEvent::LoopIdle) return;
    if (++idles == 1) {
      sender = std::thread([&] {
        SendMessageW(w.hwnd, WM_USER, 0, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!idleAgain && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PostMessageW(w.hwnd, WM_USER + 1, 0, 0);  // the loop's work, had the send not been
      });
      return;
    }
    afterAPost = !w.record->of(WM_USER + 1).empty();
    idleAgain = true;
    PostQuitMessage(0);
  });
  platform::runMessageLoop();
  platform::removeWindowListener(listener);
  sender.join();
  EXPECT_EQ(w.record->of(WM_USER).size(), 1u);
  EXPECT_FALSE(afterAPost);
}

// The hook returns true to consume a message. The count of 3 covers the consumed Return, the
// dispatched A and the WM_CHAR that translating A posts. Once the hook is cleared, Return reaches
// the window, so two WM_KEYDOWN are recorded.
TEST_F(MessageLoopTest, ThePreTranslateHookCanConsumeAMessageBeforeDispatch) {
  Created w = createRecording();
  platform::setPreTranslateHook([&](MSG& msg) {
    return msg.hwnd == w.hwnd && msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_RETURN);
  });
  PostMessageW(w.hwnd, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(w.hwnd, WM_KEYDOWN, 'A', 1);
  EXPECT_EQ(platform::pumpUntilIdle(), 3);  // Return consumed, A dispatched and translated
  platform::setPreTranslateHook(nullptr);
  auto keys = w.record->of(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(w.record->of(WM_CHAR).size(), 1u);
  PostMessageW(w.hwnd, WM_KEYDOWN, VK_RETURN, 1);
  platform::pumpUntilIdle();
  EXPECT_EQ(w.record->of(WM_KEYDOWN).size(), 2u);
}

// Both posts are dispatched, even the one queued after the quit, because a quit is taken only when
// no posted message remains. pumpUntilIdle then returns 2 and leaves WM_QUIT with code 4 in the
// queue.
TEST_F(MessageLoopTest, PumpUntilIdleStopsAtQuitAndLeavesItQueued) {
  Created w = createRecording();
  PostMessageW(w.hwnd, WM_USER, 0, 0);
  PostQuitMessage(4);
  PostMessageW(w.hwnd, WM_USER, 0, 0);
  EXPECT_EQ(platform::pumpUntilIdle(), 2);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 4u);
}

// A second thread runs its own loop. Each WM_USER there naps 100 µs, so 100 posts take a while to
// drain, and waitUntilIdle must wait for all of them. After that thread has ended, waitUntilIdle
// fails even with a 1 ms limit.
TEST_F(MessageLoopTest, WaitUntilIdleWaitsForAnotherUiThreadToDrainItsQueue) {
  std::atomic<HWND> hwnd{nullptr};
  std::shared_ptr<Record> record;
  std::atomic<DWORD> uiThread{0};
  std::thread ui([&] {
    Created w = createRecording(L"UI");
    // record and uiThread are stored before the atomic hwnd, so the main thread sees both once its
    // spin on hwnd ends.
    record = w.record;
    w.record->handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_USER) std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (message == WM_USER + 1) PostQuitMessage(0);
      return std::nullopt;
    };
    uiThread = GetCurrentThreadId();
    hwnd = w.hwnd;
    platform::runMessageLoop();
    DestroyWindow(w.hwnd);
  });
  while (!hwnd) std::this_thread::yield();
  for (int i = 0; i < 100; ++i) PostMessageW(hwnd, WM_USER, 0, 0);
  EXPECT_TRUE(platform::waitUntilIdle(uiThread, std::chrono::seconds(10)));
  EXPECT_EQ(record->of(WM_USER).size(), 100u);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  ui.join();
  EXPECT_FALSE(platform::waitUntilIdle(uiThread, std::chrono::milliseconds(1)));
}

}  // namespace
