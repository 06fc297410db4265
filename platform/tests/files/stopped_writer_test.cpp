// A program stopped while it writes (Ctrl+Z, a debugger at a breakpoint, a
// desktop freezing a background application) holds the lock of what it
// writes. Beside it, every reader answers, every writer of what it holds
// fails within the bound (ERROR_LOCK_VIOLATION) instead of waiting for ever,
// a writer of another INI file of the same folder is not held up, and once
// it goes on or is killed every write succeeds again.
#include "locks_forwarded.h"
#include "scoped_machine.h"
#include "stopped_process.h"

#include "../../src/files/atomic.h"
#include "../../src/icmp_arp/echo_hosts.h"
#include "../pnp/pnp_support.h"

#include <platform/clock.h>
#include <platform/echo.h>
#include <platform/files.h>
#include <platform/pnp.h>
#include <platform/registry.h>
#include <platform/services.h>
#include <platform/spooler.h>
#include <platform/system.h>
#include <platform/wifi.h>
#include <win/cfgmgr.h>
#include <win/files.h>
#include <win/iphlpapi.h>
#include <win/ipnet.h>
#include <win/profile.h>
#include <win/registry.h>
#include <win/winspool.h>
#include <win/winsvc.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::detail::FileLock;
using platform::detail::kLockWaitAtLeast;
using platform::detail::kLockWaitMs;
using RealClock = std::chrono::steady_clock;

// The answer of a writer that reports no error code, only its failure.
constexpr DWORD kFailed = ~DWORD{0};

// A process that takes the locks a writer holds and stops itself: lock files
// beside stores (a store's writers lock "<store>.lock") and files whose
// writers lock the file itself (INI files).
class StoppedHolder : public StoppedProcess {
 public:
  StoppedHolder(const std::vector<fs::path>& lockFiles, const std::vector<fs::path>& files)
      : StoppedProcess([&, &lockFiles = withFolders(lockFiles)] {
          for (const auto& path : lockFiles)
            if (!lockWholeFile(path, O_RDWR | O_CREAT)) return false;
          for (const auto& path : files)
            if (!lockWholeFile(path, O_RDWR)) return false;
          return true;
        }) {}

 private:
  // `files`, their folders made (here, before the fork).
  static const std::vector<fs::path>& withFolders(const std::vector<fs::path>& files) {
    for (const auto& path : files) fs::create_directories(path.parent_path());
    return files;
  }
};

struct Writer {
  const char* what;
  fs::path lock;  // the lock file it takes, beside its store
  // Makes one change; ERROR_SUCCESS, the error it failed with, or kFailed.
  std::function<DWORD()> write;
};

struct Reader {
  const char* what;
  std::function<bool()> answers;  // true when it reads what the machine holds
};

class StoppedWriter : public ScopedMachine {
 protected:
  void SetUp() override {
    ScopedMachine::SetUp();
    seed();
  }
  void TearDown() override {
    platform::clock::setSpeed(1);
    ScopedMachine::TearDown();
  }

  fs::path iniFolder() const { return platform::hostPath(L"C:\\Settings"); }
  static constexpr const wchar_t* kHeldIni = L"C:\\Settings\\held.ini";

