/*
 * Tests window timers against a virtual clock. SetUp puts the clock in stepping mode, so time
 * moves only when a test advances it. advanceAndPump moves the clock and then dispatches whatever
 * came due, and the tests read its result as the number of messages dispatched. The later tests
 * drive time other ways: the speed-factor test runs the clock in real time at a factor of 1000,
 * and the nested-loop test uses a second thread that steps the clock whenever the UI thread is
 * idle.
 */
#include "recording_window.h"

#include <atomic>
#include <thread>

using namespace usertest;
namespace clk = platform::clock;

namespace {

class TimerTest : public UserTest {
 protected:
  // Stepping keeps timer firing exact: 999 ms after a 1000 ms timer is set, nothing is due yet.
  void SetUp() override { clk::setStepping(true); }

  // Advances virtual time and handles what came due.
  int advanceAndPump(clk::Ms ms) {
    // Time moves before the pump so timers due at the new instant are found by it; 0 means nothing
    // came due.
    clk::advance(ms);
    return platform::pumpUntilIdle();
  }
};

TEST_F(TimerTest, ATimerFiresEveryPeriodOfVirtualTime) {
  Created w = createRecording();
  // For a window timer, SetTimer returns the id it was given.
  ASSERT_EQ(SetTimer(w.hwnd, 102, 1000, nullptr), 102u);
  EXPECT_EQ(advanceAndPump(999), 0);
  // The 1000th millisecond brings exactly one tick, and another 1000 ms bring a second, each with
  // the id in wParam.
  EXPECT_EQ(advanceAndPump(1), 1);
  EXPECT_EQ(advanceAndPump(1000), 1);
  auto ticks = w.record->of(WM_TIMER);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0].wParam, 102u);
}

TEST_F(TimerTest, SettingTheSameIdAgainRestartsTheTimer) {
  Created w = createRecording();
  SetTimer(w.hwnd, 110, 1000, nullptr);
  EXPECT_EQ(advanceAndPump(500), 0);
  SetTimer(w.hwnd, 110, 1000, nullptr);  // replaces: next tick 1000 ms from now
  EXPECT_EQ(advanceAndPump(500), 0);
  // 500 + 500 after the second SetTimer is one full new period: the tick comes 1500 ms after the
  // first SetTimer, not at 1000.
  EXPECT_EQ(advanceAndPump(500), 1);
  SetTimer(w.hwnd, 110, 200, nullptr);  // a new period
  // The new 200 ms period replaces the old one, so the next tick is 200 ms after this call.
  EXPECT_EQ(advanceAndPump(200), 1);
  EXPECT_EQ(w.record->of(WM_TIMER).size(), 2u);
}

TEST_F(TimerTest, KillTimerStopsOnlyThatTimer) {
  Created w = createRecording();
  SetTimer(w.hwnd, 110, 100, nullptr);
  SetTimer(w.hwnd, 116, 100, nullptr);
  EXPECT_TRUE(KillTimer(w.hwnd, 110));
  // A second kill of the same id, and a kill of an id never set, both return false.
  EXPECT_FALSE(KillTimer(w.hwnd, 110));
  EXPECT_FALSE(KillTimer(w.hwnd, 999));
  // Only 116 is left; 1000 ms is ten of its periods yet gives one message.
  EXPECT_EQ(advanceAndPump(1000), 1);
  auto ticks = w.record->of(WM_TIMER);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].wParam, 116u);
}

TEST_F(TimerTest, ALateTimerGivesOneMessageNotOnePerMissedPeriod) {
  Created w = createRecording();
  SetTimer(w.hwnd, 1, 100, nullptr);
  EXPECT_EQ(advanceAndPump(1000), 1);  // ten periods passed: one WM_TIMER
  MSG msg;
  // Nothing more is queued: the missed periods were not kept as pending ticks.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(advanceAndPump(99), 0);  // the period restarts when the message is taken
  EXPECT_EQ(advanceAndPump(1), 1);
  EXPECT_EQ(w.record->of(WM_TIMER).size(), 2u);
}

