// Writers of one store in many live processes at once take turns: none
// fails, every write is found afterwards, and none waits long, however
// often the others take the lock (a writer that polled could lose to them
// for seconds on end, and fail).
#include "forked.h"
#include "scoped_machine.h"
#include "stopped_process.h"

#include "../../src/files/atomic.h"

#include <platform/clock.h>
#include <platform/files.h>
#include <platform/registry.h>
#include <platform/sanitizer.h>
#include <platform/spooler.h>
#include <win/profile.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace spooler = platform::spooler;
using Clock = std::chrono::steady_clock;

constexpr int kWriters = 10;
constexpr auto kWriting = std::chrono::seconds(3);
// Far above a turn among ten writers on a busy machine (docs/reliability.md),
// far below what a writer that lost every race waited (16 s). Each turn takes
// several times longer in the sanitizers' build, and so does a round of them.
constexpr auto kLongestWait = std::chrono::seconds(platform::sanitizer::kAny ? 6 : 2);

constexpr const wchar_t* kIni = L"C:\\turns.ini";
constexpr const wchar_t* kKey = L"Software\\Turns";
constexpr const wchar_t* kPrinter = L"Office";

// The name of write `n` of writer `w`, unique across the writers.
std::wstring writeName(int w, int n) { return L"w" + std::to_wstring(w) + L"-" + std::to_wstring(n); }

struct Store {
  const char* what;
  std::function<bool()> prepare;                   // in the test's process, before the writers start
  std::function<bool(const std::wstring&)> write;  // one write, in a writer's process
  std::function<std::function<bool(const std::wstring&)>()>
      found;  // reads the store once; then whether a write is in it
};

std::vector<Store> stores() {
  return {
      {"INI file (WritePrivateProfileStringW)", [] { return true; },
       [](const std::wstring& name) { return WritePrivateProfileStringW(L"Turns", name.c_str(), L"1", kIni) != FALSE; },
       [] {
         return [](const std::wstring& name) { return GetPrivateProfileIntW(L"Turns", name.c_str(), 0, kIni) == 1; };
       }},
      {"registry hive (RegSetValueExW)",
       [] {
         HKEY key = nullptr;
         const bool made = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr) == ERROR_SUCCESS;
         if (made) RegCloseKey(key);
         return made;
       },
       [](const std::wstring& name) {
         HKEY key = nullptr;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
         const DWORD one = 1;
         const LSTATUS set =
             RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
         RegCloseKey(key);
         return set == ERROR_SUCCESS;
       },
       [] {
         return [](const std::wstring& name) {
           return platform::registry::getDword(HKEY_CURRENT_USER, kKey, name.c_str()) == 1u;
         };
       }},
      {"spooler store (addJob)",
       [] {
         spooler::Printer printer;
         printer.name = kPrinter;
         spooler::Driver driver;
         driver.name = L"Orvan";
         return spooler::installQueue(printer, driver, spooler::usbPort(L"USB001"));
       },
       [](const std::wstring& name) { return spooler::addJob(kPrinter, name) != 0; },
       [] {
         auto jobs = std::make_shared<std::vector<std::wstring>>();
         for (const auto& job : spooler::contents().jobs) jobs->push_back(job.document);
         return [jobs](const std::wstring& name) { return std::find(jobs->begin(), jobs->end(), name) != jobs->end(); };
       }},
  };
}

// What a writer reports through the pipe (one write, below PIPE_BUF).
struct Report {
  std::int32_t writer;
  std::int32_t written;
  std::int32_t failed;
  std::int64_t longestWaitUs;
};

// Writer `w`: once `start` closes, writes for kWriting, each write timed.
int writeInTurns(const Store& store, int w, int start, int reports) {
  char go = 0;
  if (::read(start, &go, 1) != 0) return 1;  // the test's end of the pipe closed: all begin at once
  Report report{w, 0, 0, 0};
  const auto end = Clock::now() + kWriting;
  while (Clock::now() < end) {
    const auto before = Clock::now();
    const bool done = store.write(writeName(w, report.written));
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
    report.longestWaitUs = std::max<std::int64_t>(report.longestWaitUs, waited);
    if (!done) {
      ++report.failed;
      break;
    }
    ++report.written;
  }
  return ::write(reports, &report, sizeof report) == static_cast<ssize_t>(sizeof report) ? 0 : 2;
}

