#include <platform/files.h>
#include <platform/loader.h>
#include <platform/process.h>
#include <platform/test_folder.h>
#include <platform/test_threads.h>
#include <platform/utf8.h>
#include <win/process.h>
#include <win/shell.h>

#include <gtest/gtest.h>

#include <devsim/testing.h>

#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path probeProgram() { return fs::read_symlink("/proc/self/exe").parent_path() / "process-probe.exe"; }

// A program that anyone may have put somewhere: run, it leaves "planted-ran"
// in the machine folder and exits with 42.
void plant(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\ntouch \"$PLATFORM_MACHINE_DIR/planted-ran\"\nexit 42\n";
  fs::permissions(file, fs::perms::owner_all);
}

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

  // Starts `program` by CreateProcessW and by the shell, each with "exit=3"
  // (the probe's way to end with 3), and expects it to end with `exitCode`
  // both ways, or, with none, to be refused both ways as no program.
  void expectStartedOrRefused(const std::wstring& program, std::optional<DWORD> exitCode, const std::string& what);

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
  for (const char* name : {"Halvard64.exe", "HALVARD.EXE"}) {
    EXPECT_EQ(platform::programFile(folder_.win(name)), folder_ / "halvard") << name;
  }
  EXPECT_EQ(run(folder_.win("Halvard64.exe"), L"UpdateAPPDriver exit=11"), 11u);
  EXPECT_TRUE(platform::programFile(folder_.win("Other.exe")).empty());
  EXPECT_TRUE(platform::programFile(folder_.win("Halvard")).empty());  // no program's extension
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

// Runs `file` through ShellExecuteExW and answers its exit code, or the error.
struct ShellStart {
  BOOL started = FALSE;
  DWORD codeOrError = 0;
  ULONG_PTR answer = 0;
};
ShellStart shellStart(const std::wstring& file, LPCWSTR parameters, LPCWSTR folder = nullptr) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file.c_str();
  info.lpParameters = parameters;
  info.lpDirectory = folder;
  ShellStart result;
  result.started = ShellExecuteExW(&info);
  result.answer = reinterpret_cast<ULONG_PTR>(info.hInstApp);
  result.codeOrError = GetLastError();
  if (info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    GetExitCodeProcess(info.hProcess, &result.codeOrError);
    CloseHandle(info.hProcess);
  }
  return result;
}

// Files on FAT, exFAT or NTFS media usually carry the execute bit, and a
// program's caller may hand on a file it got from outside: only a name with a
// program's extension is ever run.
TEST_F(ProcessTest, OnlyAFileWithAProgramsExtensionIsRunWhateverItsExecuteBit) {
  enum class Content { Script, Program, Text, TextWithExecuteBit };
  const struct {
    const char* name;
    Content content;
    bool program;
  } cases[] = {
      {"readme.txt", Content::Script, false},
      {"manual.pdf", Content::Program, false},
      {"Program", Content::Program, false},
      {"setup.exe.txt", Content::Program, false},
      {"notes.exe", Content::Text, false},                // a program's name, but nothing this system can run
      {"image.exe", Content::TextWithExecuteBit, false},  // the same from FAT media
      {"script.exe", Content::Script, false},             // a "#!" script the kernel would run, whatever its name
      {"SETUP.COM", Content::Script, false},
      {"tool.exe", Content::Program, true},
      {"TOOL.COM", Content::Program, true},
  };
  int programs = 0;
  for (const auto& c : cases) {
    const fs::path file = folder_ / "media" / c.name;
    if (c.content == Content::Script) plant(file);
    if (c.content == Content::Program) fs::copy_file(probeProgram(), file);
    if (c.content == Content::Text || c.content == Content::TextWithExecuteBit)
      std::ofstream(file) << "MZ not for this system";
    if (c.content == Content::TextWithExecuteBit) fs::permissions(file, fs::perms::owner_all);
    const std::wstring path = platform::windowsPath(file);
    std::wstring line = L"\"" + path + L"\" exit=3";
    if (c.program) {
      programs += 2;
      EXPECT_EQ(run(path, line), 3u) << c.name;
      const ShellStart shell = shellStart(path, L"exit=3");
      EXPECT_TRUE(shell.started) << c.name;
      EXPECT_EQ(shell.codeOrError, 3u) << c.name;
      continue;
    }
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    SetLastError(0);
    EXPECT_FALSE(
        CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << c.name;
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << c.name;
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << c.name;
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << c.name;
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC)
        << c.name;
    const ShellStart shell = shellStart(path, nullptr);
    EXPECT_FALSE(shell.started) << c.name;
    EXPECT_EQ(shell.answer, SE_ERR_NOASSOC) << c.name;
    EXPECT_EQ(shell.codeOrError, ERROR_NO_ASSOCIATION) << c.name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "machine" / "planted-ran"));
  const auto lines = record();
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("cwd="); }), programs)
      << "only the programs ran";
}