// Two timers set together, the first one's handler taking 70 ms: the second,
// due meanwhile, counts its next period from when it came due, so that both
// come due together again and the thread wakes once for them.
TEST_F(TimerTest, TimersSetTogetherStayTogetherWhenTheFirstsHandlerTakesTime) {
  Created w = createRecording();
  std::vector<std::pair<WPARAM, clk::Ms>> ticks;
  const clk::Ms start = clk::now();
  w.record->handler = [&](HWND, UINT message, WPARAM id, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_TIMER) return std::nullopt;
    ticks.emplace_back(id, clk::now() - start);
    // Advancing inside the handler makes this handler take 70 virtual ms while timer 102 is
    // already due.
    if (id == 111) clk::advance(70);
    return 0;
  };
  SetTimer(w.hwnd, 111, 3000, nullptr);
  SetTimer(w.hwnd, 102, 3000, nullptr);
  // Both timers are due at 3000. 111 is handled at 3000 and 102 at 3070, after 111's 70 ms.
  EXPECT_EQ(advanceAndPump(3000), 2);
  // The clock stands at 3070 after the handler; 3070 + 2929 = 5999, one short of 6000.
  EXPECT_EQ(advanceAndPump(2929), 0);
  // At 6000 both timers are due again, so 102's period counted from 3000, when it came due, not
  // from 3070. 111's handler again adds 70, so 102 is handled at 6070.
  EXPECT_EQ(advanceAndPump(1), 2);
  const std::vector<std::pair<WPARAM, clk::Ms>> expected{{111, 3000}, {102, 3070}, {111, 6000}, {102, 6070}};
  EXPECT_EQ(ticks, expected);
}

TEST_F(TimerTest, PeekingWithoutRemovingLeavesTheTimerDue) {
  Created w = createRecording();
  SetTimer(w.hwnd, 1, 100, nullptr);
  clk::advance(100);
  MSG msg;
  // PM_NOREMOVE reports the due timer without taking it, so the filtered PM_REMOVE after it still
  // finds the timer; once it is taken, nothing remains.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, PostedMessagesComeBeforeTimers) {
  Created w = createRecording();
  SetTimer(w.hwnd, 1, 100, nullptr);
  clk::advance(100);
  PostMessageW(w.hwnd, WM_USER, 0, 0);
  PostMessageW(w.hwnd, WM_USER + 1, 0, 0);
  // Three messages: the two posts and the timer, which was due first yet is dispatched last.
  EXPECT_EQ(platform::pumpUntilIdle(), 3);
  std::vector<UINT> order;
  for (UINT m : w.record->sequence()) {
    // The sequence also holds creation messages, so only timer and user messages are kept.
    if (m == WM_TIMER || m >= WM_USER) order.push_back(m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_TIMER}));
}

