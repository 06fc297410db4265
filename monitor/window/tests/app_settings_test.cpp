#include "AppSettings.h"
#include "HousekeepRules.h"
#include "PortInstance.h"

#include "caller_limits.h"
#include "scoped_machine.h"
#include "test_print.h"

#include <win/files.h>
#include <win/kernel.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(StartUp, ExecutionModeFromTheFirstCharacter) {
  struct Case {
    const wchar_t* commandLine;
    int mode;
  } cases[] = {{L"", 0}, {L"0", 1}, {L"0abc", 1}, {L"01", 1}, {L"1", 2}, {L"x", 2}, {L" 0", 2}};
  for (const auto& c : cases) EXPECT_EQ(ExecutionModeOf(c.commandLine), c.mode) << c.commandLine;
}

TEST(StartUp, ProgramPathStem) {
  EXPECT_EQ(ProgramPathStemOf(L"C:\\a\\Tool.exe"), L"C:\\A\\TOOL.");
  EXPECT_EQ(ProgramPathStemOf(L"Z:\\opt\\orvan\\bin\\tavrin"), L"Z:\\OPT\\ORVAN\\BIN\\TAVRIN.");
  EXPECT_EQ(ProgramPathStemOf(L"Z:\\x.y\\tavrin"), L"Z:\\X.Y\\TAVRIN.");
  EXPECT_EQ(ProgramPathStemOf(L"Z:\\bin\\tavrin.run"), L"Z:\\BIN\\TAVRIN.");
}

class Settings : public ScopedMachine {
 protected:
  CString settings() const { return CString(L"C:\\Tavrin\\TAVRIN.INI"); }
};

TEST_F(Settings, AMissingFileIsCreatedWithThePortalAndScanningOn) {
  CreateDirectoryW(L"C:\\Tavrin", nullptr);
  EXPECT_EQ(ReadScanSwitch(settings()), 1);
  EnsureSettingsFile(settings());
  EXPECT_NE(GetFileAttributesW(settings()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadPortalAddress(settings()), kDefaultPortalAddress);

  WritePrivateProfileStringW(L"URL", L"netORVAN", L"http://portal.example/x", settings());
  WritePrivateProfileStringW(L"TYV", L"tyvscan", L"0", settings());
  EnsureSettingsFile(settings());  // an existing file is left as it is
  EXPECT_EQ(ReadPortalAddress(settings()), L"http://portal.example/x");
  EXPECT_EQ(ReadScanSwitch(settings()), 0);
}

// The default is made create-only: a portal another program saved after the
// file was found missing (as on two first starts at once) is not replaced. A
// new file is as the profile functions would have made it.
TEST_F(Settings, TheDefaultNeverReplacesAFileMadeMeanwhile) {
  CreateDirectoryW(L"C:\\Tavrin", nullptr);
  ASSERT_TRUE(CreateDefaultSettingsFile(settings()));
  const std::filesystem::path made = platform::driveRoot(L'C').value() / "Tavrin" / "TAVRIN.INI";
  const std::string defaultFile = readFile(made);
  ASSERT_TRUE(DeleteFileW(settings()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"URL", L"netORVAN", kDefaultPortalAddress, settings()));
  EXPECT_EQ(readFile(made), defaultFile);

  ASSERT_TRUE(WritePrivateProfileStringW(L"URL", L"netORVAN", L"http://portal.example/mine", settings()));
  const std::string mine = readFile(made);
  EXPECT_FALSE(CreateDefaultSettingsFile(settings()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(readFile(made), mine);
  EXPECT_EQ(ReadPortalAddress(settings()), L"http://portal.example/mine");
}

// The settings file is named in capitals (the program's path made upper
// case), and found in whatever spelling it has. A folder whose names could
// not be listed (here: one the user may enter and write but not read) leaves
// the spelling unknown: the file is not taken for missing, nor is another
// made beside it that would hide the user's portal from then on.
TEST_F(Settings, AFileWhoseSpellingCouldNotBeLookedUpIsNotMadeAgain) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::driveRoot(L'C').value() / "Tavrin";
  fs::create_directory(folder);
  const std::string mine = "[URL]\r\nnetORVAN=http://portal.example/mine\r\n";
  std::ofstream(folder / "Tavrin.ini", std::ios::binary) << mine;
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  EXPECT_TRUE(inChild([&] {
    if (!dropFileCapabilities()) return false;
    EnsureSettingsFile(settings());
    return true;
  }));
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Tavrin.ini"});
  EXPECT_EQ(readFile(folder / "Tavrin.ini"), mine);
  EXPECT_EQ(ReadPortalAddress(settings()), L"http://portal.example/mine");
}

// A program whose own name could not be had has no stem, and so no settings
// file: its settings read as their defaults and nothing is written anywhere.
TEST_F(Settings, WithoutAStemThereIsNoSettingsFile) {
  EXPECT_EQ(SettingsFileOf(L"C:\\TAVRIN\\TAVRIN."), L"C:\\TAVRIN\\TAVRIN.INI");
  const CString none = SettingsFileOf(L"");
  EXPECT_EQ(none, L"");
  const auto entries = [] {
    std::vector<std::filesystem::path> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::driveRoot(L'C').value()))
      all.push_back(entry.path());
    return all;
  };
  CreateDirectoryW(L"C:\\Windows", nullptr);  // a bare settings name would lie there
  const auto before = entries();
  EXPECT_EQ(ReadScanSwitch(none), 1);
  EXPECT_EQ(ReadPortalAddress(none), kDefaultPortalAddress);
  EnsureSettingsFile(none);
  EXPECT_FALSE(WritePortalAddress(none, L"http://portal.example/x"));
  EXPECT_EQ(entries(), before);
}

