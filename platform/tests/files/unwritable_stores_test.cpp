// Stores and INI files this process may read but not write: another user's
// (mode 0644, read by a process without the power to override file
// permissions), on a read-only mount, or read-only (mode 0444, whatever the
// power of the process: as root too). Reads answer; every write fails
// with ERROR_ACCESS_DENIED and leaves each file as it was: a write in a
// folder the process may write replaced another user's registry hive with
// its own.
#include "forked.h"
#include "scoped_machine.h"

#include <platform/registry.h>
#include <platform/spooler.h>
#include <win/profile.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace spooler = platform::spooler;
using platform::registry::getDword;

// Every file under `folder` with its bytes, but the lock files, which hold
// nothing of the state.
std::string everyFile(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != ".lock") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& file : files) all += file.string() + "\n" + readFile(file) + "\n";
  return all;
}

bool dropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Reads then writes each store: 0, or the number of the step that failed.
int readThenWrite(const fs::path& ini) {
  wchar_t text[16]{};
  GetPrivateProfileStringW(L"S", L"k", L"", text, 16, ini.wstring().c_str());
  if (std::wstring(text) != L"v") return 1;
  if (getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN", L"Port Number") != 7u) return 2;
  const auto stored = spooler::contents();
  if (stored.ports.size() != 1 || stored.jobs.size() != 1) return 3;

  if (WritePrivateProfileStringW(L"S", L"k", L"w", ini.wstring().c_str()) || GetLastError() != ERROR_ACCESS_DENIED)
    return 4;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 5;
  DWORD value = 8;
  const LSTATUS set = RegSetValueExW(key, L"Port Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
  if (set != ERROR_ACCESS_DENIED) return 6;
  if (spooler::addJob(L"Lab", L"second") != 0 || GetLastError() != ERROR_ACCESS_DENIED) return 7;
  return 0;
}

using UnwritableStores = ScopedMachine;

TEST_F(UnwritableStores, ReadsAnswerAndWritesFailLeavingEveryFile) {
  enum class Unwritable { AnotherUsers, ReadOnlyMount, ReadOnlyFiles };
  // The read-only mount last: where none can be made, the test ends there.
  for (const Unwritable way : {Unwritable::AnotherUsers, Unwritable::ReadOnlyFiles, Unwritable::ReadOnlyMount}) {
    SCOPED_TRACE(way == Unwritable::AnotherUsers    ? "another user's"
                 : way == Unwritable::ReadOnlyMount ? "a read-only mount"
                                                    : "read-only files");
    fs::remove_all(machine() / "registry");
    fs::remove_all(machine() / "spooler");
    const fs::path ini = machine() / "settings.ini";
    writeFile(ini, "[S]\nk=v\n");
    ASSERT_TRUE(platform::registry::setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ORVAN", L"Port Number", 7));
    spooler::Driver driver;
    driver.name = L"Driver";
    spooler::Printer printer;
    printer.name = L"Lab";
    ASSERT_TRUE(spooler::installQueue(printer, driver, spooler::tcpIpPort(L"IP_10.0.0.1", L"10.0.0.1")));
    ASSERT_NE(spooler::addJob(L"Lab", L"first"), 0u);
    // Another user's files in this user's folder, their lock files aside.
    const auto own = [&](uid_t user) {
      bool owned = true;
      for (const auto& entry : fs::recursive_directory_iterator(machine()))
        if (entry.is_regular_file() && entry.path().extension() != ".lock")
          owned = ::chown(entry.path().c_str(), user, user) == 0 && owned;
      return owned;
    };
    const bool anotherUsers = way == Unwritable::AnotherUsers;
    ASSERT_TRUE(!anotherUsers || own(65534));
    const auto setModes = [&](fs::perms perms) {
      bool set = true;
      for (const auto& entry : fs::recursive_directory_iterator(machine())) {
        std::error_code ec;
        if (entry.is_regular_file() && entry.path().extension() != ".lock") fs::permissions(entry.path(), perms, ec);
        set = !ec && set;
      }
      return set;
    };
    const bool readOnly = way == Unwritable::ReadOnlyFiles;
    ASSERT_TRUE(!readOnly || setModes(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read));
    const std::string before = everyFile(machine());

    Forked child([&] {
      if (way == Unwritable::AnotherUsers && !dropPermissionOverride()) return 100;
      const std::string readOnly = "mount --make-rprivate / && mount --bind '" + machine().string() + "' '" +
                                   machine().string() + "' && mount -o remount,bind,ro '" + machine().string() + "'";
      if (way == Unwritable::ReadOnlyMount &&
          (::unshare(CLONE_NEWNS) != 0 || std::system((readOnly + " >/dev/null 2>&1").c_str()) != 0))
        return 101;
      return readThenWrite(ini);
    });
    const int answer = child.exitCode();
    ASSERT_TRUE(!anotherUsers || own(::getuid()));
    ASSERT_TRUE(!readOnly || setModes(fs::perms::owner_read | fs::perms::owner_write));
    if (answer >= 100) GTEST_SKIP() << "cannot be set up here";
    EXPECT_EQ(answer, 0) << "failed at step " << answer;
    EXPECT_EQ(everyFile(machine()), before);
  }
}

}  // namespace