TEST_F(TimerTest, DestroyingAWindowKillsItsTimers) {
  Created doomed = createRecording();
  Created other = createRecording();
  SetTimer(doomed.hwnd, 1, 100, nullptr);
  SetTimer(other.hwnd, 1, 100, nullptr);
  DestroyWindow(doomed.hwnd);
  // Only the other window's timer fires.
  EXPECT_EQ(advanceAndPump(100), 1);
  // A destroyed handle refuses new timers with ERROR_INVALID_WINDOW_HANDLE; here a null window is
  // refused too.
  EXPECT_EQ(SetTimer(doomed.hwnd, 2, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(KillTimer(doomed.hwnd, 1));
  EXPECT_EQ(SetTimer(nullptr, 1, 100, nullptr), 0u);
}

// A TIMERPROC is a plain function with no user pointer, so its count lives here and the test
// resets it before use.
std::atomic<int> procTicks{0};
void countingTimerProc(HWND, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER && id == 200) ++procTicks;
}

TEST_F(TimerTest, ATimerProcReceivesTheTickInsteadOfTheWindow) {
  Created w = createRecording();
  procTicks = 0;
  SetTimer(w.hwnd, 200, 50, countingTimerProc);
  EXPECT_EQ(advanceAndPump(50), 1);
  EXPECT_EQ(procTicks, 1);
  // The proc took the tick, so the window procedure logged no WM_TIMER.
  EXPECT_TRUE(w.record->of(WM_TIMER).empty());
  // A WM_TIMER posted by someone else with a stray lParam calls nothing.
  MSG forged{w.hwnd, WM_TIMER, 200, reinterpret_cast<LPARAM>(&procTicks), 0, {0, 0}};
  DispatchMessageW(&forged);
  EXPECT_EQ(procTicks, 1);
}

TEST_F(TimerTest, TimersFollowTheSpeedFactorInABlockingWait) {
  // Real time drives the clock here: at a factor of 1000, 420000 virtual ms take about 420 real
  // ms, well inside the 5 s bound.
  clk::setStepping(false);
  clk::setSpeed(1000);
  Created w = createRecording();
  w.record->handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Quitting on the first tick ends runMessageLoop, so the loop blocks only until the timer is
    // due.
    if (message == WM_TIMER) PostQuitMessage(0);
    return std::nullopt;
  };
  SetTimer(w.hwnd, 119, 420000, nullptr);  // seven virtual minutes
  const clk::Ms start = clk::now();
  const auto realStart = std::chrono::steady_clock::now();
  platform::runMessageLoop();
  const auto timers = w.record->of(WM_TIMER);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.front().wParam, 119u);
  EXPECT_GE(clk::now() - start, 420000u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

// The value endModalLoop passes back, checked as run.result.
constexpr INT_PTR kDialogResult = 1;

// The main window's timer keeps ticking while a modal dialog opened from
// its own timer handler runs a nested loop with a timer of its own; the
// clock is stepped by another thread each time the UI thread is idle.
TEST_F(TimerTest, TimersOfEveryWindowFireInsideANestedLoop) {
  Created main = createRecording(L"Main");
  Created dialog = createRecording(L"Dialog", WS_POPUP, main.hwnd);
  const clk::Ms start = clk::now();
  std::vector<std::pair<char, clk::Ms>> ticks;  // window, virtual time
  std::vector<std::size_t> nestingAtMainTicks;
  int dialogTicks = 0;
  platform::ModalRun run{};

  main.record->handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_TIMER) return std::nullopt;
    ticks.emplace_back('M', clk::now() - start);
    // The modal stack's size tells whether a main tick arrived inside the dialog's nested loop (1)
    // or in the outer loop (0).
    nestingAtMainTicks.push_back(platform::modalStack().size());
    if (ticks.size() == 1) {
      SetTimer(dialog.hwnd, 1, 300, nullptr);
      // runModalLoop returns only after endModalLoop. Main ticks that arrive meanwhile re-enter
      // this handler, and the size check keeps them from opening a second loop.
      run = platform::runModalLoop(dialog.hwnd);
    } else if (nestingAtMainTicks.back() == 0 && dialogTicks == 5) {
      // This first holds at the 3000 tick. The 2000 tick came while the dialog was open (nesting
      // 1), and the dialog's fifth tick at 2500 ended its loop.
      KillTimer(hwnd, 102);
      PostQuitMessage(0);
    }
    return 0;
  };
  dialog.record->handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_TIMER) return std::nullopt;
    ticks.emplace_back('D', clk::now() - start);
    if (++dialogTicks == 5) {
      KillTimer(hwnd, 1);
      platform::endModalLoop(hwnd, kDialogResult);
    }
    return 0;
  };

  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<bool> finished{false};
  std::thread stepper([&] {
    while (!finished) {
      // The clock is stepped only while the UI thread waits, so each 50 ms step is handled before
      // the next. The 20 ms timeout lets the loop see finished. Steps of 50 land exactly on every
      // due time: 1000, 1300, and so on.
      if (platform::waitUntilIdle(uiThread, std::chrono::milliseconds(20))) clk::advance(50);
    }
  });
  SetTimer(main.hwnd, 102, 1000, nullptr);
  int exitCode = platform::runMessageLoop();
  // The stepper holds locals by reference, so it is stopped and joined before they are checked.
  finished = true;
  stepper.join();

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(run.outcome, platform::ModalOutcome::Ended);
  EXPECT_EQ(run.result, kDialogResult);
  // Main starts at 1000 and opens the dialog. The dialog ticks every 300 ms from 1300, and main's
  // 2000 tick falls between the dialog's 1900 and 2200 ticks. The dialog ends at its fifth tick
  // (2500), and main quits at 3000.
  std::vector<std::pair<char, clk::Ms>> expected{{'M', 1000}, {'D', 1300}, {'D', 1600}, {'D', 1900},
                                                 {'M', 2000}, {'D', 2200}, {'D', 2500}, {'M', 3000}};
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(nestingAtMainTicks, (std::vector<std::size_t>{0, 1, 0}));
}

}  // namespace
