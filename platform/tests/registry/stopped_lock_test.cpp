// A process stopped while it holds a hive's lock (Ctrl+Z on a program run
// from a terminal, a debugger at a breakpoint) holds up no reader of the
// registry: a hive is replaced whole by a rename, so reads take no lock.
#include "../../src/files/atomic.h"
#include "../files/forked.h"
#include "../files/scoped_machine.h"

#include <platform/registry.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::registry::getDword;
using platform::registry::getString;
using platform::registry::setDword;
using platform::registry::setString;

using StoppedLock = ScopedMachine;

// Whether this process has the file `file` open: a writer waiting for the
// hive's lock keeps the lock file open while it polls for it.
bool hasOpen(const struct stat& file) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    struct stat opened {};
    if (::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino)
      return true;
  }
  return false;
}

TEST_F(StoppedLock, ReadersAnswerWhileAStoppedProcessHoldsTheHivesLock) {
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Port Number", 7));
  ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"PortName", L"USB007"));
  const fs::path lockFile = machine() / "registry" / "HKEY_LOCAL_MACHINE.lock";

  // A writer stopped while it holds the hive's lock.
  const pid_t holder = forkInGroupOfItsOwn();
  if (holder == 0) {
    platform::detail::FileLock lock(lockFile, platform::detail::FileLock::On::LockFile);
    if (!lock.held()) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the holder could not take the lock";
  struct stat lockStat {};
  ASSERT_EQ(::stat(lockFile.c_str(), &lockStat), 0);

  // Another program reads every way a program does, while a thread of its
  // own waits for the lock to write.
  const bool answered = inChild([&] {
    ::alarm(60);  // a reader held up by the lock ends the child: the test fails
    std::thread([] { setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Written", 1); }).detach();
    while (!hasOpen(lockStat)) ::usleep(1000);

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    wchar_t name[16];
    DWORD length = 16;
    const bool enumerated = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                            std::wstring(name) == L"Kept";
    RegCloseKey(key);
    HKEY existing = nullptr;
    const bool opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, &existing, nullptr) == ERROR_SUCCESS;
    RegCloseKey(existing);
    return enumerated && opened && getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Port Number") == 7u &&
           getString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"PortName") == L"USB007" &&
           !getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Written");
  });
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(answered);
  // With the holder gone, writers go on.
  EXPECT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Written", 2));
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN\\Kept", L"Written"), 2u);
}

}  // namespace
