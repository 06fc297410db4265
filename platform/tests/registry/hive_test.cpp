// The hive files under what a machine may hold in their place: a hive that
// cannot be read, hostile shapes (pipes, links, keys nested without end) and
// very large ones. A hive is never wiped by a failed read, never hangs or
// crashes a program, and costs time and memory in proportion to its size.
#include "../../src/files/atomic.h"
#include "../files/cached_attributes.h"
#include "../files/caller_limits.h"
#include "../files/coarse_stamps.h"
#include "../files/scoped_machine.h"

#include <platform/registry.h>
#include <platform/utf8.h>
#include <platform/window_manager.h>
#include <win/registry.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::registry::getDword;
using platform::registry::setDword;

using Hive = ScopedMachine;

std::string contents(const fs::path& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// "k\k\...\k", `depth` names.
std::wstring nested(std::size_t depth) {
  std::wstring path = L"k";
  for (std::size_t i = 1; i < depth; ++i) path += L"\\k";
  return path;
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const wchar_t* const kKept = L"SOFTWARE\\ORVAN\\Kept";

// A hive of 21 values, as a program's settings leave it.
fs::path seedHive(const fs::path& machine) {
  for (DWORD i = 0; i < 21; ++i) EXPECT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"Value" + std::to_wstring(i), i));
  return machine / "registry" / "HKEY_LOCAL_MACHINE";
}

// Writes the hive of HKEY_LOCAL_MACHINE in `machine`: `head` (the header and
// the first records), then `count` records made by `record` from 0 up.
fs::path writeHive(const fs::path& machine, std::string head, int count,
                   const std::function<std::string(int)>& record) {
  for (int i = 0; i < count; ++i) head += record(i);
  const fs::path hive = machine / "registry" / "HKEY_LOCAL_MACHINE";
  fs::create_directories(hive.parent_path());
  writeFile(hive, head);
  return hive;
}

std::string printed(const char* format, int number) {
  char text[64];
  return {text, static_cast<std::size_t>(std::snprintf(text, sizeof text, format, number, number & 0xFF))};
}

// A machine of its own for one case of a table, so that no case's hive
// meets another's cache; its hive seeded with 21 values.
class SeededMachine {
 public:
  explicit SeededMachine(const fs::path& folder)
      : environment_((fs::create_directories(folder), folder)), hive_(seedHive(folder)) {}
  const fs::path& hive() const { return hive_; }

 private:
  platform::testing::MachineEnvironment environment_;
  fs::path hive_;
};

struct Unreadable {
  const char* what;
  std::function<void(const fs::path& hive)> make;  // puts it in place of the hive
  std::function<bool()> inCaller;                  // what the calling process lacks
  LSTATUS expected;
};