// Starts `program` by CreateProcessW, which is to refuse it: answers the
// error it sets (ERROR_SUCCESS when it started the program after all).
DWORD refusal(const std::wstring& program) {
  std::wstring line = L"refused exit=3";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  SetLastError(ERROR_SUCCESS);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return GetLastError();
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ERROR_SUCCESS;
}

// An offset in the middle of the largest part of `program` that the loader
// maps (wherever the build put it, before debug information or after).
std::uintmax_t insideTheLargestLoadedPart(const fs::path& program) {
  std::ifstream file(program, std::ios::binary);
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  file.read(reinterpret_cast<char*>(segments.data()),
            static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr)));
  Elf64_Phdr largest{};
  for (const Elf64_Phdr& segment : segments)
    if (file && segment.p_type == PT_LOAD && segment.p_filesz > largest.p_filesz) largest = segment;
  return largest.p_offset + largest.p_filesz / 2;
}

void ProcessTest::expectStartedOrRefused(const std::wstring& program, std::optional<DWORD> exitCode,
                                         const std::string& what) {
  const ShellStart shell = shellStart(program, L"exit=3");
  if (exitCode) {
    EXPECT_EQ(run(program, L"started exit=3"), *exitCode) << what;
    EXPECT_TRUE(shell.started) << what;
    EXPECT_EQ(shell.codeOrError, *exitCode) << what;
    return;
  }
  EXPECT_EQ(refusal(program), ERROR_BAD_EXE_FORMAT) << what;
  EXPECT_FALSE(shell.started) << what;
  EXPECT_EQ(shell.answer, SE_ERR_NOASSOC) << what;
}

// A program cut short (a copy or a download that stopped) is no program:
// its loaded parts would be missing, and the child would start only to die
// at its first touch of them. What lies past them (the section table at the
// end, debug information) is not loaded: a program without it still runs.
TEST_F(ProcessTest, AProgramCutShortIsNotStarted) {
  const auto whole = fs::file_size(probeProgram());
  const auto insideLoaded = insideTheLargestLoadedPart(probeProgram());
  ASSERT_GT(insideLoaded, 1000u);
  ASSERT_LT(insideLoaded, whole);
  const struct {
    std::uintmax_t size;
    std::optional<DWORD> exitCode;  // none: refused
  } cases[] = {{1000, std::nullopt}, {insideLoaded, std::nullopt}, {whole - 1, 3}};
  for (const auto& c : cases) {
    const fs::path file = folder_ / "media" / ("cut" + std::to_string(c.size) + ".exe");
    fs::create_directories(file.parent_path());
    fs::copy_file(probeProgram(), file);
    fs::resize_file(file, c.size);
    expectStartedOrRefused(platform::windowsPath(file), c.exitCode, std::to_string(c.size));
  }
}

// A file of each kind the linker makes, named as a program, beside the tests
// (each program exits with 5).
fs::path kindOfElf(const std::string& kind) { return probeProgram().parent_path() / ("kind-" + kind + ".exe"); }

// Programs of every kind start, position-independent or not, static or
// dynamic; a shared library named as a program is refused, as Windows refuses
// a DLL, where the kernel would start it only to crash at its first step.
TEST_F(ProcessTest, EveryKindOfProgramStartsAndASharedLibraryIsRefused) {
  const struct {
    const char* kind;
    std::optional<DWORD> exitCode;  // none: refused
  } cases[] = {{"pie", 5}, {"no-pie", 5}, {"static", 5}, {"static-pie", 5}, {"shared", std::nullopt}};
  for (const auto& c : cases) {
    ASSERT_TRUE(fs::exists(kindOfElf(c.kind))) << c.kind;
    expectStartedOrRefused(platform::windowsPath(kindOfElf(c.kind)), c.exitCode, c.kind);
  }
}

