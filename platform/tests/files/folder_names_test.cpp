// Names looked up without regard to case, in small folders (read at each
// lookup) and in large ones (their folded names kept): a lookup takes only a
// name that stands for itself, and the kept names stay within their memory.
#include "scoped_machine.h"

#include "../../src/files/folder_names.h"
#include "../../src/files/nocase.h"

#include <platform/files.h>
#include <platform/sanitizer.h>
#include <platform/utf8.h>
#include <win/fileio.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using FolderNames = ScopedMachine;

// The spelling of `name` in `folder`, which is read whole.
std::optional<std::string> findNoCase(const fs::path& folder, std::wstring_view name) {
  int error = -1;
  std::optional<std::string> found = platform::detail::findNoCase(folder, name, error);
  EXPECT_EQ(error, 0) << folder;
  return found;
}

// Makes `count` empty files in `folder`, named by their number padded to
// `length` bytes.
void fill(const fs::path& folder, int count, std::size_t length) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    std::string name = std::to_string(i);
    name += std::string(length - name.size(), 'x');
    const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
}

// Bytes that are not UTF-8 ("\xfe", "\xff": an unpacked archive, a medium)
// have no Windows spelling of their own; U+FFFD, which their conversion
// gives, names a file of its own and never one of them.
TEST_F(FolderNames, ANameWithoutAUtf8SpellingIsTakenForNoOther) {
  for (const int others : {0, 300}) {  // a small folder, and one whose names are kept
    SCOPED_TRACE(others);
    const fs::path folder = platform::driveRoot(L'C').value() / ("u" + std::to_string(others));
    fill(folder, others, 8);
    for (const char* name : {"\xfe", "\xff", "a\xff"}) writeFile(folder / name, "keep");
    const std::wstring windows = platform::windowsPath(folder);
    const std::string replacement = platform::toUtf8(L"\ufffd");
    EXPECT_EQ(platform::hostPath(windows + L"\\\ufffd"), folder / replacement);
    EXPECT_EQ(platform::hostPath(windows + L"\\A\ufffd"), folder / ("A" + replacement));
    EXPECT_FALSE(DeleteFileW((windows + L"\\\ufffd").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW((windows + L"\\A\ufffd").c_str()));
    for (const char* name : {"\xfe", "\xff", "a\xff"}) EXPECT_EQ(readFile(folder / name), "keep");
  }
}

// Folders of long names: the kept names of all of them together stay within
// their bound (20 MB), not a count of names whatever their length.
TEST_F(FolderNames, KeptNamesOfLongNamesStayWithinTheirMemory) {
  // A sanitizer's allocator keeps freed memory and answers no heap figures.
  if (platform::sanitizer::kAny) GTEST_SKIP() << "the heap in use is measured in a build without a sanitizer";
  // 48,000 names of 250 bytes: as folded wide text and spellings, 80 MB.
  constexpr int kFolders = 4, kNames = 12'000;
  for (int f = 0; f < kFolders; ++f) fill(machine() / "long" / std::to_string(f), kNames, 250);
  const auto inUse = [] {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = inUse();
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = machine() / "long" / std::to_string(f);
    EXPECT_EQ(platform::hostPath(platform::windowsPath(folder) + L"\\NONE"), folder / "NONE");
  }
  const std::size_t grown = inUse() - before;
  EXPECT_GE(platform::detail::keptNames().folders, 1u);
  EXPECT_LT(grown, std::size_t{30} << 20) << "kept " << platform::detail::keptNames().names << " names";
}

// What a fresh read of `folder` answers for each folded name: the first in
// byte order of the names that fold to it.
std::map<std::wstring, std::string> freshAnswers(const fs::path& folder) {
  std::map<std::wstring, std::string> answers;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    auto [at, added] = answers.try_emplace(platform::detail::foldCase(platform::fromUtf8(name)), name);
    if (!added && name < at->second) at->second = name;
  }
  return answers;
}