using LockTurns = ScopedMachine;

TEST_F(LockTurns, TenWritersOfOneStoreTakeTurnsWithoutFailingOrWaitingLong) {
  for (const Store& store : stores()) {
    SCOPED_TRACE(store.what);
    ASSERT_TRUE(store.prepare());
    int start[2], reports[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(reports), 0);
    std::vector<std::unique_ptr<Forked>> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.push_back(std::make_unique<Forked>([&, w] {
        ::close(start[1]);
        ::close(reports[0]);
        return writeInTurns(store, w, start[0], reports[1]);
      }));
    ::close(start[0]);
    ::close(reports[1]);
    ::close(start[1]);  // go
    std::vector<Report> got;
    Report report{};
    while (::read(reports[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) got.push_back(report);
    ::close(reports[0]);
    for (auto& writer : writers) EXPECT_EQ(writer->exitCode(), 0);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kWriters));

    const auto isFound = store.found();
    for (const Report& r : got) {
      SCOPED_TRACE("writer " + std::to_string(r.writer));
      EXPECT_EQ(r.failed, 0);
      EXPECT_GT(r.written, 0);
      EXPECT_LT(std::chrono::microseconds(r.longestWaitUs), kLongestWait);
      for (int n = 0; n < r.written; ++n) EXPECT_TRUE(isFound(writeName(r.writer, n))) << "write " << n << " lost";
    }
  }
}

