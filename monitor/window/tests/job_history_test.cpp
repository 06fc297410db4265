/*
 * Tests how the job history turns two arrays of fixed 64-byte job blocks into table rows.
 * JobArrays writes one job's fields into a template block at fixed offsets and copies it into
 * array a. It puts the continuation of the file name into array b, and rows() hands both arrays to
 * JobHistoryRows. The tests cover row order, the stop at an entry without status, the column texts
 * and the status words.
 */
#include "JobHistory.h"

#include "block_builder.h"
#include "test_print.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct JobArrays {
  std::array<BYTE, kJobEntries * 64> a{};
  std::array<BYTE, kJobEntries * 64> b{};

  // Field offsets: the name is at 6, the user at 36, the page-count word at 56, the status word at
  // 58 and the start-time dword at 60. The second block's text at offset 6 carries on the name.
  void setJob(int i, std::string_view name1, std::string_view user, unsigned pages, unsigned status, unsigned start,
              std::string_view name2 = {}) {
    TestBlock job = readBlock(16 + i);
    putText(job, 6, name1);
    putText(job, 36, user);
    putWord(job, 56, pages);
    putWord(job, 58, status);
    putDword(job, 60, start);
    std::copy(job.begin(), job.end(), a.begin() + i * 64);
    TestBlock rest = readBlock(46 + i);
    putText(rest, 6, name2);
    std::copy(rest.begin(), rest.end(), b.begin() + i * 64);
  }
  std::vector<JobRow> rows() const { return JobHistoryRows(a, b); }
};

TEST(JobHistory, NoJobsGiveAnEmptyList) { EXPECT_TRUE(JobArrays{}.rows().empty()); }

TEST(JobHistory, TwentyJobsLastEntryFirst) {
  JobArrays jobs;
  for (int i = 0; i < kJobEntries; ++i) jobs.setJob(i, "doc" + std::to_string(i), "user", i, 2, 0);
  const auto rows = jobs.rows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front().fileName, L"doc19");
  EXPECT_EQ(rows.back().fileName, L"doc0");
  EXPECT_EQ(rows.back().pages, L"0");
}

TEST(JobHistory, AnEntryWithoutStatusEndsTheCount) {
  JobArrays jobs;
  // Job 3 has status 0, so only jobs 0 to 2 count, and they are listed newest first.
  for (int i = 0; i < kJobEntries; ++i) jobs.setJob(i, "doc" + std::to_string(i), "u", 1, i == 3 ? 0 : 4, 0);
  const auto rows = jobs.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fileName, L"doc2");
  EXPECT_EQ(rows[2].fileName, L"doc0");
}

TEST(JobHistory, ColumnsOfOneJob) {
  JobArrays jobs;
  const std::string fullFirstPart(30, 'f');
  // The thirty-character first part fills its field, so the name carries on from the second array.
  // 1000000000 is shown as the time that many seconds after the Unix epoch.
  jobs.setJob(0, fullFirstPart, "alice", 12, 3, 1000000000, "-tail.pdf");
  // Empty texts and a zero start time show as "---", and status 6 has no status text.
  jobs.setJob(1, "", "", 0, 6, 0);
  const auto rows = jobs.rows();
  ASSERT_EQ(rows.size(), 2u);
  const JobRow& first = rows[1];
  EXPECT_EQ(first.userName, L"alice");
  EXPECT_EQ(first.fileName, CString(L'f', 30) + L"-tail.pdf");
  EXPECT_EQ(first.pages, L"12");
  EXPECT_EQ(first.startDate, L"2001/9/9  1:46:40");
  EXPECT_EQ(first.status, L"Completed");
  const JobRow& unknown = rows[0];
  EXPECT_EQ(unknown.userName, L"---");
  EXPECT_EQ(unknown.fileName, L"---");
  EXPECT_EQ(unknown.startDate, L"---");
  EXPECT_TRUE(unknown.status.IsEmpty());
}

TEST(JobHistory, StatusTextsAndAUserNameThatFillsItsField) {
  EXPECT_EQ(JobStatusText(1), L"Cancelled");
  EXPECT_EQ(JobStatusText(2), L"Completed");
  EXPECT_EQ(JobStatusText(4), L"Processing");
  EXPECT_EQ(JobStatusText(5), L"Error");
  EXPECT_TRUE(JobStatusText(0).IsEmpty());
  JobArrays jobs;
  jobs.setJob(0, "x", std::string(20, 'u'), 1, 1, 0);
  // The user name field ends where the page count begins.
  EXPECT_EQ(jobs.rows()[0].userName, CString(L'u', 20));
}

}  // namespace