  // Something in every store, for the readers to find.
  void seed() {
    using namespace platform;
    spooler::Printer printer;
    printer.name = L"Office";
    spooler::Driver driver;
    driver.name = L"Orvan";
    ASSERT_TRUE(spooler::installQueue(printer, driver, spooler::usbPort(L"USB001")));
    ASSERT_TRUE(pnp::addDevice(pnp_test::device(L"ROOT-1", {L"ROOT-HW"})));
    ASSERT_TRUE(setSystemSettings(SystemSettings{.buildNumber = 19045}));
    ASSERT_TRUE(registry::setDword(HKEY_CURRENT_USER, L"Software\\Kept", L"Value", 7));
    ASSERT_TRUE(echo::setMachineAnsweringHosts(std::vector<std::string>{"10.0.0.1"}));
    wifi::Interface office;
    office.description = L"Office";
    ASSERT_TRUE(wifi::setInterfaces({office}));
    ASSERT_TRUE(MoveFileExW(L"C:\\busy.dat", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    MIB_IPNETROW row = arpRow("10.0.0.7");
    ASSERT_EQ(CreateIpNetEntry(&row), static_cast<DWORD>(NO_ERROR));
    fs::create_directories(iniFolder());
    ASSERT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"A4", kHeldIni));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"A5", L"C:\\Settings\\other.ini"));
    pnp_test::writeInf(L"C:\\Drivers\\orvan.inf", pnp_test::kPrinterInf);
  }

  static MIB_IPNETROW arpRow(const char* address) {
    MIB_IPNETROW row{};
    row.dwIndex = 2;
    row.dwPhysAddrLen = 6;
    row.bPhysAddr[0] = 0x00;
    row.bPhysAddr[1] = 0x80;
    row.dwAddr = inet_addr(address);
    row.dwType = MIB_IPNET_TYPE_DYNAMIC;
    return row;
  }

  static DWORD lastErrorUnless(bool done) { return done ? ERROR_SUCCESS : GetLastError(); }

  // Every writer of the machine state, each with the lock it takes.
  std::vector<Writer> writers() const {
    using namespace platform;
    const fs::path m = machine();
    return {
        {"WritePrivateProfileStringW",
         {},
         [] { return lastErrorUnless(WritePrivateProfileStringW(L"Paper", L"Size", L"B5", kHeldIni)); }},
        {"SetDefaultPrinterW", m / "spooler/store.lock", [] { return lastErrorUnless(SetDefaultPrinterW(L"Office")); }},
        {"ControlService", m / "services/store.lock",
         [] {
           SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
           SC_HANDLE service = OpenServiceW(manager, L"Spooler", SERVICE_ALL_ACCESS);
           SERVICE_STATUS status{};
           const DWORD error = lastErrorUnless(ControlService(service, SERVICE_CONTROL_STOP, &status));
           CloseServiceHandle(service);
           CloseServiceHandle(manager);
           return error;
         }},
        {"removeDevice", m / "pnp/devices.lock", [] { return lastErrorUnless(pnp::removeDevice(L"ROOT-1")); }},
        {"addPackage", m / "pnp/store.lock",
         [] { return lastErrorUnless(!pnp::addPackage(hostPath(L"C:\\Drivers\\orvan.inf")).empty()); }},
        // A program saving a setting: its key is created while missing (a
        // write), opened without the lock once there (a read), and its value
        // written each time.
        {"RegCreateKeyExW, RegSetValueExW", m / "registry/HKEY_CURRENT_USER.lock",
         [] {
           HKEY key = nullptr;
           LSTATUS result = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Orvan", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
           if (result == ERROR_SUCCESS) {
             const DWORD saved = 1;
             result = RegSetValueExW(key, L"Saved", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved), sizeof saved);
             RegCloseKey(key);
           }
           return static_cast<DWORD>(result);
         }},
        {"CreateIpNetEntry", m / "ipnet/arp.lock",
         [] {
           MIB_IPNETROW row = arpRow("10.0.0.8");
           return CreateIpNetEntry(&row);
         }},
        {"MoveFileExW", m / "files/pending-reboot-moves.lock",
         [] { return lastErrorUnless(MoveFileExW(L"C:\\x.dat", L"C:\\y.dat", MOVEFILE_DELAY_UNTIL_REBOOT)); }},
        {"setSystemSettings", m / "system/settings.lock",
         [] { return setSystemSettings(SystemSettings{.buildNumber = 22631}) ? ERROR_SUCCESS : kFailed; }},
        {"setMachineAnsweringHosts", m / "ipnet/echo-hosts.lock",
         [] { return echo::setMachineAnsweringHosts(std::vector<std::string>{"10.0.0.2"}) ? ERROR_SUCCESS : kFailed; }},
        {"setInterfaces", m / "wifi/interfaces.lock", [] { return wifi::setInterfaces({}) ? ERROR_SUCCESS : kFailed; }},
    };
  }

  // A process stopped while it holds the lock of every writer.
  std::unique_ptr<StoppedHolder> stoppedHolder() const {
    std::vector<fs::path> lockFiles;
    for (const auto& writer : writers())
      if (!writer.lock.empty()) lockFiles.push_back(writer.lock);
    return std::make_unique<StoppedHolder>(lockFiles, std::vector<fs::path>{platform::hostPath(kHeldIni)});
  }

  void expectEveryWriteSucceeds() const {
    for (const auto& writer : writers()) EXPECT_EQ(writer.write(), static_cast<DWORD>(ERROR_SUCCESS)) << writer.what;
  }

  // Every reader of the machine state, and of the INI file held.
  static std::vector<Reader> readers() {
    using namespace platform;
    return {
        {"GetPrivateProfileStringW",
         [] {
           wchar_t value[8] = {};
           GetPrivateProfileStringW(L"Paper", L"Size", L"", value, 8, kHeldIni);
           return std::wstring(value) == L"A4";
         }},
        {"spooler", [] { return spooler::contents().printer(L"Office") != nullptr; }},
        {"QueryServiceStatus",
         [] {
           SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
           SC_HANDLE service = OpenServiceW(manager, L"Spooler", SERVICE_QUERY_STATUS);
           SERVICE_STATUS status{};
           const bool running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
           CloseServiceHandle(service);
           CloseServiceHandle(manager);
           return running;
         }},
        {"findDevice", [] { return pnp::findDevice(L"ROOT-1").has_value(); }},
        {"RegQueryValueExW", [] { return registry::getDword(HKEY_CURRENT_USER, L"Software\\Kept", L"Value") == 7u; }},
        {"GetIpNetTable",
         [] {
           ULONG size = 0;
           return GetIpNetTable(nullptr, &size, FALSE) == ERROR_INSUFFICIENT_BUFFER && size >= sizeof(MIB_IPNETTABLE);
         }},
        {"pendingRebootMoves", [] { return pendingRebootMoves().size() == 1; }},
        {"systemSettings", [] { return systemSettings().buildNumber == 19045; }},
        {"machineAnsweringHosts", [] { return echo::machineAnsweringHosts() == std::vector<std::string>{"10.0.0.1"}; }},
        {"wifi interfaces", [] { return wifi::interfaces().size() == 1; }},
    };
  }
};

