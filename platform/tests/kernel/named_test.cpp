// Named mutexes and events: machine-wide, shared by separate processes.
#include "kernel_test_support.h"

#include "../../src/files/atomic.h"
#include "../files/locks_forwarded.h"
#include "../files/stopped_process.h"

#include <win/kernel.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>

namespace {

using kernel_test::Child;
using kernel_test::KernelTest;

constexpr const wchar_t* kPortMutex = L"Global\\USB001MutexInstance";
constexpr const wchar_t* kExecEvent = L"Global\\USB001ExecEvent";

class NamedTest : public KernelTest {
 protected:
  std::filesystem::path objectsFolder() const { return machineDir() / "kernel-objects"; }
  // The object files in the folder (its lock file aside).
  std::vector<std::string> objectFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(objectsFolder())) {
      if (entry.path().filename() != ".lock") files.push_back(entry.path().filename().string());
    }
    return files;
  }
};

TEST_F(NamedTest, SecondHandleToANameIsTheSameObject) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEventW(nullptr, FALSE, TRUE, kExecEvent);  // kind and state of the first stay
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(opened));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset, as created
  EXPECT_TRUE(ResetEvent(second));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
}

TEST_F(NamedTest, ObjectDisappearsWithItsLastHandle) {
  SetLastError(0);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, kExecEvent);
  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent);
  EXPECT_NE(opened, nullptr);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);  // alive through the other handle
  CloseHandle(opened);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(objectFiles().empty());

  HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);  // a new object, not the old state
  CloseHandle(fresh);
}

TEST_F(NamedTest, NamesAreCaseSensitiveInTwoNamespaces) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    bool same;
  } cases[] = {
      {L"Global\\Port", L"Global\\port", false}, {L"Global\\Port", L"Port", false},
      {L"Global\\Port", L"Local\\Port", false},  {L"Local\\Port", L"Port", true},
      {L"Global\\Port", L"Global\\Port", true},
  };
  for (const auto& c : cases) {
    HANDLE first = CreateMutexW(nullptr, FALSE, c.first);
    HANDLE second = CreateMutexW(nullptr, FALSE, c.second);
    EXPECT_EQ(GetLastError(), c.same ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS) << c.first << " " << c.second;
    CloseHandle(first);
    CloseHandle(second);
  }
}

TEST_F(NamedTest, NameOfTheOtherKindIsRefused) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kPortMutex);
  SetLastError(0);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, kPortMutex), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, kPortMutex), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(mutex));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(mutex);
}

TEST_F(NamedTest, NoNameReachesOutsideTheFolder) {
  const wchar_t* names[] = {L"Global\\..\\..\\escape", L"../escape", L"a/b", L"/tmp/x", L".", L"..", L"%2E%2E",
                            L"caf\u00e9 \U0001F5A8",   L"Global\\"};
  std::vector<HANDLE> handles;
  for (const wchar_t* name : names) {
    handles.push_back(CreateEventW(nullptr, TRUE, FALSE, name));
    EXPECT_NE(handles.back(), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << name;  // every name is its own object
  }
  EXPECT_EQ(objectFiles().size(), std::size(names));
  for (const auto& entry : std::filesystem::directory_iterator(machineDir()))
    EXPECT_EQ(entry.path().filename(), "kernel-objects");
  for (const wchar_t* name : names) {
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, name);
    EXPECT_NE(opened, nullptr) << name;
    CloseHandle(opened);
  }
  for (HANDLE h : handles) CloseHandle(h);

  SetLastError(0);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, std::wstring(300, L'x').c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(NamedTest, MutexCreatedHereIsSeenByAnotherProcess) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kPortMutex);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Child(machineDir(), "probe-mutex", kPortMutex).wait(), static_cast<int>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_EQ(Child(machineDir(), "probe-mutex", kPortMutex).wait(), static_cast<int>(ERROR_SUCCESS));
}

