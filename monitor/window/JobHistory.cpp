/*
 * Turns the device's two job arrays into Job Log rows. It counts the leading 64-byte entries whose
 * status word is not zero, then walks them from the last counted to the first. Each row takes the
 * user name, the two file name parts, the page count, the start time and the status from fixed
 * byte offsets.
 */
#include "JobHistory.h"

#include "ResourceText.h"
#include "resource.h"

#include <ctime>

namespace {

// Byte offset of each entry's status word; a zero status ends the run of entries that is counted.
constexpr int kStatusAt = 58;

// Entry `index` spans bytes index*64 to index*64+63; index 3, for example, gives bytes 192 to 255.
BlockBytes entry(JobArray jobs, int index) { return jobs.subspan(index * 64).first<64>(); }

CString orDashes(const CString& text) { return text.IsEmpty() ? CString(L"---") : text; }

}  // namespace

CString JobStartDate(unsigned secondsSince1970) {
  // Zero means no time and shows as dashes.
  if (secondsSince1970 == 0) return L"---";
  const std::time_t time = secondsSince1970;
  std::tm utc{};
  gmtime_r(&time, &utc);
  CString text;
  // %2d pads with spaces, not zeros, so 09:05:03 shows as " 9: 5: 3".
  text.Format(L"%d/%d/%d %2d:%2d:%2d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
              utc.tm_sec);
  return text;
}

CString JobStatusText(unsigned status) {
  switch (status) {
    case 1:
      return LoadText(IDS_JOB_CANCELLED);
    case 2:
    case 3:
      return LoadText(IDS_JOB_COMPLETED);
    case 4:
      return LoadText(IDS_JOB_PROCESSING);
    case 5:
      return LoadText(IDS_JOB_ERROR);
    default:
      return {};
  }
}

std::vector<JobRow> JobHistoryRows(JobArray jobsA, JobArray jobsB) {
  int count = 0;
  while (count < kJobEntries && BlockWord(entry(jobsA, count), kStatusAt) != 0) ++count;
  std::vector<JobRow> rows;
  // Counting down puts the last counted entry in the first row.
  for (int k = count - 1; k >= 0; --k) {
    const BlockBytes job = entry(jobsA, k);
    CString pages;
    pages.Format(L"%d", BlockWord(job, 56));
    rows.push_back({orDashes(BlockText(job, 36, 55)),
                    orDashes(BlockText(job, 6, 35) + BlockText(entry(jobsB, k), 6, 55)), pages,
                    JobStartDate(BlockDword(job, 60)), JobStatusText(BlockWord(job, kStatusAt))});
  }
  return rows;
}