// Runs every check at once, each on a thread of its own; a check that has
// not answered after a minute is a writer waiting for ever: `release` then
// ends what holds it, so that the test fails rather than hangs.
template <class Check>
std::vector<bool> runAll(const std::vector<Check>& checks, const std::function<bool(const Check&)>& run,
                         const std::function<void()>& release) {
  std::vector<std::future<bool>> answers;
  for (const Check& check : checks) answers.push_back(std::async(std::launch::async, [&] { return run(check); }));
  const auto deadline = RealClock::now() + std::chrono::minutes(1);
  std::vector<bool> results;
  bool released = false;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (!released && answers[i].wait_until(deadline) != std::future_status::ready) {
      ADD_FAILURE() << checks[i].what << " still waits";
      release();
      released = true;
    }
    results.push_back(answers[i].get() && !released);
  }
  return results;
}

TEST_F(StoppedWriter, ReadersAnswerAndWritersFailWithinTheBoundUntilItGoesOn) {
  // The bound's virtual 20 s pass in 20 ms: what holds a writer is the real
  // time it waits at least.
  platform::clock::setSpeed(1000);
  const auto all = writers();
  const auto holder = stoppedHolder();
  ASSERT_TRUE(holder->stopped());
  const auto release = [&] { holder->end(SIGKILL); };

  const auto readAnswers = runAll<Reader>(
      readers(), [](const Reader& r) { return r.answers(); }, release);
  for (std::size_t i = 0; i < readAnswers.size(); ++i) EXPECT_TRUE(readAnswers[i]) << readers()[i].what;

  std::vector<RealClock::duration> waited(all.size());
  std::vector<DWORD> errors(all.size());
  const auto refused = runAll<Writer>(
      all,
      [&](const Writer& writer) {
        const std::size_t i = static_cast<std::size_t>(&writer - all.data());
        const auto start = RealClock::now();
        errors[i] = writer.write();
        waited[i] = RealClock::now() - start;
        return errors[i] != ERROR_SUCCESS;
      },
      release);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].what);
    EXPECT_TRUE(refused[i]);
    EXPECT_TRUE(errors[i] == ERROR_LOCK_VIOLATION || errors[i] == kFailed) << errors[i];
    EXPECT_GE(waited[i], kLockWaitAtLeast);
    EXPECT_LT(waited[i], std::chrono::milliseconds(kLockWaitMs)) << "the bound runs on the layer's clock";
  }

  // Another INI file of the folder, present or new, is written at once.
  EXPECT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"B4", L"C:\\Settings\\other.ini"));
  EXPECT_TRUE(WritePrivateProfileStringW(L"Paper", L"Size", L"B4", L"C:\\Settings\\new.ini"));

  ASSERT_TRUE(holder->end(SIGCONT));
  expectEveryWriteSucceeds();
  wchar_t value[8] = {};
  GetPrivateProfileStringW(L"Paper", L"Size", L"", value, 8, kHeldIni);
  EXPECT_STREQ(value, L"B5");
}