// Every call through a hive that cannot be read fails with why, and nothing
// is written: no wipe, no hang.
TEST_F(Hive, AHiveThatCannotBeReadFailsEveryCallAndIsKept) {
  const Unreadable cases[] = {
      {"a hive its user may not read", [](const fs::path& hive) { fs::permissions(hive, fs::perms::owner_write); },
       dropFileCapabilities, ERROR_ACCESS_DENIED},
      {"no descriptor left", [](const fs::path&) {}, [] { return leaveDescriptors(1); }, ERROR_TOO_MANY_OPEN_FILES},
      {"a folder",
       [](const fs::path& hive) {
         fs::remove(hive);
         fs::create_directory(hive);
       },
       [] { return true; }, ERROR_BADDB},
      {"a pipe",
       [](const fs::path& hive) {
         fs::remove(hive);
         ::mkfifo(hive.c_str(), 0600);
       },
       [] { return true; }, ERROR_BADDB},
      {"a link to a device",
       [](const fs::path& hive) {
         fs::remove(hive);
         fs::create_symlink("/dev/zero", hive);
       },
       [] { return true; }, ERROR_BADDB},
      {"a file past the store bound",
       [](const fs::path& hive) { fs::resize_file(hive, platform::detail::kMaxStoreBytes + 1); }, [] { return true; },
       ERROR_BADDB},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SeededMachine seeded(machine() / std::to_string(round++));
    const fs::path& hive = seeded.hive();
    c.make(hive);
    struct stat before {};
    ASSERT_EQ(::lstat(hive.c_str(), &before), 0);
    const std::string bytes = S_ISREG(before.st_mode) && before.st_size < 4096 ? contents(hive) : "";

    EXPECT_TRUE(inChild([&] {
      ::alarm(60);  // a call that waits for ever fails the case
      if (!c.inCaller()) return false;
      platform::trace::Capture trace;
      HKEY key = nullptr;
      const DWORD one = 1;
      const LSTATUS answers[] = {
          RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKept, 0, KEY_READ, &key),
          RegSetValueExW(HKEY_LOCAL_MACHINE, L"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
          RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
          RegSetValueExW(HKEY_LOCAL_MACHINE, L"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
      };
      bool all = true;
      for (const LSTATUS answer : answers) {
        std::fprintf(stderr, "answered %ld, expected %ld\n", static_cast<long>(answer), static_cast<long>(c.expected));
        all &= answer == c.expected;
      }
      // A file refused as no hive is named in the trace, once; a failure to
      // read it is no refusal of the file.
      const auto lines = trace.lines();
      const auto naming = std::ranges::count_if(lines, [&](const std::wstring& line) {
        return line.find(platform::fromUtf8(hive.string()) + L" ") != std::wstring::npos;
      });
      std::fprintf(stderr, "%d lines of the trace name the hive\n", static_cast<int>(naming));
      return all && key == nullptr && naming == (c.expected == ERROR_BADDB ? 1 : 0);
    }));

    struct stat after {};
    ASSERT_EQ(::lstat(hive.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    if (!bytes.empty()) {
      fs::permissions(hive, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(contents(hive), bytes);
      EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"Value20"), 20u);
    }
  }
}

struct HeaderVariant {
  const char* what;
  std::function<std::string(const std::string& hive)> make;  // from the hive as the registry wrote it
  LSTATUS written;  // what a write answers: ERROR_SUCCESS for a hive that reads whole
};

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::string withHeader(const std::string& hive, const std::string& header) {
  return header + hive.substr(hive.find('\n'));
}

// The hive as editors and other programs may leave it: one that reads whole
// keeps every value through a write; a newer version's reads and is never
// written (a rewrite would narrow what it added); one that is not a hive
// fails every call and is never written over.
TEST_F(Hive, HeaderVariantsKeepTheValuesOrRefuseTheWrite) {
  const HeaderVariant variants[] = {
      {"CR LF line ends", [](const std::string& hive) { return replaced(hive, "\n", "\r\n"); }, ERROR_SUCCESS},
      {"CR line ends", [](const std::string& hive) { return replaced(hive, "\n", "\r"); }, ERROR_SUCCESS},
      {"a UTF-8 byte-order mark", [](const std::string& hive) { return "\xEF\xBB\xBF" + hive; }, ERROR_SUCCESS},
      {"a blank after the header", [](const std::string& hive) { return withHeader(hive, "ORVAN-REGISTRY 1 "); },
       ERROR_SUCCESS},
      {"blank lines", [](const std::string& hive) { return replaced(hive, "\nK ", "\n\n \nK "); }, ERROR_SUCCESS},
      {"a newer version with fields and a record of a kind it added",
       [](const std::string& hive) {
         return replaced(replaced(withHeader(hive, "ORVAN-REGISTRY 2"), "Kept\n", "Kept later\nT =later 2026\n"),
                         "000000\n", "000000 later\n");
       },
       ERROR_ACCESS_DENIED},
      {"another store's header", [](const std::string& hive) { return withHeader(hive, "ORVAN-SPOOLER 1"); },
       ERROR_BADDB},
      {"version 0", [](const std::string& hive) { return withHeader(hive, "ORVAN-REGISTRY 0"); }, ERROR_BADDB},
      {"garbage", [](const std::string& hive) { return std::string("\x00\x01\xFEregistry?\n", 13) + hive; },
       ERROR_BADDB},
  };
  int round = 0;
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.what);
    const SeededMachine seeded(machine() / std::to_string(round++));
    const fs::path& hive = seeded.hive();
    const std::string bytes = variant.make(contents(hive));
    writeFile(hive, bytes);

    HKEY key = nullptr;
    const DWORD one = 1;
    const LSTATUS opened =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const LSTATUS written = opened == ERROR_SUCCESS
                                ? RegSetValueExW(key, L"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4)
                                : opened;
    RegCloseKey(key);
    EXPECT_EQ(written, variant.written);
    // Every value reads, but from a file that is no hive at all.
    for (DWORD i = 0; i < 21; ++i)
      EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"Value" + std::to_wstring(i)),
                variant.written == ERROR_BADDB ? std::nullopt : std::optional<DWORD>(i));
    if (variant.written != ERROR_SUCCESS) {
      EXPECT_EQ(contents(hive), bytes);
      continue;
    }
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"", L"Written"), 1u);
    EXPECT_TRUE(contents(hive).starts_with("ORVAN-REGISTRY 1\n")) << contents(hive);
  }
}

