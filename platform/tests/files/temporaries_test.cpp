// The atomic replace's temporaries: a writer killed mid-write leaves one
// beside the file, which the file's next write removes; a live writer's
// temporary is never removed, whatever its process (a writer in another PID
// namespace); a move across file systems keeps its temporary until it is in
// place; a file whose name is as long as a name may be is written too; and a
// write never reads its folder.
#include "forked.h"
#include "scoped_machine.h"
#include "stopped_process.h"

#include "../../src/files/atomic.h"

#include <platform/files.h>
#include <platform/registry.h>
#include <platform/spooler.h>
#include <win/profile.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// This test program's rename(2) runs `beforePlacing` once, just before the
// first rename of a temporary of `placedFile` (a real path) onto it: another writer's work at
// the moment a writer's temporary is complete but not yet in place.
std::string placedFile;
std::function<void()> beforePlacing;

// The folders this test program's calls opened for reading.
std::atomic<int> foldersRead{0};

}  // namespace

extern "C" DIR* opendir(const char* name) {
  using Open = DIR* (*)(const char*);
  static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "opendir"));
  ++foldersRead;
  return real(name);
}

extern "C" DIR* fdopendir(int fd) {
  using Open = DIR* (*)(int);
  static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fdopendir"));
  ++foldersRead;
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  // The writer may name the file through its held folder
  // (/proc/self/fd/<folder>/<name>): compared as the real path.
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::weakly_canonical(to, ec);
  if (!placedFile.empty() && placedFile == target &&
      std::filesystem::path(from).filename().string().starts_with("." + target.filename().string() + ".")) {
    placedFile.clear();
    std::exchange(beforePlacing, nullptr)();
  }
  return real(from, to);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The temporaries beside `target` (".<name>.<...>.tmp").
std::vector<fs::path> temporaries(const fs::path& target) {
  std::vector<fs::path> found;
  const std::string prefix = "." + target.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".tmp")) found.push_back(entry.path());
  }
  return found;
}

// Stops `writer` while it holds a temporary of `target`; false when none was
// seen within a minute.
bool stopMidWrite(pid_t writer, const fs::path& target) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < deadline) {
    if (!temporaries(target).empty()) {
      ::kill(writer, SIGSTOP);
      int status = 0;
      ::waitpid(writer, &status, WUNTRACED);
      if (!temporaries(target).empty()) return true;
      ::kill(writer, SIGCONT);  // it renamed the temporary before it stopped
    }
    ::usleep(500);
  }
  return false;
}

struct Writer {
  const char* what;
  std::function<fs::path()> target;
  std::function<bool(int round)> large;  // a write of some megabytes
  std::function<bool()> small;
  std::string written;  // what the file holds after `small`
};

using Temporaries = ScopedMachine;