// A child is named as its program's file, as ps, top and killall show it
// (the kernel keeps 15 characters of it), whatever descriptor it was
// started through.
TEST_F(ProcessTest, AChildIsNamedAsItsProgramsFile) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {{"tool.exe", "tool.exe"}, {"a-long-program-name.exe", "a-long-program-"}};
  const fs::path go = folder_ / "go";
  fs::create_directories(folder_ / "media");
  for (const auto& c : cases) {
    fs::copy_file(probeProgram(), folder_ / "media" / c.file);
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    const std::wstring program = platform::windowsPath(folder_ / "media" / c.file);
    std::wstring line = L"tool await=" + platform::fromUtf8(go.string());
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // The kernel lets the caller go on before it gives the child its new
    // name: the child has it once it opens the FIFO to read, which this open waits for.
    std::ofstream release(go);
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(info.dwProcessId) + "/comm");
    std::getline(comm, name);
    release.close();  // the child reads to the end and ends
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    fs::remove(go);
    EXPECT_EQ(name, c.name);
  }
}

// The line of /proc/thread-self/status that starts with this field
// ("SigBlk:", "SigIgn:"): hexadecimal, bit N - 1 for signal N.
std::string callerStatus(const std::string& field) {
  std::ifstream status("/proc/thread-self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return line;
  return {};
}

bool hasSignal(const std::string& statusLine, int signal) {
  const std::uint64_t bits = std::stoull(statusLine.substr(statusLine.find('\t') + 1), nullptr, 16);
  return (bits >> (signal - 1)) & 1u;
}

// A child starts with what the starting thread had: its signal mask, the
// signals the process ignores, and the descriptors not closed on exec (none
// of the layer's own). The test's runner may have blocked or ignored others
// (nohup, a CI shell), so the child is compared with the caller as it stood.
TEST_F(ProcessTest, AChildGetsTheCallersMaskIgnoredSignalsAndOnlyInheritableDescriptors) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  const int inherited = ::open("/dev/null", O_RDONLY);
  const int closedOnExec = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::string callerBlocked;
  std::string callerIgnored;
  std::thread([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    callerBlocked = callerStatus("SigBlk:");
    callerIgnored = callerStatus("SigIgn:");
    EXPECT_EQ(run(probe_, L"probe state", folder_.win("").c_str()), 0u);
  }).join();
  ::sigaction(SIGPIPE, &before, nullptr);
  const std::vector<std::string> lines = record();
  ::close(inherited);
  ::close(closedOnExec);
  ASSERT_TRUE(hasSignal(callerBlocked, SIGUSR2)) << callerBlocked;
  ASSERT_TRUE(hasSignal(callerIgnored, SIGPIPE)) << callerIgnored;
  const auto has = [&](const std::string& line) { return std::ranges::count(lines, line) == 1; };
  EXPECT_TRUE(has(callerBlocked)) << callerBlocked;
  EXPECT_TRUE(has(callerIgnored)) << callerIgnored;
  EXPECT_TRUE(has("fd=" + std::to_string(inherited)));
  EXPECT_FALSE(has("fd=" + std::to_string(closedOnExec)));
  std::vector<std::string> given;
  std::ranges::copy_if(lines, std::back_inserter(given),
                       [](const std::string& line) { return line.starts_with("fd="); });
  for (const std::string& fd : given) {
    const int number = std::stoi(fd.substr(3));
    EXPECT_TRUE(number <= 2 || number == inherited || ::fcntl(number, F_GETFD) == 0) << fd << " is no inheritable one";
  }
}

