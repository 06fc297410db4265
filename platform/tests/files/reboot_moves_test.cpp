// Moves recorded for the next restart (MOVEFILE_DELAY_UNTIL_REBOOT): a full
// disk fails the move being recorded and leaves the others as they were, and
// a damaged list reads its whole records only, each as it was recorded.
#include "scoped_machine.h"

#include <platform/files.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using RebootMoves = ScopedMachine;

std::vector<std::pair<std::wstring, std::wstring>> recorded() {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const auto& move : platform::pendingRebootMoves()) out.emplace_back(move.from, move.to);
  return out;
}

TEST_F(RebootMoves, AFullDiskFailsTheMoveItRecordsAndNoOther) {
  ASSERT_TRUE(
      MoveFileExW(L"C:\\Windows\\twain_32\\old.ds", L"C:\\Windows\\twain_32\\old.ds.tmp", MOVEFILE_DELAY_UNTIL_REBOOT));
  const fs::path file = machine() / "files" / "pending-reboot-moves";
  const std::string before = readFile(file);
  // The disk fills part-way through the next record: its "from" fits, with a byte to spare.
  const std::wstring from = L"C:\\Windows\\twain_32\\driver.ds";
  EXPECT_TRUE(inChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit full{before.size() + from.size() + 2, before.size() + from.size() + 2};
    return ::setrlimit(RLIMIT_FSIZE, &full) == 0 &&
           !MoveFileExW(from.c_str(), L"C:\\Windows\\system32\\driver.ds", MOVEFILE_DELAY_UNTIL_REBOOT);
  }));
  EXPECT_EQ(readFile(file), before);

  ASSERT_TRUE(MoveFileExW(L"C:\\Windows\\inf\\oem3.inf", L"C:\\Windows\\inf\\oem4.inf", MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(L"C:\\Windows\\inf\\oem5.inf", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"C:\\Windows\\twain_32\\old.ds", L"C:\\Windows\\twain_32\\old.ds.tmp"},
      {L"C:\\Windows\\inf\\oem3.inf", L"C:\\Windows\\inf\\oem4.inf"},
      {L"C:\\Windows\\inf\\oem5.inf", L""},
  };
  EXPECT_EQ(recorded(), expected);
}

TEST_F(RebootMoves, ADamagedListReadsItsWholeRecordsAndKeepsEveryLine) {
  const fs::path file = machine() / "files" / "pending-reboot-moves";
  fs::create_directories(file.parent_path());
  const std::string lines =
      "move\tfrom=C:\\\\a.ds\tto=C:\\\\b.ds\n"
      "move\tfrom=C:\\\\half.ds\n"  // its target lost: not a deletion
      "\x01\x02garbage\n"
      "move\tto=C:\\\\c.ds\n"
      "move\tfrom=C:\\\\tab\\there.ds\tto=\tlater=1\n"
      "copy\tfrom=C:\\\\d.ds\tto=C:\\\\e.ds\n";
  std::ofstream(file, std::ios::binary) << "ORVAN-REBOOT-MOVES 1\n" << lines;
  const std::vector<std::pair<std::wstring, std::wstring>> whole = {{L"C:\\a.ds", L"C:\\b.ds"},
                                                                    {L"C:\\tab\there.ds", L""}};
  EXPECT_EQ(recorded(), whole);

  ASSERT_TRUE(MoveFileExW(L"C:\\f.ds", L"C:\\g.ds", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(readFile(file), "ORVAN-REBOOT-MOVES 1\n" + lines + "move\tfrom=C:\\\\f.ds\tto=C:\\\\g.ds\n");
  auto more = whole;
  more.emplace_back(L"C:\\f.ds", L"C:\\g.ds");
  EXPECT_EQ(recorded(), more);
}

TEST_F(RebootMoves, AFileThatIsNotTheListIsNeverWrittenOver) {
  const fs::path file = machine() / "files" / "pending-reboot-moves";
  fs::create_directories(file.parent_path());
  using namespace std::string_literals;
  for (const std::string& foreign : {"ORVAN-REGISTRY 1\nC:\\a\n"s,
                                     "\x7F"
                                     "ELF\x02\x01\x01\0C:\\a\0C:\\b\0"s}) {
    SCOPED_TRACE(::testing::PrintToString(foreign));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << foreign;
    EXPECT_EQ(recorded().size(), 0u);
    EXPECT_FALSE(MoveFileExW(L"C:\\f.ds", L"C:\\g.ds", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(readFile(file), foreign);
  }
}

// Earlier builds kept the list without a header, each move two paths ending
// in NUL, appended: the moves they recorded read, and the next move keeps
// them, the list then in this form.
TEST_F(RebootMoves, TheListAsEarlierBuildsKeptItReadsAndTheNextMoveKeepsIt) {
  const fs::path file = machine() / "files" / "pending-reboot-moves";
  fs::create_directories(file.parent_path());
  using namespace std::string_literals;
  const std::string earlier =
      "C:\\Windows\\twain_32\\old.ds\0C:\\Windows\\twain_32\\old.ds.tmp\0"
      "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\\xC3\xA9t\xC3\xA9.dll.tmp\0\0"
      "C:\\Windows\\inf\\oem7.inf\0C:\\Win"s;  // the last move cut short: not read
  std::ofstream(file, std::ios::binary) << earlier;
  const std::vector<std::pair<std::wstring, std::wstring>> moves = {
      {L"C:\\Windows\\twain_32\\old.ds", L"C:\\Windows\\twain_32\\old.ds.tmp"},
      {L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\\u00e9t\u00e9.dll.tmp", L""},
  };
  EXPECT_EQ(recorded(), moves);

  ASSERT_TRUE(MoveFileExW(L"C:\\f.ds", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  auto more = moves;
  more.emplace_back(L"C:\\f.ds", L"");
  EXPECT_EQ(recorded(), more);
  EXPECT_TRUE(readFile(file).starts_with("ORVAN-REBOOT-MOVES 1\nmove\tfrom=C:\\\\Windows\\\\twain_32"))
      << readFile(file);
}

}  // namespace