// The turns of an INI file's writers are the file's, however a writer names
// it and whichever descriptors it happens to hold: writers that each had a
// turn file of their own would not take turns at all.
TEST_F(LockTurns, WritersOfOneIniFileShareOneTurnFile) {
  const auto turnFiles = [] {
    const fs::path turns = platform::machinePath("ini-turns").value();
    return std::distance(fs::directory_iterator(turns), fs::directory_iterator{});
  };
  ASSERT_TRUE(WritePrivateProfileStringW(L"Turns", L"first", L"1", kIni));
  ASSERT_EQ(turnFiles(), 1);
  // Descriptors held meanwhile, as any program holds some, another process
  // other ones.
  std::vector<int> held;
  for (int n = 0; n < 3; ++n) held.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(WritePrivateProfileStringW(L"Turns", L"second", L"1", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(L"Turns", L"third", L"1", L"C:\\.\\TURNS.INI"));
  for (const int fd : held) ::close(fd);
  EXPECT_EQ(GetPrivateProfileIntW(L"Turns", L"third", 0, kIni), 1);
  EXPECT_EQ(turnFiles(), 1);
}

// A writer stopped while it queues at the lock's gate, before it has the
// lock, holds up no other writer: the free lock is taken past the gate.
TEST_F(LockTurns, AWriterStoppedAtTheGateHoldsUpNoOther) {
  ASSERT_TRUE(WritePrivateProfileStringW(L"Turns", L"first", L"1", kIni));
  const fs::path turns = platform::machinePath("ini-turns").value();
  const fs::path turnFile = fs::directory_iterator(turns)->path();
  // The gate of a whole file's lock: the byte far past any content.
  StoppedProcess atTheGate([&] { return lockByteOf(turnFile, off_t{1} << 62); });
  ASSERT_TRUE(atTheGate.stopped());
  const auto before = Clock::now();
  EXPECT_TRUE(WritePrivateProfileStringW(L"Turns", L"second", L"1", kIni));
  EXPECT_LT(Clock::now() - before, kLongestWait);
  EXPECT_EQ(GetPrivateProfileIntW(L"Turns", L"second", 0, kIni), 1);
}

// A writer stopped while it keeps its turn but no longer holds the file
// (stopped once its new file replaced the old, or before it locked it)
// keeps no other writer from the file past the wait for the turn: the
// file's own lock keeps its writers apart, and one that finds it taken then
// waits for it, the file having been free all along.
TEST_F(LockTurns, AWriterStoppedWithItsTurnAloneFailsNoOther) {
  ASSERT_TRUE(WritePrivateProfileStringW(L"Turns", L"first", L"1", kIni));
  const fs::path turnFile = fs::directory_iterator(platform::machinePath("ini-turns").value())->path();
  StoppedProcess keepingItsTurn([&] { return lockWholeFile(turnFile, O_RDWR); });
  ASSERT_TRUE(keepingItsTurn.stopped());
  platform::clock::setSpeed(10);  // the wait's virtual part passes within its real least
  auto other = std::async(std::launch::async,
                          [] { return WritePrivateProfileStringW(L"Turns", L"third", L"1", kIni) != FALSE; });
  const BOOL written = WritePrivateProfileStringW(L"Turns", L"second", L"1", kIni);
  const bool otherWritten = other.get();
  platform::clock::setSpeed(1);
  EXPECT_TRUE(written);
  EXPECT_TRUE(otherWritten);
  EXPECT_EQ(GetPrivateProfileIntW(L"Turns", L"second", 0, kIni), 1);
  EXPECT_EQ(GetPrivateProfileIntW(L"Turns", L"third", 0, kIni), 1);
}

// A writer stopped mid-write (Ctrl+Z, a debugger) holds its turn and its
// file: another writer fails once the bound is over, which the wait for the
// turn and the wait for the file share.
TEST_F(LockTurns, AWriterStoppedMidWriteHoldsUpAnotherForOneBoundOnly) {
  ASSERT_TRUE(WritePrivateProfileStringW(L"Turns", L"first", L"1", kIni));
  const fs::path turnFile = fs::directory_iterator(platform::machinePath("ini-turns").value())->path();
  StoppedProcess midWrite(
      [&] { return lockWholeFile(turnFile, O_RDWR) && lockWholeFile(platform::hostPath(kIni), O_RDWR); });
  ASSERT_TRUE(midWrite.stopped());
  platform::clock::setSpeed(1000);  // the bound: its real least
  const auto before = Clock::now();
  const BOOL written = WritePrivateProfileStringW(L"Turns", L"second", L"1", kIni);
  const DWORD error = GetLastError();
  const auto waited = Clock::now() - before;
  platform::clock::setSpeed(1);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_GE(waited, platform::detail::kLockWaitAtLeast);
  EXPECT_LT(waited, 2 * platform::detail::kLockWaitAtLeast);
}

// Threads of one process that wait for one lock at once, each sliced by a
// timer of its own, take turns as processes do: none fails, none loses
// another's change, none waits long.
TEST_F(LockTurns, ThreadsOfOneProcessTakeTurnsWithoutFailingOrWaitingLong) {
  const fs::path counted = machine() / "count";
  ASSERT_EQ(platform::detail::replaceFile(counted, "0"), 0);
  std::vector<Report> reports(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      Report& report = reports[static_cast<std::size_t>(w)];
      const auto end = Clock::now() + kWriting;
      while (Clock::now() < end && report.failed == 0) {
        const auto before = Clock::now();
        const int error = platform::detail::editFile(counted, [](std::string& bytes) {
          bytes = std::to_string(std::stoll(bytes) + 1);
          return true;
        });
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
        report.longestWaitUs = std::max<std::int64_t>(report.longestWaitUs, waited);
        ++(error == 0 ? report.written : report.failed);
      }
    });
  for (auto& thread : threads) thread.join();
  std::int64_t written = 0;
  for (const Report& r : reports) {
    EXPECT_EQ(r.failed, 0);
    EXPECT_GT(r.written, 0);
    EXPECT_LT(std::chrono::microseconds(r.longestWaitUs), kLongestWait);
    written += r.written;
  }
  std::string bytes;
  ASSERT_EQ(platform::detail::readWholeFile(counted, bytes), 0);
  EXPECT_EQ(bytes, std::to_string(written));
}

}  // namespace