// Whether this process has a child that ended and was never reaped.
bool anEndedChildIsLeft() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// A program the kernel refuses at its exec fails the start with the reason,
// and leaves no ended child behind.
TEST_F(ProcessTest, AProgramTheKernelRefusesFailsTheStartWithItsReason) {
  fs::create_directories(folder_ / "media");
  const fs::path otherMachine = folder_ / "media" / "arm.exe";
  fs::copy_file(kindOfElf("pie"), otherMachine);
  {
    std::fstream file(otherMachine, std::ios::in | std::ios::out | std::ios::binary);
    const std::uint16_t machine = EM_AARCH64;
    file.seekp(offsetof(Elf64_Ehdr, e_machine));
    file.write(reinterpret_cast<const char*>(&machine), sizeof machine);
  }
  const fs::path beingWritten = folder_ / "media" / "copying.exe";
  fs::copy_file(kindOfElf("pie"), beingWritten);
  const int writer = ::open(beingWritten.c_str(), O_WRONLY | O_CLOEXEC);  // a copy still under way
  ASSERT_GE(writer, 0);
  const struct {
    fs::path program;
    DWORD error;
  } cases[] = {{otherMachine, ERROR_BAD_EXE_FORMAT}, {beingWritten, ERROR_SHARING_VIOLATION}};
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(platform::windowsPath(c.program)), c.error) << c.program;
    EXPECT_FALSE(anEndedChildIsLeft()) << c.program;
  }
  ::close(writer);
  EXPECT_EQ(run(platform::windowsPath(beingWritten), L"copied"), 5u);
}

// Threads that start children all at once, while others fork, allocate and
// take locks: each start runs its own program and gets its exit code.
TEST_F(ProcessTest, ManyThreadsStartChildrenAtOnceWhileOthersForkAndAllocate) {
  const std::wstring program = platform::windowsPath(kindOfElf("pie"));
  std::atomic<bool> done{false};
  std::mutex lock;
  std::vector<std::thread> others;
  others.emplace_back([&] {
    while (!done) {
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(0);
      if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
  });
  others.emplace_back([&] {
    while (!done) {
      const std::lock_guard held(lock);
      std::vector<std::string> garbage(64, std::string(100, 'x'));
    }
  });
  constexpr int kStarters = 4;
  constexpr int kStartsEach = 25;
  std::atomic<int> ended{0};
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i) {
    starters.emplace_back([&] {
      for (int start = 0; start < kStartsEach; ++start) {
        std::wstring line = L"kind";
        STARTUPINFOW startup{};
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info))
          continue;
        DWORD code = 0;
        if (WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code))
          ended += code == 5;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
      }
    });
  }
  for (auto& starter : starters) starter.join();
  done = true;
  for (auto& other : others) other.join();
  EXPECT_EQ(ended, kStarters * kStartsEach);
  EXPECT_FALSE(anEndedChildIsLeft());
}

// Starting a program needs no /proc: a container or a chroot may have none.
// Here a thread of the test has a mount namespace of its own, where an empty
// file system hides /proc.
TEST_F(ProcessTest, AProgramStartsWithoutProc) {
  const std::wstring program = platform::windowsPath(kindOfElf("pie"));
  bool prepared = false;
  bool procHidden = false;
  DWORD code = 0;
  std::thread([&] {
    prepared = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") == 0;
    if (!prepared) return;
    procHidden = !fs::exists("/proc/self");
    code = run(program, L"kind");
  }).join();
  if (!prepared) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_TRUE(procHidden);
  EXPECT_EQ(code, 5u);
}