TEST_F(Temporaries, AWriterKilledMidWriteLeavesATemporaryThatTheNextWriteRemoves) {
  using namespace platform;
  fs::create_directories(driveRoot(L'C').value() / "Spool");
  const std::wstring ini = L"C:\\Spool\\big.ini";
  const Writer writers[] = {
      {"registry", [this] { return machine() / "registry" / "HKEY_CURRENT_USER"; },
       [](int round) {
         return registry::setString(HKEY_CURRENT_USER, L"Software\\Orvan", L"blob",
                                    std::wstring(500'000, round % 2 ? L'a' : L'b'));
       },
       [] { return registry::setString(HKEY_CURRENT_USER, L"Software\\Orvan", L"small", L"tiny-value"); },
       "V =small 1 "},
      {"spooler", [this] { return machine() / "spooler" / "store"; },
       [](int round) {
         spooler::Printer printer;
         printer.name = L"Office";
         printer.comment = std::wstring(1'000'000, round % 2 ? L'a' : L'b');
         spooler::Driver driver;
         driver.name = L"Orvan";
         return spooler::installQueue(printer, driver, spooler::usbPort(L"USB001"));
       },
       [] { return spooler::installPort(spooler::usbPort(L"USB002")); }, "name=USB002"},
      {"INI", [] { return driveRoot(L'C').value() / "Spool" / "big.ini"; },
       [&ini](int round) {
         return WritePrivateProfileStringW(L"Settings", L"blob", std::wstring(500'000, round % 2 ? L'a' : L'b').c_str(),
                                           ini.c_str()) != 0;
       },
       [&ini] { return WritePrivateProfileStringW(L"Settings", L"small", L"tiny-value", ini.c_str()) != 0; },
       "small=tiny-value"},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    const fs::path target = writer.target();
    ASSERT_TRUE(writer.large(0));  // the file and its folder exist before the writer is watched
    Forked child([&]() -> int {
      for (int round = 1;; ++round)
        if (!writer.large(round)) return 1;
    });
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(stopMidWrite(child.pid(), target));
    child.kill();
    const auto left = temporaries(target);
    ASSERT_EQ(left.size(), 1u);

    ASSERT_TRUE(writer.small());
    EXPECT_EQ(temporaries(target), std::vector<fs::path>{});
    EXPECT_NE(readFile(target).find(writer.written), std::string::npos);
  }
}

// A writer in a PID namespace of its own, whose process id names another
// process here (or none).
struct NamespacedWriter {
  int writerId[2] = {-1, -1};   // the writer's process id here
  int temporary[2] = {-1, -1};  // the path of its temporary
  int go[2] = {-1, -1};         // a byte lets it finish
};

// In the forked child: a new PID namespace (with a user namespace where the
// process may not make one alone), and in it the writer, which creates its
// temporary, writes half, waits for a word, then writes the rest and renames.
void runNamespacedWriter(NamespacedWriter& pipes, const fs::path& target) {
  if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) ::_exit(77);
  const pid_t writer = ::fork();
  if (writer < 0) ::_exit(1);
  if (writer == 0) {
    fs::path temp;
    const int fd = platform::detail::createBeside(target, temp);
    const std::string path = temp.string();
    if (fd < 0 || ::write(fd, "written by the ", 15) != 15 ||
        ::write(pipes.temporary[1], path.c_str(), path.size()) != static_cast<ssize_t>(path.size()))
      ::_exit(1);
    char go = 0;
    if (::read(pipes.go[0], &go, 1) != 1 || ::write(fd, "namespaced writer", 17) != 17 ||
        ::rename(temp.c_str(), target.c_str()) != 0)
      ::_exit(1);
    ::_exit(0);
  }
  if (::write(pipes.writerId[1], &writer, sizeof writer) != sizeof writer) ::_exit(1);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

TEST_F(Temporaries, ALiveWritersTemporaryIsKeptWhateverItsProcessIdAndADeadOnesGoes) {
  const fs::path target = machine() / "store";
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "live");
    NamespacedWriter pipes;
    ASSERT_EQ(::pipe(pipes.writerId), 0);
    ASSERT_EQ(::pipe(pipes.temporary), 0);
    ASSERT_EQ(::pipe(pipes.go), 0);
    Forked child([&] {
      runNamespacedWriter(pipes, target);
      return 0;
    });
    for (int end : {pipes.writerId[1], pipes.temporary[1], pipes.go[0]}) ::close(end);
    pid_t writer = 0;
    const bool started = ::read(pipes.writerId[0], &writer, sizeof writer) == sizeof writer;
    char path[4096] = {};
    const bool made = started && ::read(pipes.temporary[0], path, sizeof path - 1) > 0;
    for (int end : {pipes.writerId[0], pipes.temporary[0]}) ::close(end);
    if (!made) {
      ::close(pipes.go[1]);
      if (child.exitCode() == 77) GTEST_SKIP() << "no PID namespace can be made here";
      FAIL() << "the writer made no temporary";
    }
    const fs::path temp(path);
    EXPECT_EQ(temporaries(target), std::vector<fs::path>{temp});

    if (killed) {
      ::kill(writer, SIGKILL);  // its namespace's first process: the namespace ends with it
      EXPECT_NE(child.exitCode(), 0);
    }
    ASSERT_EQ(platform::detail::replaceFile(target, "written here"), 0);
    EXPECT_EQ(fs::exists(temp), !killed);
    if (!killed) {
      ASSERT_EQ(::write(pipes.go[1], "g", 1), 1);
      EXPECT_EQ(child.exitCode(), 0);
      EXPECT_EQ(readFile(target), "written by the namespaced writer");
    }
    ::close(pipes.go[1]);
    EXPECT_EQ(temporaries(target), std::vector<fs::path>{});
  }
}

// A writer holds its temporary by a lock of the file's bytes, as a file
// system shared between machines shows another machine's writer: a write
// meanwhile keeps it, and once its writer is gone the next write removes it.
TEST_F(Temporaries, ATemporaryHeldByALockOfItsBytesIsKeptUntilItsWriterIsGone) {
  const fs::path target = machine() / "store";
  const fs::path held = machine() / ".store.orvan-0.tmp";
  StoppedProcess writer([&] { return lockWholeFile(held, O_RDWR | O_CREAT | O_EXCL); });
  ASSERT_TRUE(writer.stopped());
  ASSERT_EQ(platform::detail::replaceFile(target, "written here"), 0);
  EXPECT_EQ(temporaries(target), std::vector<fs::path>{held});

  ASSERT_TRUE(writer.end(SIGKILL));
  ASSERT_EQ(platform::detail::replaceFile(target, "written again"), 0);
  EXPECT_EQ(temporaries(target), std::vector<fs::path>{});
  EXPECT_EQ(readFile(target), "written again");
}

// A move across file systems copies into a temporary beside the target and
// renames it into place: another writer of the same file at that moment
// (its replace first removes the temporaries no writer holds) must neither
// take the mover's temporary nor have its own renamed by the mover.
TEST_F(Temporaries, AMoveAcrossFileSystemsHoldsItsTemporaryUntilItIsInPlace) {
  const fs::path source = fileOnAnotherFileSystem(machine());
  if (source.empty()) GTEST_SKIP() << "no second file system to move across";
  std::ofstream(source, std::ios::binary) << "the page moved";
  const fs::path target = platform::driveRoot(L'C').value() / "page.jpg";
  fs::create_directories(target.parent_path());
  int meanwhile = -1;
  placedFile = fs::weakly_canonical(target).string();
  beforePlacing = [&] { meanwhile = platform::detail::replaceFile(target, "written meanwhile"); };

  EXPECT_TRUE(MoveFileExW(platform::windowsPath(source).c_str(), L"C:\\page.jpg",
                          MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(placedFile.empty());  // the other writer ran
  EXPECT_EQ(meanwhile, 0);
  EXPECT_EQ(readFile(target), "the page moved");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(temporaries(target), std::vector<fs::path>{});
  placedFile.clear();
  fs::remove(source);
}

// More writers of one file at once than it has temporaries' names: each
// still writes, and the next write removes what those killed left.
TEST_F(Temporaries, WritersBeyondTheNamesOfAFilesTemporariesStillWrite) {
  const fs::path target = machine() / "store";
  std::vector<int> held;  // live writers, each holding its temporary
  for (int i = 0; i < 20; ++i) {
    fs::path temp;
    const int fd = platform::detail::createBeside(target, temp);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  EXPECT_EQ(temporaries(target).size(), held.size());
  ASSERT_EQ(platform::detail::replaceFile(target, "written"), 0);
  EXPECT_EQ(readFile(target), "written");
  EXPECT_EQ(temporaries(target).size(), held.size());  // every live one kept
  for (const int fd : held) ::close(fd);               // as their writers' deaths would
  ASSERT_EQ(platform::detail::replaceFile(target, "written again"), 0);
  // The writers beyond the names took names of their own, which no sweep finds.
  EXPECT_EQ(temporaries(target).size(), held.size() - 16);
}

// A write that may only make the file: made while nothing is at its name;
// once anything is there (a file, a dangling link) it fails with EEXIST,
// leaving that and no temporary.
TEST_F(Temporaries, AWriteThatKeepsWhatExistsMakesTheFileOnlyWhereNothingIs) {
  using platform::detail::Existing;
  const fs::path target = machine() / "new.ini";
  ASSERT_EQ(platform::detail::replaceFile(target, "first", Existing::Kept), 0);
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(platform::detail::replaceFile(target, "second", Existing::Kept), EEXIST);
  EXPECT_EQ(readFile(target), "first");
  const fs::path link = machine() / "link.ini";
  fs::create_symlink(machine() / "nowhere", link);
  EXPECT_EQ(platform::detail::replaceFile(link, "third", Existing::Kept), EEXIST);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(machine() / "nowhere"));
  EXPECT_TRUE(temporaries(target).empty());
  EXPECT_TRUE(temporaries(link).empty());
}

// A file whose name is as long as a file system allows (255 bytes) is
// written, an INI file as any other, and the next write removes what a
// writer of it killed mid-write left; the temporaries' names fit too.
TEST_F(Temporaries, AFileWithTheLongestNameIsWrittenAndItsLeftoversRemoved) {
  std::string accented;  // 255 bytes of two-byte characters and one ASCII one
  for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";
  accented += "a";
  const std::string names[] = {std::string(200, 'n'), std::string(243, 'n'), std::string(250, 'n'),
                               std::string(251, 'n') + ".ini", accented};
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    const fs::path folder = machine() / std::to_string(name.size()) / (name == accented ? "accented" : "ascii");
    fs::create_directories(folder);
    const fs::path target = folder / name;
    fs::path temp;
    const int fd = platform::detail::createBeside(target, temp);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(temp.parent_path(), folder);
    ::close(fd);  // as its writer's death would: nothing holds it

    ASSERT_EQ(platform::detail::replaceFile(target, "[Scan]\r\n"), 0);
    EXPECT_TRUE(WritePrivateProfileStringW(L"Scan", L"Page", L"2", platform::windowsPath(target).c_str()));
    EXPECT_EQ(readFile(target), "[Scan]\r\nPage=2\r\n");
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{target});
  }
}

// A write first removes what killed writers of its file left, by their
// names, never by reading the folder: reading it cost an INI write in a
// folder of 10,000 files (C:\Windows, a program's folder) 2.7 ms of CPU
// more a write, three times the write (docs/performance.md).
TEST_F(Temporaries, AWriteNeverReadsItsFolder) {
  const fs::path folder = machine() / "crowded";
  fs::create_directories(folder);
  for (int i = 0; i < 100; ++i) std::ofstream(folder / ("file" + std::to_string(i) + ".ini")) << "[s]\n";
  const std::wstring ini = platform::windowsPath(folder / "settings.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Scan", L"Page", L"0", ini.c_str()));  // made: its name looked up

  foldersRead = 0;
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Scan", L"Page", std::to_wstring(i).c_str(), ini.c_str()));
    ASSERT_EQ(platform::detail::replaceFile(folder / "store", "written"), 0);
  }
  EXPECT_EQ(foldersRead, 0);
}

}  // namespace
