#include <platform/machine.h>
#include <platform/test_folder.h>
#include <platform/utf8.h>
#include <win/base.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ALREADY_EXISTS);
  DWORD seenByOther = 1;
  std::thread([&] { seenByOther = GetLastError(); }).join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// The ids are kept once asked for: each thread still has its own, and a
// forked child, whose one thread and process are new, its own too.
TEST(Ids, AreEachThreadsAndAForkedChildsOwn) {
  const DWORD process = GetCurrentProcessId(), thread = GetCurrentThreadId();
  EXPECT_EQ(process, static_cast<DWORD>(::getpid()));
  EXPECT_EQ(thread, static_cast<DWORD>(::gettid()));
  DWORD other = 0, otherActual = 1;
  std::thread([&] {
    other = GetCurrentThreadId();
    otherActual = static_cast<DWORD>(::gettid());
  }).join();
  EXPECT_EQ(other, otherActual);
  EXPECT_NE(other, thread);
  const pid_t child = ::fork();
  if (child == 0) {
    const bool own = GetCurrentProcessId() == static_cast<DWORD>(::getpid()) &&
                     GetCurrentThreadId() == static_cast<DWORD>(::gettid()) && GetCurrentProcessId() != process;
    ::_exit(own ? 0 : 1);
  }
  ASSERT_GT(child, 0) << "no child process";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(GetCurrentProcessId(), process);
  EXPECT_EQ(GetCurrentThreadId(), thread);
}

TEST(Utf8, RoundTripsEveryPlane) {
  std::wstring text = L"Pr\u00e9f\u00e9rences \u20ac \U0001F5A8";
  EXPECT_EQ(platform::fromUtf8(platform::toUtf8(text)), text);
  EXPECT_EQ(platform::toUtf8(L"\u00e9"), "\xC3\xA9");
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string input;
    std::wstring expected;
  } cases[] = {
      {"a\x80"
       "b",
       L"a\uFFFDb"},                            // stray continuation byte
      {"\xC3", L"\uFFFD"},                      // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong encoding
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // UTF-16 surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(platform::fromUtf8(c.input), c.expected) << c.input;
}

TEST(MachineDir, IsPrivateAndOverridable) {
  auto dir = std::filesystem::temp_directory_path() / ("machine-test-" + std::to_string(::getpid()));
  platform::setMachineDir(dir);
  auto sub = platform::machinePath("registry").value();
  EXPECT_EQ(sub, dir / "registry");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  platform::setMachineDir({});
  std::filesystem::remove_all(dir);
}

// A test's folder gives the machine state back when it ends, to the folder it
// was made within or to the environment's choice, so that the next test of
// the process neither writes into the folder that is gone nor makes it again.
TEST(TestFolder, GivesTheMachineStateBackWhenItEnds) {
  const auto chosen = std::filesystem::temp_directory_path() / ("machine-chosen-" + std::to_string(::getpid()));
  platform::testing::MachineEnvironment environment(chosen);
  std::filesystem::path outerMachine, innerPath;
  {
    platform::testing::TempFolder outer;
    outerMachine = outer / "machine";
    {
      platform::testing::TempFolder inner;
      innerPath = inner.path();
      EXPECT_EQ(platform::machineDir(), inner / "machine");
    }
    EXPECT_EQ(platform::machineDir(), outerMachine);
  }
  EXPECT_EQ(platform::machineDir(), chosen);
  EXPECT_FALSE(std::filesystem::exists(outerMachine));
  EXPECT_FALSE(std::filesystem::exists(innerPath));
  std::filesystem::remove_all(chosen);
}

// A test program that uses the machine without a folder of its own uses the
// program's private one, never the user's machine state.
TEST(TestFolder, TheProgramHasAMachineOfItsOwn) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::filesystem::path users = state && *state ? std::filesystem::path(state) / "orvan-machine"
                                      : home && *home ? std::filesystem::path(home) / ".local/state/orvan-machine"
                                                      : std::filesystem::path();
  const char* chosen = std::getenv("PLATFORM_MACHINE_DIR");
  ASSERT_TRUE(chosen && *chosen);
  EXPECT_NE(std::filesystem::path(chosen), users);
  EXPECT_EQ(platform::machineDir(), std::filesystem::path(chosen));
}

}  // namespace