// Kept names answer what a fresh read does, whatever changes the folders:
// creates, deletes, renames within a folder and across two, renames over an
// existing name and exchanges of two names, a few at a time between lookups.
TEST_F(FolderNames, KeptNamesAnswerWhatAFreshReadDoesUnderEveryChange) {
  const fs::path folders[] = {machine() / "k1", machine() / "k2"};
  for (const fs::path& folder : folders) fill(folder, 300, 8);
  // Twelve names, each in three spellings that differ only in case.
  std::vector<std::string> spellings;
  for (int i = 0; i < 12; ++i)
    for (const char* form : {"name%02d.txt", "NAME%02d.TXT", "Name%02d.Txt"}) {
      char text[32];
      std::snprintf(text, sizeof text, form, i);
      spellings.emplace_back(text);
    }
  std::mt19937 random(48);
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  // A name of the pool that exists now, or nothing.
  const auto existing = [&](const fs::path& folder) -> std::optional<fs::path> {
    std::vector<fs::path> present;
    for (const std::string& name : spellings)
      if (fs::exists(fs::symlink_status(folder / name))) present.push_back(folder / name);
    if (present.empty()) return std::nullopt;
    return present[pick(present.size())];
  };
  const auto lookUpAll = [&](int round) {
    for (const fs::path& folder : folders) {
      const auto fresh = freshAnswers(folder);
      for (int i = 0; i < 12; ++i) {
        const std::wstring asked = L"NAME" + std::to_wstring(i / 10) + std::to_wstring(i % 10) + L".TXT";
        const auto at = fresh.find(platform::detail::foldCase(asked));
        const std::optional<std::string> expected =
            at == fresh.end() ? std::nullopt : std::optional<std::string>(at->second);
        ASSERT_EQ(findNoCase(folder, asked), expected)
            << "round " << round << ", " << folder.filename() << ", " << platform::toUtf8(asked);
      }
    }
  };
  ASSERT_NO_FATAL_FAILURE(lookUpAll(0));
  ASSERT_GE(platform::detail::keptNames().folders, 2u);
  for (int round = 1; round <= 2000; ++round) {
    for (std::size_t change = pick(3) + 1; change > 0; --change) {
      const fs::path& folder = folders[pick(2)];
      const fs::path& other = folders[pick(2)];
      const fs::path name = folder / spellings[pick(spellings.size())];
      switch (pick(5)) {
        case 0: {  // create
          const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
          if (fd >= 0) ::close(fd);
          break;
        }
        case 1:  // delete
          if (const auto from = existing(folder)) {
            ASSERT_EQ(::unlink(from->c_str()), 0);
          }
          break;
        case 2:  // rename to a new name
          if (const auto from = existing(folder)) {
            ::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, (other / spellings[pick(spellings.size())]).c_str(),
                        RENAME_NOREPLACE);
          }
          break;
        case 3:  // rename over whatever is there
          if (const auto from = existing(folder)) {
            ASSERT_EQ(::rename(from->c_str(), (other / spellings[pick(spellings.size())]).c_str()), 0);
          }
          break;
        default:  // exchange two names
          if (const auto a = existing(folder), b = existing(other); a && b) {
            ASSERT_EQ(::renameat2(AT_FDCWD, a->c_str(), AT_FDCWD, b->c_str(), RENAME_EXCHANGE), 0);
          }
          break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(lookUpAll(round));
  }
  EXPECT_GE(platform::detail::keptNames().folders, 2u);
}

// Exchanges another process makes in large folders: both names still name
// their files, one folder or two.
TEST_F(FolderNames, AnExchangeOfTwoNamesKeepsBoth) {
  const fs::path big1 = platform::driveRoot(L'C').value() / "big1", big2 = platform::driveRoot(L'C').value() / "big2";
  for (const fs::path& folder : {big1, big2})
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%05d", i);
      writeFile(folder / name, name);
    }
  ASSERT_NE(GetFileAttributesW(L"C:\\big1\\F00002"), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(GetFileAttributesW(L"C:\\big2\\F00003"), INVALID_FILE_ATTRIBUTES);
  ASSERT_GE(platform::detail::keptNames().folders, 2u);
  ASSERT_TRUE(inChild([&] {
    return ::renameat2(AT_FDCWD, (big1 / "f00001").c_str(), AT_FDCWD, (big1 / "f00002").c_str(), RENAME_EXCHANGE) ==
               0 &&
           ::renameat2(AT_FDCWD, (big1 / "f00003").c_str(), AT_FDCWD, (big2 / "f00003").c_str(), RENAME_EXCHANGE) == 0;
  }));
  for (const wchar_t* path : {L"C:\\big1\\F00001", L"C:\\big1\\F00002", L"C:\\big1\\F00003", L"C:\\big2\\F00003"})
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << platform::toUtf8(path);
  EXPECT_EQ(CreateFileW(L"C:\\big1\\F00002", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(fs::exists(big1 / "F00002"));
  EXPECT_EQ(readFile(big1 / "f00002"), "f00001");
  EXPECT_EQ(readFile(big2 / "f00003"), "f00003");
}

// Two names that differ only in case, exchanged either way: a delete takes
// the first in byte order, as before the exchange, and leaves the other.
TEST_F(FolderNames, AnExchangeOfTwoSpellingsDeletesTheFirstInByteOrder) {
  const fs::path two = platform::driveRoot(L'C').value() / "two";
  fill(two, 300, 8);
  for (const bool upperFirst : {true, false}) {
    SCOPED_TRACE(upperFirst);
    writeFile(two / "Report.txt", "upper");
    writeFile(two / "report.TXT", "lower");
    ASSERT_NE(GetFileAttributesW(L"C:\\two\\REPORT.TXT"), INVALID_FILE_ATTRIBUTES);
    ASSERT_GE(platform::detail::keptNames().folders, 1u);
    const fs::path from = two / (upperFirst ? "Report.txt" : "report.TXT");
    const fs::path to = two / (upperFirst ? "report.TXT" : "Report.txt");
    ASSERT_EQ(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE), 0);
    EXPECT_TRUE(DeleteFileW(L"C:\\two\\REPORT.TXT"));
    EXPECT_FALSE(fs::exists(two / "Report.txt"));
    EXPECT_EQ(readFile(two / "report.TXT"), "upper");
    fs::remove(two / "report.TXT");
  }
}

// A folder shared by a user-space file system (bindfs, mirroring another
// folder): what changes behind it raises no event here, so its names are
// read at each lookup, never kept.
class BindMount {
 public:
  BindMount(const fs::path& source, const fs::path& mountPoint) : mountPoint_(mountPoint) {
    fs::create_directories(mountPoint);
    mounted_ = shell("bindfs '" + source.string() + "' '" + mountPoint.string() + "'");
  }
  ~BindMount() {
    const std::string point = "'" + mountPoint_.string() + "'";
    if (mounted_) shell("fusermount3 -u " + point + " || fusermount -u " + point + " || umount " + point);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  static bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  fs::path mountPoint_;
  bool mounted_ = false;
};

TEST_F(FolderNames, NamesOnAUserSpaceFileSystemAreNeverKept) {
  const fs::path source = machine() / "served";
  fill(source, 300, 8);
  const BindMount share(source, platform::driveRoot(L'C').value() / "share");
  if (!share.mounted()) GTEST_SKIP() << "no user-space file system can be mounted here (bindfs, /dev/fuse, root)";
  const std::size_t keptBefore = platform::detail::keptNames().folders;
  EXPECT_EQ(GetFileAttributesW(L"C:\\share\\NEW.TXT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(platform::detail::keptNames().folders, keptBefore);
  // Changed behind the file system: the served folder itself.
  writeFile(source / "New.txt", "x");
  fs::rename(source / "7xxxxxxx", source / "Seven.txt");
  EXPECT_NE(GetFileAttributesW(L"C:\\share\\NEW.TXT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(L"C:\\share\\SEVEN.TXT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(L"C:\\share\\7XXXXXXX"), INVALID_FILE_ATTRIBUTES);
}

// A folder of /proc: its entries come and go with the processes and threads
// and raise no event, as on any file system whose changes need not pass
// through a watch here (a virtual machine's shared folder, a cluster file
// system). Such a folder is never kept: a thread that ended is not found,
// one started since is.
TEST_F(FolderNames, AFolderWhoseChangesRaiseNoEventIsNeverKept) {
  constexpr int kThreads = 300;  // this process's folder of threads, large enough to be kept
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<pid_t> ids;
  bool release = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      std::unique_lock lock(mutex);
      ids.push_back(::gettid());
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ids.size() == kThreads; });
  }
  const fs::path tasks = fs::path("/proc") / std::to_string(::getpid()) / "task";
  const std::wstring ended = std::to_wstring(ids.front());
  const std::size_t keptBefore = platform::detail::keptNames().folders;
  EXPECT_EQ(findNoCase(tasks, ended), platform::toUtf8(ended));
  EXPECT_EQ(platform::detail::keptNames().folders, keptBefore);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  // A joined thread's entry goes once the kernel has let it go.
  struct stat st {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::stat((tasks / platform::toUtf8(ended)).c_str(), &st) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_NE(::stat((tasks / platform::toUtf8(ended)).c_str(), &st), 0);
  EXPECT_EQ(findNoCase(tasks, ended), std::nullopt);
  pid_t started = 0;
  std::thread later([&] {
    std::unique_lock lock(mutex);
    started = ::gettid();
    changed.notify_all();
    changed.wait(lock, [&] { return !release; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started != 0; });
  }
  EXPECT_EQ(findNoCase(tasks, std::to_wstring(started)), std::to_string(started));
  {
    std::lock_guard lock(mutex);
    release = false;
  }
  changed.notify_all();
  later.join();
}

}  // namespace