TEST_F(Hive, KeysDeeperThanWindowsAllowsAreRefused) {
  ASSERT_TRUE(setDword(HKEY_CURRENT_USER, L"Software", L"Kept", 1));
  HKEY key = nullptr;
  const auto create = [&](HKEY root, const std::wstring& path) {
    key = nullptr;
    const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return status;
  };
  EXPECT_EQ(create(HKEY_CURRENT_USER, nested(513)), LSTATUS(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(create(HKEY_CURRENT_USER, nested(20000)), LSTATUS(ERROR_INVALID_PARAMETER));
  // HKEY_CLASSES_ROOT lies two levels down its hive.
  EXPECT_EQ(create(HKEY_CLASSES_ROOT, nested(511)), LSTATUS(ERROR_INVALID_PARAMETER));

  ASSERT_EQ(create(HKEY_CURRENT_USER, nested(500)), LSTATUS(ERROR_SUCCESS));
  HKEY deep = key;
  EXPECT_EQ(create(deep, nested(13)), LSTATUS(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(create(deep, nested(12)), LSTATUS(ERROR_SUCCESS));  // 512 levels: Windows' most
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"Deepest", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  RegCloseKey(deep);
  EXPECT_EQ(getDword(HKEY_CURRENT_USER, nested(512), L"Deepest"), 1u);
  EXPECT_EQ(getDword(HKEY_CURRENT_USER, L"Software", L"Kept"), 1u);
  EXPECT_TRUE(platform::registry::deleteTree(HKEY_CURRENT_USER, L"k"));
}

// On a file system whose stamps are whole seconds, a hive another process
// replaced within the same second, to the same size (and, ext4 reusing a
// freed inode number, often under the same number) is not taken for the
// hive this process last wrote: its next write keeps the other's change.
TEST_F(Hive, WritersOnAFileSystemWithWholeSecondStampsLoseNothing) {
  CoarseStampFolder coarse;
  if (!coarse.made()) GTEST_SKIP() << coarse.whyNot();
  platform::testing::MachineEnvironment environment(coarse.folder());
  int lost = 0;
  for (DWORD round = 1; round <= 50; ++round) {
    ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"a", round));
    ASSERT_TRUE(inChild([&] {
      return setDword(HKEY_LOCAL_MACHINE, kKept, L"b", round) && setDword(HKEY_LOCAL_MACHINE, kKept, L"b", round);
    }));
    ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"c", round));
    lost += getDword(HKEY_LOCAL_MACHINE, kKept, L"b") != round;
  }
  EXPECT_EQ(lost, 0) << "rounds of 50 that lost the other process's value";
}

// On a network home folder the client's attribute cache may answer the
// stamps a hive had before another machine replaced it. Reads may be as
// stale as that cache; a write starts from the hive's bytes as read under
// its lock, and keeps the other machine's change.
TEST_F(Hive, AWriteBehindAStaleAttributeCacheKeepsAnotherMachinesChange) {
  CachedAttributesFolder cached("registry");
  if (!cached.made()) GTEST_SKIP() << cached.whyNot();
  platform::testing::MachineEnvironment environment(cached.folder().parent_path());
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"a", 1));
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"b", 1));
  // Past the 100 ms after which the hive's stamp vouches for what this
  // process read of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"b"), 1u);

  // The other machine's change, to the same size, replaces the hive.
  const fs::path behind = cached.backing() / "HKEY_LOCAL_MACHINE";
  const std::string before = contents(behind);
  const std::string changed = replaced(before, "V =b 4 01000000\n", "V =b 4 02000000\n");
  ASSERT_NE(changed, before);
  writeFile(cached.backing() / "other", changed);
  fs::rename(cached.backing() / "other", behind);

  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"c", 3));
  const std::string after = contents(behind);
  for (const char* value : {"V =a 4 01000000\n", "V =b 4 02000000\n", "V =c 4 03000000\n"})
    EXPECT_NE(after.find(value), std::string::npos) << value << " in\n" << after;
}