// Without an application name, an unquoted path with blanks is tried as
// Windows tries it, run by run up to each blank; "C:\...\Program" is no
// program, and no extension is added to it ("Program.exe" is not taken).
TEST_F(ProcessTest, AnUnquotedPathWithBlanksIsTriedRunByRunAndGainsNoExtension) {
  plant(folder_ / "Program");
  plant(folder_ / "Program.exe");
  plant(folder_ / "Program Files" / "My.exe");
  fs::copy_file(probeProgram(), folder_ / "Program Files" / "x.exe");
  EXPECT_EQ(run({}, folder_.win("Program Files") + L"\\x.exe exit=5"), 5u);
  const auto lines = record();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), platform::toUtf8(folder_.win("Program")));  // the child's own split

  // "...\My" is no program either, and "My.exe" is not taken for it.
  for (std::wstring line :
       {folder_.win("Program Files") + L"\\My App\\x.exe exit=6", folder_.win("Program Files") + L"\\missing.exe"}) {
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        << platform::toUtf8(line);
  }
  EXPECT_FALSE(fs::exists(folder_ / "machine" / "planted-ran"));
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each run of an unquoted line is a path to look up: a line as long as
// Windows takes (32,767 characters) made of many blanks and folders costs
// little, whether it names a program or nothing.
TEST_F(ProcessTest, ALongUnquotedLineOfManyBlanksCostsLittle) {
  fs::create_directories(folder_ / "Program Files");
  fs::copy_file(probeProgram(), folder_ / "Program Files" / "x.exe");
  const auto longLine = [](std::wstring line, std::wstring_view unit) {
    while (line.size() + unit.size() < 32767) line += unit;
    return line;
  };
  const struct {
    std::wstring line;
    bool names;  // the probe, which exits with 7
  } cases[] = {
      {longLine(L"C:\\", L"a\\ "), false},
      {longLine(folder_.win("Program Files") + L"\\x.exe exit=7", L" a"), true},
  };
  for (const auto& c : cases) {
    std::wstring line = c.line;
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    const double before = threadCpuSeconds();
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    const DWORD error = GetLastError();
    EXPECT_LT(threadCpuSeconds() - before, 2.0) << c.names;  // a few milliseconds; minutes when each run was copied
    ASSERT_EQ(started, c.names ? TRUE : FALSE) << error;
    if (!started) {
      EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
      continue;
    }
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

// The machine's System32 is anyone's to write to in a test or a damaged
// installation; the system's programs are the layer's stand-ins whatever the
// spelling of their folder.
TEST_F(ProcessTest, ASystemProgramIsItsStandInHoweverItsFolderIsSpelt) {
  const fs::path system32 = platform::hostPath(L"C:\\Windows\\System32");
  plant(system32 / "rundll32.exe");
  fs::create_directories(platform::hostPath(L"C:\\Windows\\Temp"));
  fs::create_directory_symlink(system32, platform::hostPath(L"C:\\") / "Sys");
  std::wstring onZ = L"Z:" + platform::fromUtf8(fs::absolute(system32).string()) + L"/rundll32.exe";
  std::ranges::replace(onZ, L'/', L'\\');
  const fs::path standIn = platform::systemDir() / "rundll32";
  ASSERT_TRUE(fs::exists(standIn)) << standIn;
  for (const std::wstring& spelling : {
           std::wstring(L"C:\\Windows\\System32\\rundll32.exe"),
           std::wstring(L"c:\\windows\\SYSTEM32\\RunDll32.EXE"),
           std::wstring(L"C:\\Windows\\.\\System32\\rundll32.exe"),
           std::wstring(L"C:\\Windows\\Temp\\..\\System32\\rundll32.exe"),
           std::wstring(L"C:\\Windows\\System32\\\\rundll32.exe"),
           std::wstring(L"C:/Windows/System32/rundll32.exe"),
           std::wstring(L"\\\\?\\C:\\Windows\\System32\\rundll32.exe"),
           std::wstring(L"C:\\Sys\\rundll32.exe"),  // a link to the folder
           onZ,
       }) {
    EXPECT_EQ(platform::programFile(spelling), standIn) << platform::toUtf8(spelling);
    // The stand-in answers 1 to an entry it does not know; the planted file 42.
    EXPECT_EQ(run(spelling, L"rundll32 nothing"), 1u) << platform::toUtf8(spelling);
    EXPECT_EQ(run({}, L"\"" + spelling + L"\" nothing"), 1u) << platform::toUtf8(spelling);
    const ShellStart shell = shellStart(spelling, L"nothing");
    EXPECT_TRUE(shell.started) << platform::toUtf8(spelling);
    EXPECT_EQ(shell.codeOrError, 1u) << platform::toUtf8(spelling);
  }
  EXPECT_FALSE(fs::exists(folder_ / "machine" / "planted-ran"));
}

// A child is reaped by a thread of its own: where none can be had, the start
// fails for want of room, and says so.
TEST_F(ProcessTest, WithoutAThreadToReapTheChildNothingIsStarted) {
  std::wstring line = L"probe exit=3";
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  BOOL created = TRUE;
  DWORD error = 0;
  ShellStart shell;
  {
    platform::testing::NoNewThreads noThreads;
    ASSERT_TRUE(noThreads.applied());
    created =
        CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    error = GetLastError();
    shell = shellStart(probe_, L"exit=3");
  }
  EXPECT_FALSE(created);
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(shell.started);
  EXPECT_EQ(shell.answer, SE_ERR_OOM);
  EXPECT_EQ(shell.codeOrError, ERROR_NOT_ENOUGH_MEMORY);
}

// A process that ignores SIGCHLD (a disposition inherited across exec from a
// parent that ignores it), or asks not to keep ended children, would have the
// kernel reap its children at once, their exit codes lost and read as 0: a
// failure taken for success.
TEST_F(ProcessTest, AProcessThatIgnoresEndedChildrenStillGetsTheirExitCodes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction noZombies {};
  noZombies.sa_handler = [](int) {};
  noZombies.sa_flags = SA_NOCLDWAIT;
  for (const struct sigaction& action : {ignore, noZombies}) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGCHLD, &action, &before), 0);
    const DWORD created = run(probe_, L"probe exit=3");
    const ShellStart shell = shellStart(probe_, L"exit=4");
    ::sigaction(SIGCHLD, &before, nullptr);
    EXPECT_EQ(created, 3u) << (action.sa_flags ? "SA_NOCLDWAIT" : "SIG_IGN");
    EXPECT_TRUE(shell.started);
    EXPECT_EQ(shell.codeOrError, 4u) << (action.sa_flags ? "SA_NOCLDWAIT" : "SIG_IGN");
  }
}