// A wait that gave up on a stopped holder leaves no mark on the next: a
// program saving its settings then waits its turn behind another program's
// ordinary write, and a holder stopped again is waited for the whole bound
// each time.
TEST_F(StoppedWriter, AWaitThatGaveUpLeavesLaterWaitsWhole) {
  const auto all = writers();
  // How long each writer took, all at once, and whether it succeeded.
  const auto writeAll = [&](StoppedHolder& holder, std::vector<bool>& succeeded) {
    std::vector<RealClock::duration> waited(all.size());
    succeeded = runAll<Writer>(
        all,
        [&](const Writer& writer) {
          const auto start = RealClock::now();
          const DWORD error = writer.write();
          waited[static_cast<std::size_t>(&writer - all.data())] = RealClock::now() - start;
          return error == ERROR_SUCCESS;
        },
        [&] { holder.end(SIGKILL); });
    return waited;
  };
  const auto expectAllGiveUpAfterTheBound = [&] {
    platform::clock::setSpeed(1000);
    const auto holder = stoppedHolder();
    ASSERT_TRUE(holder->stopped());
    for (int save = 0; save < 2; ++save) {
      std::vector<bool> succeeded;
      const auto waited = writeAll(*holder, succeeded);
      for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(succeeded[i]) << all[i].what;
        EXPECT_GE(waited[i], kLockWaitAtLeast) << all[i].what;
      }
    }
    platform::clock::setSpeed(1);
  };
  expectAllGiveUpAfterTheBound();

  // Another program holds every lock for half a second of its own, then
  // gives them back: each writer waits for it (the bound is 20 s here).
  const auto holder = stoppedHolder();
  ASSERT_TRUE(holder->stopped());
  auto goesOn = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return holder->end(SIGCONT);
  });
  std::vector<bool> succeeded;
  writeAll(*holder, succeeded);
  ASSERT_TRUE(goesOn.get());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(succeeded[i]) << all[i].what;

  expectAllGiveUpAfterTheBound();
}

TEST_F(StoppedWriter, OnceTheHolderIsKilledEveryWriterSucceeds) {
  const auto holder = stoppedHolder();
  ASSERT_TRUE(holder->stopped());
  ASSERT_TRUE(holder->end(SIGKILL));
  expectEveryWriteSucceeds();
}

// The wait itself: on the layer's clock, but never shorter than its real
// time, however fast the clock runs; a stepped clock ends it only when it
// steps past the bound.
using LockWait = ScopedMachine;

TEST_F(LockWait, AFastClockEndsTheWaitNoSoonerThanItsRealTime) {
  platform::clock::setSpeed(1000);
  const fs::path lockFile = machine() / "store.lock";
  FileLock held(lockFile, FileLock::On::LockFile);
  ASSERT_TRUE(held.held());
  const auto start = RealClock::now();
  FileLock waiter(lockFile, FileLock::On::LockFile);
  const int error = errno;
  const auto waited = RealClock::now() - start;
  platform::clock::setSpeed(1);
  EXPECT_FALSE(waiter.held());
  EXPECT_EQ(error, platform::detail::kLockHeld);
  EXPECT_GE(waited, kLockWaitAtLeast);
  EXPECT_EQ(platform::errorFromErrno(error), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
}

TEST_F(LockWait, ASteppedClockEndsTheWaitOnlyOnceItStepsPastTheBound) {
  const fs::path lockFile = machine() / "store.lock";
  FileLock held(lockFile, FileLock::On::LockFile);
  ASSERT_TRUE(held.held());
  platform::clock::setStepping(true);
  auto waiter = std::async(std::launch::async, [&] { return FileLock(lockFile, FileLock::On::LockFile).held(); });
  // Real time alone never ends it while the clock stands.
  EXPECT_EQ(waiter.wait_for(kLockWaitAtLeast + std::chrono::milliseconds(500)), std::future_status::timeout);
  // A step past the bound from wherever the waiter began ends it.
  bool ready = false;
  for (const auto end = RealClock::now() + std::chrono::minutes(1); !ready && RealClock::now() < end;) {
    platform::clock::advance(kLockWaitMs);
    ready = waiter.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
  }
  platform::clock::setStepping(false);
  ASSERT_TRUE(ready);
  EXPECT_FALSE(waiter.get());
}

// Where locks keep nobody out (locks_forwarded.h), two writers would each
// take the lock; none is held instead.
TEST_F(LockWait, NoneIsHeldWhereLocksKeepNobodyOut) {
  const fs::path real = machine() / "real", mounted = machine() / "mounted";
  const int answer = withLocksForwarded(real, mounted, [&] {
    const fs::path lockFile = mounted / "store.lock";
    FileLock first(lockFile, FileLock::On::LockFile, FileLock::Wait::No);
    FileLock second(lockFile, FileLock::On::LockFile, FileLock::Wait::No);
    const int error = errno;
    if (first.held() && second.held()) return 1;  // both writers would go on
    return second.held() || error != ENOLCK ? 2 : 0;
  });
  if (answer == kNoLocksForwarded) GTEST_SKIP() << "bindfs cannot be mounted here";
  EXPECT_EQ(answer, 0) << (answer == 1 ? "both held the lock" : "the second was refused for another reason");
}

}  // namespace