// A key nested past Windows' bound cannot have been written by the registry:
// the rest of the hive reads, and the hive is never written over, so that
// nothing of it is lost.
TEST_F(Hive, AHiveWithKeysTooDeepReadsTheRestAndIsNeverWrittenOver) {
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"Port Number", 1));
  const fs::path hive = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  const auto utf8 = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
  std::ofstream(hive, std::ios::app) << "K =" << utf8(nested(200000)) << "\nV =Lost 4 01000000\n"
                                     << "K =" << utf8(nested(513)) << "\n"
                                     << "K =SOFTWARE\\After\nV =x 4 02000000\n";
  const std::string bytes = contents(hive);

  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"Port Number"), 1u);
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\After", L"x"), 2u);
  EXPECT_FALSE(getDword(HKEY_LOCAL_MACHINE, nested(512), L"Lost"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKept, 0, KEY_ALL_ACCESS, &key), LSTATUS(ERROR_SUCCESS));
  const DWORD two = 2;
  EXPECT_EQ(RegSetValueExW(key, L"Port Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
            LSTATUS(ERROR_BADDB));
  RegCloseKey(key);
  EXPECT_EQ(contents(hive), bytes);
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"Port Number"), 1u);
}

// A hive of one key of 80,000 values: one parse, each value found at once,
// and the values keep their order through a rewrite.
TEST_F(Hive, ManyValuesReadInLinearTimeAndKeepTheirOrder) {
  constexpr int kValues = 80000;
  const fs::path hive = writeHive(machine(), "ORVAN-REGISTRY 1\nK =\nK =SOFTWARE\nK =SOFTWARE\\Many\n", kValues,
                                  [](int i) { return printed("V =Value%05d 4 %02x000000\n", i); });

  const double start = threadCpuSeconds();
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Value79999"), DWORD{79999 & 0xFF});
  EXPECT_LT(threadCpuSeconds() - start, 5.0);  // some 0.1 s; a scan per value took 38 s

  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"VALUE00001", 7));  // set again, case aside
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"Added", 8));
  std::istringstream written(contents(hive));
  std::vector<std::string> names;
  for (std::string record; std::getline(written, record);)
    if (record.starts_with("V =")) names.push_back(record.substr(3, record.find(' ', 3) - 3));
  ASSERT_EQ(names.size(), std::size_t{kValues + 1});
  EXPECT_EQ(names[0], "Value00000");
  EXPECT_EQ(names[1], "Value00001");
  EXPECT_EQ(names[kValues - 1], "Value79999");
  EXPECT_EQ(names[kValues], "Added");
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Many", L"value00001"), 7u);
}

// Enumerating the 30,000 subkeys of one key costs what as many calls that
// find no value do (each call takes the hive's lock and looks at its
// stamps): each index is found at once, where walking to it took 7 s more.
TEST_F(Hive, ManySubkeysEnumerateInLinearTime) {
  constexpr DWORD kKeys = 30000;
  writeHive(machine(), "ORVAN-REGISTRY 1\nK =\nK =SOFTWARE\n", kKeys,
            [](int i) { return printed("K =SOFTWARE\\Key%05d\n", i); });
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));

  double start = threadCpuSeconds();
  for (DWORD i = 0; i < kKeys; ++i) RegQueryValueExW(key, L"None", nullptr, nullptr, nullptr, nullptr);
  const double calls = threadCpuSeconds() - start;

  start = threadCpuSeconds();
  std::vector<std::wstring> names;
  wchar_t name[16];
  for (DWORD length = 16; RegEnumKeyExW(key, static_cast<DWORD>(names.size()), name, &length, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
       length = 16)
    names.emplace_back(name);
  const double enumeration = threadCpuSeconds() - start;
  RegCloseKey(key);
  ASSERT_EQ(names.size(), std::size_t{kKeys});
  EXPECT_EQ(names.back(), L"Key29999");
  EXPECT_LT(enumeration, 3 * calls + 0.5) << "calls that find no value: " << calls << " s";
}

// A hive holds at most 250,000 records (keys and values): a change past
// that is refused, and a hive holding more reads as damaged (empty) and is
// never written over.
TEST_F(Hive, RecordsPastTheBoundAreRefusedAndAHiveHoldingThemIsKept) {
  const fs::path hive = writeHive(machine(), "ORVAN-REGISTRY 1\nK =\nK =SOFTWARE\n", 250000 - 2,
                                  [](int i) { return printed("V =v%d 4 01000000\n", i); });

  EXPECT_TRUE(setDword(HKEY_LOCAL_MACHINE, L"SOFTWARE", L"v0", 2));  // the same records
  const std::string full = contents(hive);
  HKEY key = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\More", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      LSTATUS(ERROR_NOT_ENOUGH_QUOTA));
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS, &key), LSTATUS(ERROR_SUCCESS));
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(key, L"More", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_TRUE(contents(hive) == full);

  std::ofstream(hive, std::ios::app) << "V =Past 4 01000000\n";
  const std::string past = contents(hive);
  EXPECT_EQ(RegQueryValueExW(key, L"v0", nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_BADDB));
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, L"v0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            LSTATUS(ERROR_BADDB));
  EXPECT_TRUE(contents(hive) == past);
  RegCloseKey(key);
}