TEST_F(ProcessTest, AWorkingFolderThatNamesNoFolderStartsNothing) {
  std::ofstream(folder_ / "file") << "not a folder";
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);  // a folder's check must not open it
  fs::create_directory_symlink(folder_ / "missing", folder_ / "dangling");
  // A link on a drive to a folder outside the machine folder.
  const fs::path drive = folder_.path() / "machine" / "drives" / "c";
  fs::create_directories(drive);
  fs::create_directories(folder_ / "outside");
  fs::create_directory_symlink(folder_ / "outside", drive / "out");
  for (const std::wstring& folder :
       {std::wstring(L"\\\\server\\share"), folder_.win("missing"), folder_.win("file"), folder_.win("fifo"),
        folder_.win("dangling"), std::wstring(L"C:\\out"), std::wstring(L"C:\\out\\.")}) {
    std::wstring line = L"probe exit=3";
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(
                  ShellExecuteW(nullptr, L"open", probe_.c_str(), L"exit=3", folder.c_str(), SW_SHOW)),
              SE_ERR_PNF)
        << platform::toUtf8(folder);
    const ShellStart shell = shellStart(probe_, L"exit=3", folder.c_str());
    EXPECT_FALSE(shell.started);
    EXPECT_EQ(shell.answer, SE_ERR_PNF);
    EXPECT_EQ(shell.codeOrError, ERROR_PATH_NOT_FOUND);
  }
  EXPECT_TRUE(record().empty()) << "nothing ran";
}

