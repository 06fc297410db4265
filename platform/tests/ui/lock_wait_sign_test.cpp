// A window's thread held up by a lock another process holds shows that it is
// busy: past a moment it sets the wait cursor and paints what its windows
// wait to have painted, and handles nothing else of its queue meanwhile;
// once the wait is over the cursor is what it was.
#include "../files/scoped_machine.h"
#include "../files/stopped_process.h"
#include "test_resources.h"

#include <gtest/gtest.h>
#include <platform/clock.h>
#include <platform/files.h>
#include <platform/window_manager.h>
#include <win/afxwin.h>
#include <win/profile.h>

#include <poll.h>
#include <pthread.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

namespace {

// A window that notes each paint and the cursor shown at it.
class CPaintProbe : public CWnd {
 public:
  int paints = 0;
  HCURSOR cursorAtPaint = nullptr;
  std::function<void()> onPaint;

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    cursorAtPaint = ::GetCursor();
    if (onPaint) onPaint();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintProbe, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class LockWaitSign : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    uitest::registerTestResources();
    ASSERT_TRUE(probe.CreateEx(0, uitest::plainWindowClass(), L"Probe", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 60),
                               nullptr, 0));
    platform::pumpUntilIdle();
  }
  void TearDown() override {
    probe.DestroyWindow();
    ScopedMachine::TearDown();
  }
  static constexpr const wchar_t* kIni = L"C:\\Settings\\held.ini";
  CPaintProbe probe;
};

TEST_F(LockWaitSign, AWindowsThreadShowsTheWaitCursorAndPaintsWhileAnotherHoldsTheLock) {
  CreateDirectoryW(L"C:\\Settings", nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"before", kIni));
  StoppedProcess holder([&] { return lockWholeFile(platform::hostPath(kIni), O_RDWR); });
  ASSERT_TRUE(holder.stopped());

  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  probe.Invalidate();
  ASSERT_TRUE(PostMessageW(probe.m_hWnd, WM_APP, 0, 0));
  // Only the wait paints (the loop does not run meanwhile); its paint lets
  // the holder go, and the write goes through.
  probe.onPaint = [&] { holder.end(SIGKILL); };
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"after", kIni));

  EXPECT_EQ(probe.paints, 1);
  EXPECT_EQ(probe.cursorAtPaint, LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_FALSE(platform::ui::isInvalid(probe.m_hWnd));
  // Only the paint ran: what was posted is still there.
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, probe.m_hWnd, WM_APP, WM_APP, PM_REMOVE));
  wchar_t value[16] = {};
  GetPrivateProfileStringW(L"S", L"K", L"", value, 16, kIni);
  EXPECT_STREQ(value, L"after");
}

// A paint the wait runs may destroy the very window it paints: the wait goes
// on without it and the write goes through.
TEST_F(LockWaitSign, APaintThatDestroysItsWindowLeavesTheWaitWhole) {
  CreateDirectoryW(L"C:\\Settings", nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"before", kIni));
  StoppedProcess holder([&] { return lockWholeFile(platform::hostPath(kIni), O_RDWR); });
  ASSERT_TRUE(holder.stopped());
  probe.Invalidate();
  probe.onPaint = [&] {
    holder.end(SIGKILL);
    probe.DestroyWindow();
  };
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"after", kIni));
  EXPECT_EQ(probe.paints, 1);
  EXPECT_FALSE(IsWindow(probe.m_hWnd));
}

// A wait that runs out fails as before, paints no window that has nothing
// to paint, and leaves the cursor as it was.
TEST_F(LockWaitSign, AWaitThatRunsOutPaintsNothingValidAndGivesTheCursorBack) {
  CreateDirectoryW(L"C:\\Settings", nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"before", kIni));
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  platform::pumpUntilIdle();
  const int paintsBefore = probe.paints;
  StoppedProcess holder([&] { return lockWholeFile(platform::hostPath(kIni), O_RDWR); });
  ASSERT_TRUE(holder.stopped());
  platform::clock::setSpeed(10);  // the bound's virtual part passes within its real least
  const BOOL written = WritePrivateProfileStringW(L"S", L"K", L"after", kIni);
  const DWORD error = GetLastError();
  platform::clock::setSpeed(1);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(probe.paints, paintsBefore);
  EXPECT_EQ(GetCursor(), arrow);
}

// What a waiting thread runs between the slices of its wait (the paints) is
// never interrupted by the signal that ends them, and the thread's signals
// are as they were once the wait is over (or as the paint set them), none
// left pending: for a thread that blocks nothing and for a host's thread
// that blocks every signal.
TEST_F(LockWaitSign, APaintDuringTheWaitRunsUninterruptedAndTheThreadsSignalsStayAsTheyWere) {
  CreateDirectoryW(L"C:\\Settings", nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"before", kIni));
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  for (const sigset_t* blocked : {&none, &all}) {
    SCOPED_TRACE(blocked == &all ? "every signal blocked" : "nothing blocked");
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, blocked, &before), 0);
    StoppedProcess holder([&] { return lockWholeFile(platform::hostPath(kIni), O_RDWR); });
    ASSERT_TRUE(holder.stopped());
    probe.Invalidate();
    // Longer than several slices of the wait.
    int polled = -2, pollError = 0;
    probe.onPaint = [&] {
      polled = ::poll(nullptr, 0, 100);
      pollError = errno;
      // A signal the paint blocks for its own ends stays blocked.
      sigset_t own;
      sigemptyset(&own);
      sigaddset(&own, SIGUSR2);
      pthread_sigmask(SIG_BLOCK, &own, nullptr);
      holder.end(SIGKILL);
    };
    EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"after", kIni));
    probe.onPaint = nullptr;
    EXPECT_EQ(polled, 0) << std::strerror(pollError);
    sigset_t mask, pending;
    pthread_sigmask(SIG_SETMASK, &before, &mask);
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&mask, SIGUSR2));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
      EXPECT_EQ(sigismember(&mask, signal), sigismember(blocked, signal)) << signal;
      EXPECT_FALSE(sigismember(&pending, signal)) << signal;
    }
  }
}

}  // namespace
