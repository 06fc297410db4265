// Names looked up without regard to case, in small folders (read at each
// lookup) and in large ones (their folded names kept): a lookup takes only a
// name that stands for itself, and the kept names stay within their memory.
#include "scoped_machine.h"

#include "../../src/files/folder_names.h"

#include <platform/files.h>
#include <platform/sanitizer.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <string>

namespace {

namespace fs = std::filesystem;

using FolderNames = ScopedMachine;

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
    const fs::path folder = platform::driveRoot(L'C') / ("u" + std::to_string(others));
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

}  // namespace