TEST(Portal, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(IsWebAddress(L"https://www.orvan.example/"));
  EXPECT_TRUE(IsWebAddress(L"HTTP://portal.example"));
  EXPECT_FALSE(IsWebAddress(L"file:///etc/passwd"));
  EXPECT_FALSE(IsWebAddress(L"C:\\Windows\\notepad.exe"));
  EXPECT_FALSE(IsWebAddress(L"javascript:alert(1)"));
  EXPECT_FALSE(IsWebAddress(L"http://"));
  EXPECT_FALSE(IsWebAddress(L"https:// evil"));
  EXPECT_FALSE(IsWebAddress(L""));
}

class SingleInstance : public ScopedMachine {};

TEST_F(SingleInstance, OneInstancePerPortAcrossProcesses) {
  const CString name = L"Global\\HZM4VPUSB001MutexInstance";
  PortMutex mine;
  ASSERT_TRUE(mine.Take(name));
  EXPECT_TRUE(mine.Held());
  EXPECT_TRUE(inChild([&] {
    PortMutex other;
    const bool refused = !other.Take(name) && !other.Held();
    PortMutex otherPort;
    return refused && otherPort.Take(L"Global\\HZM4VPUSB002MutexInstance");
  }));
  mine.Release();
  EXPECT_FALSE(mine.Held());
  EXPECT_TRUE(inChild([&] {
    PortMutex other;
    return other.Take(name);
  }));
}

TEST_F(SingleInstance, TakingAnotherPortReleasesTheFirst) {
  PortMutex mine;
  ASSERT_TRUE(mine.Take(L"Global\\AP1MutexInstance"));
  ASSERT_TRUE(mine.Take(L"Global\\AP2MutexInstance"));
  EXPECT_TRUE(inChild([] {
    PortMutex other;
    return other.Take(L"Global\\AP1MutexInstance") && !PortMutex().Take(L"Global\\AP2MutexInstance");
  }));
}

TEST_F(SingleInstance, ThePortMonitorsEventIsSetOverUsbAndResetOverTheNetwork) {
  const CString name = L"Global\\HZM4VPUSB001ExecEvent";
  HANDLE monitorEvent = CreateEventW(nullptr, TRUE, FALSE, name);
  ASSERT_NE(monitorEvent, nullptr);
  SignalPortMonitor(name, false);
  EXPECT_EQ(WaitForSingleObject(monitorEvent, 0), WAIT_OBJECT_0);
  SignalPortMonitor(name, true);
  EXPECT_EQ(WaitForSingleObject(monitorEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(monitorEvent);
  SignalPortMonitor(L"Global\\NoSuchExecEvent", false);  // no port monitor: nothing happens
  SignalPortMonitor(L"", false);
}

TEST(Housekeeping, SheetOpeningAfterTheAccessCheck) {
  struct Case {
    BYTE accessMode;
    int busyTicks;
    BYTE state;
    int request;
    bool busyMessage;
  } cases[] = {
      {1, 0, 4, kSheetOpen, false},      {2, 29, 4, kSheetOpen, false},      {4, 0, 1, kSheetCancelled, false},
      {1, 30, 4, kSheetNoRequest, true}, {4, 30, 4, kSheetNoRequest, false}, {0, 30, 1, kSheetOpen, false},
      {1, 50, 5, kSheetOpen, false},     {1, 50, 15, kSheetOpen, false},     {1, 0, 0xFF, kSheetNoRequest, true},
  };
  for (const auto& c : cases) {
    const SheetDecision decision = DecideSheetOpening(c.accessMode, c.busyTicks, c.state);
    EXPECT_EQ(decision.sheetOpenRequest, c.request) << int(c.accessMode) << " " << c.busyTicks << " " << int(c.state);
    EXPECT_EQ(decision.showBusyMessage, c.busyMessage);
  }
}

}  // namespace
