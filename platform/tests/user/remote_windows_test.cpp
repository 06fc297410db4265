#include "recording_window.h"

#include "../files/scoped_machine.h"

#include <platform/window_manager.h>

using namespace usertest;

namespace {

class RemoteWindows : public ScopedMachine {
 protected:
  void TearDown() override {
    for (HWND hwnd : platform::topLevelWindows()) DestroyWindow(hwnd);
    ScopedMachine::TearDown();
  }
  static void pump() { platform::pumpUntilIdle(); }
};

TEST_F(RemoteWindows, AnotherProcessFindsAndBringsForwardATopLevelWindow) {
  Created main = createRecording(L"Main");
  Created item = createRecording(L"", WS_CHILD | WS_VISIBLE, main.hwnd, 1217);
  Created other = createRecording(L"Other");
  ShowWindow(main.hwnd, SW_SHOWNORMAL);
  ShowWindow(main.hwnd, SW_MINIMIZE);
  ShowWindow(other.hwnd, SW_SHOWNORMAL);
  ASSERT_EQ(GetForegroundWindow(), other.hwnd);
  ASSERT_TRUE(IsIconic(main.hwnd));
  const DWORD ownerThread = GetCurrentThreadId();
  const DWORD ownerProcess = GetCurrentProcessId();

  EXPECT_TRUE(inChildWhile(
      [&] {
        DWORD process = 0;
        const bool found = IsWindow(main.hwnd) && IsIconic(main.hwnd) && GetParent(main.hwnd) == nullptr &&
                           GetDlgItem(main.hwnd, 1217) == item.hwnd && GetDlgItem(main.hwnd, 99) == nullptr &&
                           GetWindowThreadProcessId(main.hwnd, &process) == ownerThread && process == ownerProcess;
        // Only showing and activating top-level windows is served.
        const bool refused =
            !ShowWindow(main.hwnd, SW_HIDE) && !ShowWindow(item.hwnd, SW_SHOWNORMAL) && !SetForegroundWindow(item.hwnd);
        const bool brought =
            ShowWindow(main.hwnd, SW_SHOWNORMAL) && !IsIconic(main.hwnd) && SetForegroundWindow(main.hwnd);
        return found && refused && brought;
      },
      pump));
  EXPECT_FALSE(IsIconic(main.hwnd));
  EXPECT_TRUE(IsWindowVisible(main.hwnd));
  EXPECT_TRUE(IsWindowVisible(item.hwnd));
  EXPECT_EQ(GetForegroundWindow(), main.hwnd);
  EXPECT_TRUE(main.record->of(WM_SIZE).size() >= 2u);  // minimized, then restored
}

TEST_F(RemoteWindows, AGoneWindowOrAnEndedProcessIsNoWindow) {
  Created main = createRecording(L"Main");
  HWND gone = main.hwnd;
  DestroyWindow(gone);
  Created kept = createRecording(L"Kept");  // this process still answers
  EXPECT_TRUE(inChildWhile(
      [&] {
        return !IsWindow(gone) && !ShowWindow(gone, SW_SHOWNORMAL) && !SetForegroundWindow(gone) &&
               GetWindowThreadProcessId(gone, nullptr) == 0 && IsWindow(kept.hwnd);
      },
      pump));

  // A handle of a process that serves nothing (ended): no window, at once.
  const std::uint32_t otherTag = platform::windowHandleTag(GetCurrentProcessId()) % 2047 + 1;
  HWND orphan = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(otherTag << 20 | 5));
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_FALSE(ShowWindow(orphan, SW_SHOWNORMAL));
  EXPECT_EQ(GetDlgItem(orphan, 1), nullptr);
}

TEST_F(RemoteWindows, AnswerFromADeepMachineStateFolder) {
  ASSERT_NO_FATAL_FAILURE(deepen(200));
  ASSERT_GT((platform::machineDir() / "windows/2047").string().size(), 108u);
  Created main = createRecording(L"Main");
  ShowWindow(main.hwnd, SW_SHOWNORMAL);
  ShowWindow(main.hwnd, SW_MINIMIZE);
  EXPECT_TRUE(inChildWhile([&] { return IsWindow(main.hwnd) && ShowWindow(main.hwnd, SW_RESTORE); }, pump));
  EXPECT_FALSE(IsIconic(main.hwnd));
}

// Tests run several machines in one process, one after another: the process
// answers in the machine-state folder it uses now, not in the first one.
TEST_F(RemoteWindows, AProcessIsAnsweredInTheMachineStateFolderItMovedTo) {
  Created first = createRecording(L"First");
  ASSERT_TRUE(inChildWhile([&] { return IsWindow(first.hwnd); }, pump));
  ASSERT_NO_FATAL_FAILURE(deepen(150));
  Created second = createRecording(L"Second");
  EXPECT_TRUE(inChildWhile([&] { return IsWindow(second.hwnd) && IsWindow(first.hwnd); }, pump));
}

}  // namespace