TEST_F(NamedTest, MutexDisappearsWhenItsHolderEndsOrIsKilled) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    Child holder(machineDir(), "hold-mutex", kPortMutex);
    ASSERT_EQ(holder.readLine(), "0");
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kPortMutex);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);  // owned by the other process
    CloseHandle(mutex);
    if (killed) {
      holder.kill(SIGKILL);
      EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    } else {
      holder.finish();
      EXPECT_EQ(holder.wait(), 0);
    }
    SetLastError(0);
    mutex = CreateMutexW(nullptr, TRUE, kPortMutex);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
  }
}

TEST_F(NamedTest, MutexOfAKilledProcessIsAbandonedToAWaiterElsewhere) {
  Child holder(machineDir(), "hold-mutex", kPortMutex);
  ASSERT_EQ(holder.readLine(), "0");
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kPortMutex);
  ASSERT_NE(mutex, nullptr);
  auto waited = std::async(std::launch::async, [&] {
    DWORD result = WaitForSingleObject(mutex, 20000);
    ReleaseMutex(mutex);
    return result;
  });
  holder.kill(SIGKILL);
  EXPECT_EQ(waited.get(), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedTest, EventSetInOneProcessReleasesAWaitInAnother) {
  // Here as the port monitor that owns the event, the other process as the status monitor.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  auto waited = std::async(std::launch::async, [&] { return WaitForSingleObject(event, 20000); });
  EXPECT_EQ(Child(machineDir(), "set-event", kExecEvent).wait(), 0);
  EXPECT_EQ(waited.get(), WAIT_OBJECT_0);
  CloseHandle(event);

  // And the other way round: the other process waits on an auto-reset event it created.
  Child waiter(machineDir(), "wait-event", kExecEvent);
  ASSERT_EQ(waiter.readLine(), "0");
  event = OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(waiter.readLine(), std::to_string(WAIT_OBJECT_0));
  EXPECT_EQ(waiter.wait(), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the other process's wait took it
  CloseHandle(event);
}

// A process stopped while it holds a named object's state (its byte 2, for
// the microseconds of each look at the object: a wait looks every few
// milliseconds) or the lock under which objects are opened and removed
// (byte 0 of the folder's lock file). Every call that needs what it holds
// fails or times out within the wait that every lock of the machine state
// has, and nothing else of the process waits for it: a wait for ever keeps
// trying while the process's other objects are set and waited on.
class StoppedHolderOfNamed : public NamedTest {
 protected:
  void SetUp() override {
    NamedTest::SetUp();
    // The wait's 20 s of the clock pass in 20 ms: what holds a call is the
    // real 2 s the wait lasts at least.
    platform::clock::setSpeed(1000);
  }

  // Runs `call` on a thread of its own; one that has not returned within a
  // minute waits for ever: the holder is then killed, so that the test fails
  // rather than hangs.
  template <class Result>
  Result within(StoppedProcess& holder, const std::function<Result()>& call) {
    auto answer = std::async(std::launch::async, call);
    if (answer.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << "still waits";
      holder.end(SIGKILL);
    }
    return answer.get();
  }
};

TEST_F(StoppedHolderOfNamed, AnObjectsStateHeldFailsOnlyThatObjectsCallsWithinTheWait) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  ASSERT_NE(event, nullptr);
  StoppedProcess holder([&] { return lockByteOf(objectsFolder() / "G-USB001ExecEvent", 2); });
  ASSERT_TRUE(holder.stopped());

  // One thread waits for it, or for an event of this process.
  HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const HANDLE both[] = {event, local};
  auto waiting = std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, both, FALSE, INFINITE); });
  EXPECT_EQ(within<DWORD>(holder, [&] { return WaitForSingleObject(event, 0); }), WAIT_TIMEOUT);
  const auto [set, error] = within<std::pair<BOOL, DWORD>>(holder, [&] {
    const BOOL done = SetEvent(event);
    return std::pair{done, GetLastError()};
  });
  EXPECT_FALSE(set);
  EXPECT_EQ(error, ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(within<BOOL>(holder, [&] { return SetEvent(local); }));
  EXPECT_EQ(within<DWORD>(holder, [&] { return waiting.get(); }), WAIT_OBJECT_0 + 1);

  ASSERT_TRUE(holder.end(SIGKILL));
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(local);
  CloseHandle(event);
}