// The keys a path makes on its way count as records too: a few thousand
// lines naming deep paths apart would otherwise make millions of keys (a hive
// of 2 MB took 3.5 s and 300 MB on each process's first call, one of 60 MB
// minutes and gigabytes). A hive that makes more keys than the bound reads
// as damaged and is never written over.
TEST_F(Hive, KeysMadeOnTheWayToAPathCountTowardsTheBound) {
  struct Case {
    const char* what;
    int lines;  // each "K =p<n>\\k\\...\\k" of `depth` names, all new
    int depth;
    bool readsWhole;
  };
  // The root counts as a record, as it does when the hive is written.
  const Case cases[] = {
      {"250,000 keys, two on each line", 124999, 2, true},  // and "last" below
      {"one past the bound", 125000, 2, false},
      {"512,000 keys in 1,000 lines", 1000, 512, false},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = machine() / std::to_string(round++);
    fs::create_directories(folder);
    platform::testing::MachineEnvironment environment(folder);
    std::string tail;
    for (int level = 1; level < c.depth; ++level) tail += "\\k";
    const fs::path hive = writeHive(folder, "ORVAN-REGISTRY 1\nK =\n", c.lines,
                                    [&](int i) { return printed("K =p%06d", i) + tail + "\n"; });
    std::ofstream(hive, std::ios::app) << "K =last\n";
    const std::string bytes = contents(hive);

    const double start = threadCpuSeconds();
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"last", 0, KEY_ALL_ACCESS, &key);
    EXPECT_LT(threadCpuSeconds() - start, 10.0);  // a margin for the sanitizers: the bound stops the parse
    const DWORD one = 1;
    const LSTATUS written =
        RegSetValueExW(HKEY_LOCAL_MACHINE, L"", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    if (c.readsWhole) {
      EXPECT_EQ(opened, LSTATUS(ERROR_SUCCESS));
      EXPECT_EQ(written, LSTATUS(ERROR_NOT_ENOUGH_QUOTA));  // a value more would pass the bound
      EXPECT_TRUE(contents(hive) == bytes);
      const std::wstring first = L"p000000" + nested(c.depth).substr(1);
      EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, first.c_str(), 0, KEY_READ, &key), LSTATUS(ERROR_SUCCESS));
    } else {
      EXPECT_EQ(opened, LSTATUS(ERROR_BADDB));
      EXPECT_EQ(written, LSTATUS(ERROR_BADDB));
      EXPECT_TRUE(contents(hive) == bytes);
    }
    RegCloseKey(key);
  }
}

// A value that would take the hive past the store bound (its hexadecimal
// text counted) is refused, and the hive stays as it was.
TEST_F(Hive, AChangeThatWouldTakeAHivePastTheStoreBoundIsRefused) {
  ASSERT_TRUE(setDword(HKEY_LOCAL_MACHINE, kKept, L"Port Number", 1));
  const fs::path hive = machine() / "registry" / "HKEY_LOCAL_MACHINE";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKept, 0, KEY_ALL_ACCESS, &key), LSTATUS(ERROR_SUCCESS));
  const std::string large(40u << 20, 'x');
  const auto set = [&](const wchar_t* name, std::size_t size) {
    return RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(large.data()),
                          static_cast<DWORD>(size));
  };
  const std::string before = contents(hive);
  EXPECT_EQ(set(L"Large", large.size()), LSTATUS(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_TRUE(contents(hive) == before);  // not printed: 40 MB

  // Each fits alone (20 MB is 40 MB of text); the two together do not.
  ASSERT_EQ(set(L"First", 20u << 20), LSTATUS(ERROR_SUCCESS));
  const std::string withFirst = contents(hive);
  EXPECT_EQ(set(L"Second", 20u << 20), LSTATUS(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_TRUE(contents(hive) == withFirst);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"Second", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegQueryValueExW(key, L"First", nullptr, nullptr, nullptr, &size), LSTATUS(ERROR_SUCCESS));
  EXPECT_EQ(size, 20u << 20);
  // A smaller change still goes through.
  EXPECT_EQ(set(L"Second", 16), LSTATUS(ERROR_SUCCESS));
  RegCloseKey(key);
  EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, kKept, L"Port Number"), 1u);
}

}  // namespace
