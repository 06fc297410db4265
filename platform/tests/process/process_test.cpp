#include <platform/files.h>
#include <platform/loader.h>
#include <platform/process.h>
#include <platform/test_folder.h>
#include <platform/utf8.h>
#include <win/process.h>
#include <win/shell.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path probeProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "process-probe.exe"; }

class ProcessTest : public ::testing::Test {
 protected:
  // What the probe children recorded, one entry a line.
  std::vector<std::string> record() const {
    std::ifstream file(folder_.path() / "machine" / "probe-record");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Runs the probe with `commandLine` and answers its exit code.
  DWORD run(const std::wstring& program, std::wstring commandLine, LPCWSTR folder = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                               &startup, &info))
        << GetLastError();
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    return code;
  }

  platform::testing::TempFolder folder_;
  const std::wstring probe_ = platform::windowsPath(probeProgram());
};

TEST(CommandLine, SplitsAsTheWindowsRunTimeLibraryDoes) {
  const struct {
    std::wstring line;
    std::vector<std::wstring> entries;
  } cases[] = {
      {L"", {}},
      {L"  Install  \t\"C:\\My Drivers\\a.inf\" ", {L"Install", L"C:\\My Drivers\\a.inf"}},
      {L"a\\\\b \\\\\"c d\\\\\"", {L"a\\\\b", L"\\c d\\"}},                    // 2n backslashes before a quote give n
      {L"\"say \\\"hi\\\"\" x", {L"say \"hi\"", L"x"}},                        // 2n + 1 give n and a literal quote
      {L"\"a \"\"quoted\"\" word\"", {L"a \"quoted\" word"}},                  // "" inside quotes
      {L"one\"two three\"four", {L"onetwo threefour"}},                        // quotes group inside an entry
      {L"x \"\"", {L"x", L""}},                                                // an empty entry
      {L"; rm -rf / && $(id)", {L";", L"rm", L"-rf", L"/", L"&&", L"$(id)"}},  // no shell sees them
  };
  for (const auto& c : cases) EXPECT_EQ(platform::splitCommandLine(c.line), c.entries) << platform::toUtf8(c.line);
}

TEST_F(ProcessTest, TheChildGetsTheCommandLineAsItsArgumentVectorAndItsExitCodeComesBack) {
  EXPECT_EQ(run(probe_, L"Install \"C:\\Program Files\\Orvan\\drv $HOME;x.inf\" exit=9"), 9u);
  const std::vector<std::string> expected = {"Install", "C:\\Program Files\\Orvan\\drv $HOME;x.inf", "exit=9"};
  const auto lines = record();
  ASSERT_EQ(lines.size(), 4u);  // the record in the machine folder: the child sees this machine
  EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 3), expected);
}

TEST_F(ProcessTest, ExitCodesAreWholeAndASignalIsTold) {
  EXPECT_EQ(run(probe_, L"probe exit=0"), 0u);
  EXPECT_EQ(run(probe_, L"probe exit=255"), 255u);
  EXPECT_EQ(run(probe_, L"probe exit=-1"), 255u);  // a Linux exit status holds 8 bits
}

TEST_F(ProcessTest, ARunningChildIsStillActiveAndItsHandleWaits) {
  std::wstring line = L"probe sleep=3000";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(
      CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);  // the primary thread ends with it
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

TEST_F(ProcessTest, WithoutAnApplicationNameTheFirstEntryNamesTheProgramAndNothingIsSearched) {
  EXPECT_EQ(run({}, L"\"" + probe_ + L"\" exit=4"), 4u);
  EXPECT_EQ(record().front(), platform::toUtf8(probe_));

  for (std::wstring line : {std::wstring(L"sh -c \"touch pwned\""), std::wstring(L"ls /")}) {
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(ProcessTest, AMissingProgramOrFolderFails) {
  std::wstring line = L"x";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  const std::wstring missing = folder_.win("missing.exe");
  EXPECT_FALSE(
      CreateProcessW(missing.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::wstring noFolder = folder_.win("nowhere");
  EXPECT_FALSE(CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, noFolder.c_str(),
                              &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(
      CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProcessTest, TheChildRunsInTheFolderItIsGiven) {
  fs::create_directories(folder_ / "work place");
  const std::wstring work = folder_.win("work place");
  EXPECT_EQ(run(probe_, L"probe", work.c_str()), 0u);
  EXPECT_EQ(record().back(), "cwd=" + fs::canonical(folder_ / "work place").string());
}

TEST_F(ProcessTest, TheProjectsProgramsAnswerToTheirWindowsNames) {
  fs::copy_file(probeProgram(), folder_ / "halvard");
  for (const char* name : {"Halvard64.exe", "HALVARD.EXE", "Halvard"}) {
    EXPECT_EQ(platform::programFile(folder_.win(name)), folder_ / "halvard") << name;
  }
  EXPECT_EQ(run(folder_.win("Halvard64.exe"), L"UpdateAPPDriver exit=11"), 11u);
  EXPECT_TRUE(platform::programFile(folder_.win("Other.exe")).empty());
}

// A program planted in the current folder is never started by a relative
// name, mapped or not; the stand-in programs answer to their full Windows paths.
TEST_F(ProcessTest, ARelativeProgramNameStartsNothing) {
  fs::copy_file(probeProgram(), folder_ / "halvard");
  fs::copy_file(probeProgram(), folder_ / "probe.exe");
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  for (const wchar_t* name : {L"halvard", L"Halvard64.exe", L"probe.exe", L".\\probe.exe", L"C:probe.exe",
                              L"\\probe.exe", L"..\\probe.exe"}) {
    std::wstring line = std::wstring(name) + L" exit=42";
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(name, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << platform::toUtf8(name);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_LE(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", name, nullptr, nullptr, SW_HIDE)), 32u);
  }
  fs::current_path(before);
  EXPECT_TRUE(record().empty()) << "nothing ran";

  EXPECT_EQ(platform::programFile(L"C:\\Windows\\System32\\rundll32.exe"), platform::systemDir() / "rundll32");
  EXPECT_EQ(platform::programFile(L"c:\\WINDOWS\\system32\\PNPUTIL.EXE"), platform::systemDir() / "pnputil");
  EXPECT_EQ(platform::programFile(L"\\\\?\\" + folder_.win("Halvard64.exe")), folder_ / "halvard");
  EXPECT_TRUE(platform::programFile(L"rundll32.exe").empty());
}

TEST_F(ProcessTest, TheShellStartsAProgramForOpenAndRunasAlike) {
  for (const wchar_t* verb : {L"open", L"runas"}) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = probe_.c_str();
    info.lpParameters = L"-d \"oem 3.inf\" exit=7";
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info));
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(info.hProcess);
  }
  const auto lines = record();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], platform::toUtf8(probe_));
  EXPECT_EQ(lines[1], "-d");
  EXPECT_EQ(lines[2], "oem 3.inf");
}

TEST_F(ProcessTest, TheShellTellsAMissingProgramAndAnUnknownVerb) {
  const std::wstring missing = folder_.win("missing.exe");
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", missing.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_FNF);
  std::ofstream(folder_ / "readme.txt") << "text";
  const std::wstring text = folder_.win("readme.txt");
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"print", probe_.c_str(), nullptr, nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = missing.c_str();
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(info.hProcess, nullptr);
  EXPECT_TRUE(record().empty());
}

}  // namespace