// A timed wait ends at its time-out however long another process holds the
// object's state: the clock, stepped, passes the 100 ms and never the 20 s
// that a call waits for the state's lock.
TEST_F(StoppedHolderOfNamed, ATimedWaitEndsAtItsTimeOutWhileTheStateIsHeld) {
  platform::clock::setStepping(true);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  ASSERT_NE(event, nullptr);
  StoppedProcess holder([&] { return lockByteOf(objectsFolder() / "G-USB001ExecEvent", 2); });
  ASSERT_TRUE(holder.stopped());

  auto waiting = std::async(std::launch::async, [&] { return WaitForSingleObject(event, 100); });
  platform::clock::Ms stepped = 0;
  while (waiting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
         stepped < platform::detail::kLockWaitMs - 1'000) {
    platform::clock::advance(100);
    stepped += 100;
  }
  if (waiting.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ADD_FAILURE() << "still waits after " << stepped << " ms";
    holder.end(SIGKILL);
    platform::clock::advance(100);  // the wait's own time-out, should it have started after the steps
  }
  EXPECT_EQ(waiting.get(), WAIT_TIMEOUT);
  EXPECT_LT(stepped, 1'000u);
  CloseHandle(event);
}

TEST_F(StoppedHolderOfNamed, TheOpeningLockHeldFailsOpensWithinTheWaitAndALastCloseLeavesTheFile) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kExecEvent);
  ASSERT_NE(event, nullptr);
  StoppedProcess holder([&] { return lockByteOf(objectsFolder() / ".lock", 0); });
  ASSERT_TRUE(holder.stopped());
  const auto [mutex, error] = within<std::pair<HANDLE, DWORD>>(holder, [&] {
    HANDLE made = CreateMutexW(nullptr, FALSE, kPortMutex);
    return std::pair{made, GetLastError()};
  });
  EXPECT_EQ(mutex, nullptr);
  EXPECT_EQ(error, ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(within<BOOL>(holder, [&] { return CloseHandle(event); }));
  EXPECT_EQ(objectFiles(), std::vector<std::string>{"G-USB001ExecEvent"});

  // Nobody holds the file left: it is no object.
  ASSERT_TRUE(holder.end(SIGKILL));
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, TRUE, kExecEvent), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE made = CreateMutexW(nullptr, FALSE, kPortMutex);
  EXPECT_NE(made, nullptr);
  CloseHandle(made);
}

// Where locks keep nobody out (locks_forwarded.h), a second process would
// find no holder of a mutex another owns and make it afresh, both owning it.
// There no named object opens: the calls fail with an error.
TEST_F(NamedTest, NoneOpensWhereLocksKeepNobodyOut) {
  const auto real = machineDir() / "real", mounted = machineDir() / "mounted";
  const int answer = withLocksForwarded(real, mounted, [&] {
    Child holder(mounted, "hold-mutex", kPortMutex);
    const bool holds = holder.readLine() == "0";
    platform::setMachineDir(mounted);
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kPortMutex);
    const DWORD error = GetLastError();
    const bool owns = mutex && WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    holder.kill(SIGKILL);
    holder.wait();
    if (holds && owns) return 1;
    return holds || mutex || error == ERROR_SUCCESS ? 2 : 0;
  });
  if (answer == kNoLocksForwarded) GTEST_SKIP() << "bindfs cannot be mounted here";
  EXPECT_EQ(answer, 0) << (answer == 1 ? "both processes own the mutex" : "an object opened, or failed silently");
}

TEST_F(NamedTest, OpeningAMissingEventInAnotherProcessFails) {
  EXPECT_EQ(Child(machineDir(), "set-event", kExecEvent).wait(), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