// A drive's root is a working folder as any other, however it is spelt.
TEST_F(ProcessTest, ADrivesRootIsAWorkingFolder) {
  const std::string root = fs::canonical(platform::hostPath(L"C:\\")).string();
  const struct {
    const wchar_t* folder;
    std::string cwd;
  } cases[] = {{L"C:\\", root}, {L"c:/", root}, {L"C:\\.", root}, {L"C:\\x\\..", root}, {L"Z:\\", "/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(probe_, L"probe exit=3", c.folder), 3u) << platform::toUtf8(c.folder);
    const ShellStart shell = shellStart(probe_, L"exit=4", c.folder);
    EXPECT_TRUE(shell.started) << platform::toUtf8(c.folder);
    EXPECT_EQ(shell.codeOrError, 4u) << platform::toUtf8(c.folder);
    std::vector<std::string> cwds;
    for (const std::string& line : record())
      if (line.starts_with("cwd=")) cwds.push_back(line.substr(4));
    EXPECT_EQ(cwds, std::vector<std::string>(2, c.cwd)) << platform::toUtf8(c.folder);
    fs::remove(folder_ / "machine" / "probe-record");
  }
}

// A machine folder given relative (PLATFORM_MACHINE_DIR=machine) is the
// caller's current folder's: a child started in another working folder still
// sees the caller's machine, not one under its own working folder.
TEST_F(ProcessTest, AChildInAnotherWorkingFolderSeesTheCallersMachine) {
  fs::create_directories(folder_ / "work");
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  {
    platform::testing::MachineEnvironment relative("machine");
    EXPECT_EQ(run(probe_, L"probe exit=3", folder_.win("work").c_str()), 3u);
    const ShellStart shell = shellStart(probe_, L"exit=4", folder_.win("work").c_str());
    EXPECT_TRUE(shell.started);
    EXPECT_EQ(shell.codeOrError, 4u);
  }
  fs::current_path(before);
  const std::vector<std::string> lines = record();
  EXPECT_EQ(std::ranges::count(lines, "cwd=" + (folder_ / "work").string()), 2) << "both children recorded here";
  EXPECT_FALSE(fs::exists(folder_ / "work" / "machine"));
}

// A Windows program name that maps to one of the project's programs starts
// that program only when it is one: a script in its place is not run.
TEST_F(ProcessTest, AScriptInPlaceOfAMappedProgramIsNotRun) {
  plant(folder_ / "halvard");
  std::wstring line = L"Halvard64.exe exit=3";
  const std::wstring mapped = folder_.win("Halvard64.exe");
  STARTUPINFOW startup{};
  PROCESS_INFORMATION info{};
  EXPECT_FALSE(
      CreateProcessW(mapped.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(shellStart(mapped, L"exit=3").answer, SE_ERR_NOASSOC);
  EXPECT_FALSE(fs::exists(folder_ / "machine" / "planted-ran"));
}

// Swaps two names again and again (renameat2's exchange) while it lives.
class Swapper {
 public:
  Swapper(const fs::path& a, const fs::path& b)
      : thread_([this, a, b] {
          while (!done_) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }) {}
  ~Swapper() {
    done_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The working folder checked is the folder the child enters: while another
// thread swaps it with a link that leaves the drive, again and again, a start
// either fails or runs its child in the folder, never outside.
TEST_F(ProcessTest, AWorkingFolderSwappedForALinkNeverStartsAChildOutside) {
  const fs::path drive = platform::hostPath(L"C:\\");
  fs::create_directories(drive / "work");
  fs::create_directories(folder_ / "outside");
  fs::create_directory_symlink(folder_ / "outside", drive / "swap");
  int started = 0;
  {
    Swapper swapper(drive / "work", drive / "swap");
    for (int round = 0; round < 300; ++round) {
      if (round % 2 == 0) {
        std::wstring line = L"probe";
        STARTUPINFOW startup{};
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, L"C:\\work", &startup,
                            &info)) {
          EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
          continue;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        ++started;
      } else {
        const ShellStart shell = shellStart(probe_, nullptr, L"C:\\work");
        EXPECT_TRUE(shell.started || shell.answer == SE_ERR_PNF) << shell.answer;
        started += shell.started;
      }
    }
  }
  const std::string inside = fs::canonical(drive).string() + "/";
  int recorded = 0;
  for (const std::string& line : record()) {
    if (!line.starts_with("cwd=")) continue;
    ++recorded;
    EXPECT_TRUE(line.starts_with("cwd=" + inside)) << line;
  }
  EXPECT_EQ(recorded, started);
}

// The program file checked is the file started: while another thread swaps
// it with a script again and again, the script never runs.
TEST_F(ProcessTest, AProgramSwappedForAScriptNeverRunsTheScript) {
  fs::create_directories(folder_ / "media");
  fs::copy_file(probeProgram(), folder_ / "media" / "tool.exe");
  plant(folder_ / "media" / "other.exe");
  const std::wstring tool = folder_.win("media/tool.exe");
  {
    Swapper swapper(folder_ / "media" / "tool.exe", folder_ / "media" / "other.exe");
    for (int round = 0; round < 300; ++round) {
      std::wstring line = L"tool exit=3";
      STARTUPINFOW startup{};
      PROCESS_INFORMATION info{};
      if (!CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
        continue;
      }
      WaitForSingleObject(info.hProcess, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(info.hProcess, &code);
      EXPECT_EQ(code, 3u);
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "machine" / "planted-ran"));
}

// A host with a SIGCHLD handler of its own that reaps any ended child
// (waitpid(-1)), as many do, may take the layer's child first: its exit code
// is then lost, and must never read as success. Here the host wins by
// design: the layer's reaper thread is held in a signal handler of the
// test's while the child ends and the host's handler reaps it.
namespace host_reaper {

std::atomic<pid_t> reaped{0};
std::atomic<int> parked{0};
int release[2] = {-1, -1};  // each held thread waits for a byte here

void reapAny(int) {
  const int saved = errno;
  int status = 0;
  for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) reaped = pid;
  errno = saved;
}

void hold(int) {
  const int saved = errno;
  ++parked;
  char byte = 0;
  while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
  }
  errno = saved;
}

std::set<pid_t> threads() {
  std::set<pid_t> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(std::stoi(entry.path().filename()));
  return ids;
}

}  // namespace host_reaper

TEST_F(ProcessTest, AChildReapedByTheHostsOwnHandlerNeverReportsSuccess) {
  namespace h = host_reaper;
  ASSERT_EQ(::pipe(h::release), 0);
  // The host's handlers for the test's length.
  struct Handlers {
    Handlers() {
      struct sigaction reap {
      }, hold{};
      reap.sa_handler = h::reapAny;
      hold.sa_handler = h::hold;
      ::sigaction(SIGCHLD, &reap, &savedChild);
      ::sigaction(SIGUSR1, &hold, &savedUser);
    }
    ~Handlers() {
      // A child still waiting for its go (an assertion ended the test
      // early) gets it, and ends rather than outlive the test.
      const int go = ::open(goPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (go >= 0) ::close(go);
      ::sigaction(SIGCHLD, &savedChild, nullptr);
      ::sigaction(SIGUSR1, &savedUser, nullptr);
      ::close(h::release[0]);
      ::close(h::release[1]);
    }
    fs::path goPath;
    struct sigaction savedChild {
    }, savedUser{};
  } handlers;
  const fs::path go = folder_ / "go";
  handlers.goPath = go;
  // ThreadSanitizer starts a thread of its own beside a process's first
  // one, which blocks every signal: it is started here, before the count.
  std::thread([] {}).join();
  for (const bool shell : {false, true}) {
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    const std::wstring parameters = L"await=" + platform::fromUtf8(go.string()) + L" exit=7";
    h::reaped = 0;
    h::parked = 0;
    const std::set<pid_t> before = h::threads();
    HANDLE process = nullptr;
    if (shell) {
      SHELLEXECUTEINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = SEE_MASK_NOCLOSEPROCESS;
      info.lpFile = probe_.c_str();
      info.lpParameters = parameters.c_str();
      ASSERT_TRUE(ShellExecuteExW(&info));
      process = info.hProcess;
    } else {
      std::wstring line = L"probe " + parameters;
      STARTUPINFOW startup{};
      PROCESS_INFORMATION info{};
      ASSERT_TRUE(
          CreateProcessW(probe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
      CloseHandle(info.hThread);
      process = info.hProcess;
    }
    int held = 0;
    for (const pid_t thread : h::threads())
      if (!before.count(thread)) held += ::syscall(SYS_tgkill, ::getpid(), thread, SIGUSR1) == 0;
    ASSERT_GT(held, 0) << "the child's reaper thread";
    ASSERT_TRUE(devsim::testing::eventually([&] { return h::parked == held; }));
    std::ofstream(go).close();  // the child reads to the end and exits with 7
    EXPECT_TRUE(devsim::testing::eventually([&] { return h::reaped != 0; }));  // the only child
    for (int i = 0; i < held; ++i) ASSERT_EQ(::write(h::release[1], "x", 1), 1);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_NE(code, 0u) << (shell ? "ShellExecuteExW" : "CreateProcessW");
    EXPECT_NE(code, STILL_ACTIVE);
    CloseHandle(process);
    fs::remove(go);
  }
}

}  // namespace
