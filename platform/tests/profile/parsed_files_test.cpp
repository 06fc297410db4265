// The INI reader's kept files on their own: what they hold, and which go
// first.
#include "../../src/profile/parsed_files.h"

#include <platform/sanitizer.h>
#include <platform/test_folder.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// A sanitizer's allocator stands in for the C library's, whose figures then
// say nothing: it counts the bytes itself.
#if PLATFORM_ADDRESS_SANITIZER || PLATFORM_THREAD_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace {

namespace fs = std::filesystem;
using platform::detail::ParsedFiles;
using platform::detail::ParsedIni;

// The bytes the process has allocated and not freed.
double allocatedBytes() {
#if PLATFORM_ADDRESS_SANITIZER || PLATFORM_THREAD_SANITIZER
  return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
  const auto info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

// Small settings files with names as long as a program's, left unchanged
// past the time-stamp granularity after which a read keeps a file parsed.
std::vector<fs::path> smallFiles(const fs::path& folder, int count) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(folder / ("Settings of the scan dialog for job " + std::to_string(i) + ".ini"));
    std::ofstream(files.back(), std::ios::binary) << "[JOB]\r\nNumber=" << i << "\r\n";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return files;
}

// What the kept files hold, counted by the cache, is what they take from the
// allocator: paths, records and parses alike.
TEST(ParsedFiles, CountWhatTheirFilesHold) {
  platform::testing::TempFolder folder;
  const auto files = smallFiles(folder.path(), 4000);
  const double before = allocatedBytes();
  ParsedFiles kept;
  for (const auto& file : files) {
    int error = 0;
    ASSERT_TRUE(kept.get(file, error)) << file;
  }
  const double taken = allocatedBytes() - before;
  EXPECT_GE(static_cast<double>(kept.heldBytes()), 0.8 * taken);
  EXPECT_LE(static_cast<double>(kept.heldBytes()), 1.3 * taken);
}

// A file of large sections holds, once a key of each was read, the index of
// their keys, made at that read: the cache counted it when it kept the file.
TEST(ParsedFiles, CountTheKeyIndexesOfLargeSectionsBeforeTheyAreMade) {
  platform::testing::TempFolder folder;
  const fs::path file = folder.path() / "large sections.ini";
  {
    std::ofstream out(file, std::ios::binary);
    for (int section = 0; section < 40; ++section) {
      out << "[Section" << section << "]\r\n";
      for (int key = 0; key < 5000; ++key) out << "Key" << key << '=' << key << "\r\n";
    }
  }
  const double before = allocatedBytes();
  ParsedFiles kept;
  int error = 0;
  const auto ini = kept.get(file, error);
  ASSERT_TRUE(ini);
  const std::size_t held = kept.heldBytes();
  for (std::size_t i = 0; i < ini->sectionCount(); ++i) ASSERT_TRUE(ini->findEntry(i, L"KEY4999"));
  const double taken = allocatedBytes() - before;
  EXPECT_EQ(kept.heldBytes(), held);
  EXPECT_GE(static_cast<double>(held), 0.8 * taken);
  EXPECT_LE(static_cast<double>(held), 1.3 * taken);
}

// A file read again becomes the most recently used: the one read longest
// ago goes first when another comes.
TEST(ParsedFiles, TheLeastRecentlyUsedGoesFirst) {
  platform::testing::TempFolder folder;
  const auto files = smallFiles(folder.path(), 4);
  int error = 0;
  std::size_t one = 0;
  {
    ParsedFiles probe;
    probe.get(files[0], error);
    one = probe.heldBytes();
  }
  ParsedFiles kept(3 * one + one / 2);
  std::vector<std::shared_ptr<const ParsedIni>> first;
  for (int i = 0; i < 3; ++i) first.push_back(kept.get(files[i], error));
  EXPECT_EQ(kept.get(files[0], error), first[0]) << "kept while unchanged";
  kept.get(files[3], error);  // one too many
  EXPECT_EQ(kept.heldBytes(), 3 * one);
  EXPECT_EQ(kept.get(files[0], error), first[0]) << "used last but one: kept";
  EXPECT_EQ(kept.get(files[2], error), first[2]);
  EXPECT_NE(kept.get(files[1], error), first[1]) << "used longest ago: read again";
}

}  // namespace
