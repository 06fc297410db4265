#include "recording_window.h"

#include "../../src/files/atomic.h"
#include "../files/scoped_machine.h"

#include <platform/sanitizer.h>
#include <platform/unix_socket.h>
#include <platform/window_manager.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

using namespace usertest;

namespace {

std::uint32_t tagOf(HWND hwnd) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd) >> 20); }

class WindowedProcess;

class RemoteWindows : public ScopedMachine {
 protected:
  void TearDown() override {
    for (HWND hwnd : platform::topLevelWindows()) DestroyWindow(hwnd);
    platform::setFirstWindowHandleTagForTest(0);
    ScopedMachine::TearDown();
  }
  static void pump() { platform::pumpUntilIdle(); }
  bool socketAt(std::uint32_t tag) const {
    return std::filesystem::is_socket(machine() / "windows" / std::to_string(tag));
  }
  // This process's window and another process's answer each on a socket of
  // their own: a third process that minimises the one minimises no other.
  void expectApart(HWND own, WindowedProcess& other);
};

// Another process with a top-level window, answering requests about it until
// it is told to end (10 s at most).
class WindowedProcess {
 public:
  WindowedProcess() {
    int handlePipe[2], stopPipe[2];
    if (::pipe(handlePipe) != 0) return;
    if (::pipe(stopPipe) != 0) {
      ::close(handlePipe[0]);
      ::close(handlePipe[1]);
      return;
    }
    process_ = ::fork();
    if (process_ == 0) {
      ::close(handlePipe[0]);
      ::close(stopPipe[1]);
      const Created window = createRecording(L"Second");
      ShowWindow(window.hwnd, SW_SHOWNORMAL);
      const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window.hwnd));
      if (::write(handlePipe[1], &value, sizeof value) != sizeof value) ::_exit(1);
      ::close(handlePipe[1]);
      // Until the other end closes; then gone without a word, as a process that ends.
      pollfd stop{stopPipe[0], POLLIN, 0};
      for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           ::poll(&stop, 1, 1) == 0 && std::chrono::steady_clock::now() < end;)
        platform::pumpUntilIdle();
      ::_exit(0);
    }
    ::close(handlePipe[1]);
    ::close(stopPipe[0]);
    stop_ = stopPipe[1];
    std::uint64_t value = 0;
    if (process_ > 0 && ::read(handlePipe[0], &value, sizeof value) == sizeof value)
      window_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    ::close(handlePipe[0]);
  }
  ~WindowedProcess() { End(); }
  WindowedProcess(const WindowedProcess&) = delete;
  WindowedProcess& operator=(const WindowedProcess&) = delete;

  HWND window() const { return window_; }
  // Ends it; true when it ended as it should.
  bool End() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
    int status = 0;
    const bool ended = process_ > 0 && ::waitpid(process_, &status, 0) == process_;
    process_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t process_ = -1;
  int stop_ = -1;
  HWND window_ = nullptr;
};

void RemoteWindows::expectApart(HWND own, WindowedProcess& other) {
  EXPECT_TRUE(socketAt(tagOf(own)));
  EXPECT_TRUE(socketAt(tagOf(other.window())));
  EXPECT_TRUE(inChildWhile([&] { return ShowWindow(own, SW_MINIMIZE) && IsIconic(own); }, pump));
  EXPECT_TRUE(IsIconic(own));
  EXPECT_TRUE(IsWindow(other.window()));
  EXPECT_FALSE(IsIconic(other.window()));
  EXPECT_TRUE(other.End());
}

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
  const std::uint32_t otherTag = platform::windowHandleTag() % 2047 + 1;
  HWND orphan = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(otherTag << 20 | 5));
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_FALSE(ShowWindow(orphan, SW_SHOWNORMAL));
  EXPECT_EQ(GetDlgItem(orphan, 1), nullptr);
}

TEST_F(RemoteWindows, AnswerFromADeepMachineStateFolder) {
  ASSERT_NO_FATAL_FAILURE(deepen(200));
  ASSERT_GT((platform::machineDir().value() / "windows/2047").string().size(), 108u);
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

// Two processes that start from one tag, as two whose process ids are equal
// modulo 2047 do, each hold a tag of their own: their windows' handles
// differ, each answers on a socket of its own, and a third process that
// minimises the one's window minimises that one and no other.
TEST_F(RemoteWindows, ProcessesStartingFromOneTagHoldTagsOfTheirOwn) {
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  platform::setFirstWindowHandleTagForTest(5);
  WindowedProcess second;  // forked before this process starts its server's thread
  ASSERT_NE(second.window(), nullptr);
  Created first = createRecording(L"First");
  ShowWindow(first.hwnd, SW_SHOWNORMAL);

  EXPECT_EQ(tagOf(second.window()), 5u) << "the tag tried first, free then";
  EXPECT_EQ(tagOf(first.hwnd), 6u) << "the next, the first being held";
  EXPECT_EQ(platform::windowHandleTag(), 6u);
  expectApart(first.hwnd, second);
}

// A machine folder refused for a moment (opened to all users) leaves a process
// the tag it holds: its windows' handles carry it, and no other process may
// take it meanwhile.
TEST_F(RemoteWindows, AMomentsRefusalOfTheFolderLeavesTheProcessItsTag) {
  platform::setFirstWindowHandleTagForTest(7);
  ASSERT_EQ(platform::windowHandleTag(), 7u);
  ASSERT_EQ(::chmod(machine().c_str(), 0777), 0);
  EXPECT_EQ(platform::windowHandleTag(), 7u);
  ASSERT_EQ(::chmod(machine().c_str(), 0700), 0);
  EXPECT_EQ(platform::windowHandleTag(), 7u);
}

// The lock file of a tag replaced under the process that holds it (a clean-up
// of the folder): the next process still sees the tag's socket answer and
// takes another, leaving the holder its socket and its windows.
TEST_F(RemoteWindows, ATagWhoseLockFileWasReplacedStaysItsHolders) {
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  platform::setFirstWindowHandleTagForTest(5);
  WindowedProcess second;
  ASSERT_NE(second.window(), nullptr);
  const std::filesystem::path lockFile = machine() / "windows" / "5.lock";
  ASSERT_TRUE(std::filesystem::remove(lockFile));
  std::ofstream{lockFile}.put('\n');
  Created first = createRecording(L"First");
  ShowWindow(first.hwnd, SW_SHOWNORMAL);

  EXPECT_EQ(tagOf(second.window()), 5u);
  EXPECT_EQ(tagOf(first.hwnd), 6u) << "the tag's socket answers: it is held";
  expectApart(first.hwnd, second);
}

// Every tag held (forked children that never exec keep their parents'
// locks): a process shares no other's tag. Its windows carry tag 0, which
// other processes never ask about, it serves nothing, and says so in the
// trace; the holder of the tag it would have taken keeps its windows and its
// socket, and this process still reaches them.
TEST_F(RemoteWindows, WithEveryTagHeldAProcessSharesNoneAndServesNothing) {
  if (auto why = platform::sanitizer::whyAForkedChildMayNotStartThreads(); !why.empty()) GTEST_SKIP() << why;
  platform::setFirstWindowHandleTagForTest(5);
  WindowedProcess second;  // holds tag 5
  ASSERT_NE(second.window(), nullptr);
  ASSERT_EQ(tagOf(second.window()), 5u);
  // A descriptor for each of the 2,046 other tags.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit before = files;
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 4096) GTEST_SKIP() << "fewer than 4,096 descriptors";
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{before};
  std::vector<std::unique_ptr<platform::detail::FileLock>> held;
  for (std::uint32_t tag = 1; tag <= 2047; ++tag) {
    if (tag == 5) continue;
    held.push_back(std::make_unique<platform::detail::FileLock>(machine() / "windows" / (std::to_string(tag) + ".lock"),
                                                                platform::detail::FileLock::On::LockFile,
                                                                platform::detail::FileLock::Wait::No));
    ASSERT_TRUE(held.back()->held()) << tag;
  }
  platform::trace::Capture trace;
  Created first = createRecording(L"First");
  ShowWindow(first.hwnd, SW_SHOWNORMAL);

  EXPECT_EQ(platform::windowHandleTag(), 0u);
  EXPECT_EQ(tagOf(first.hwnd), 0u);
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(first.hwnd), 0x10000u) << "never HWND_BOTTOM nor HWND_BROADCAST";
  EXPECT_TRUE(trace.contains(L"no window handle tag"));
  EXPECT_TRUE(IsWindow(first.hwnd));
  EXPECT_FALSE(socketAt(0));
  EXPECT_TRUE(socketAt(5));
  DWORD process = 0;
  EXPECT_NE(GetWindowThreadProcessId(second.window(), &process), 0u);
  EXPECT_NE(process, GetCurrentProcessId()) << "the other process's window, not one of this process's";
  EXPECT_TRUE(IsWindow(second.window()));
  EXPECT_TRUE(second.End());
}

// A tag nobody holds is taken, and the socket an ended process left under it
// is replaced; the socket of a tag held stays.
TEST_F(RemoteWindows, TheSocketOfAnEndedProcessIsReplaced) {
  platform::setFirstWindowHandleTagForTest(9);
  const std::filesystem::path folder = machine() / "windows";
  std::filesystem::create_directories(folder);
  {
    const int left = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(platform::bindUnixSocket(left, folder / "9"), 0);
    ::close(left);
  }
  ASSERT_TRUE(socketAt(9));
  Created main = createRecording(L"Main");
  ShowWindow(main.hwnd, SW_SHOWNORMAL);
  EXPECT_EQ(tagOf(main.hwnd), 9u);
  EXPECT_TRUE(inChildWhile([&] { return IsWindow(main.hwnd) && ShowWindow(main.hwnd, SW_MINIMIZE); }, pump));
  EXPECT_TRUE(IsIconic(main.hwnd));
}

}  // namespace
