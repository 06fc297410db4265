// The rows of the Job Log list, from the device's two arrays of 20 job
// blocks: entry i of array A (blocks 16 to 35) holds the job, entry i of
// array B (blocks 46 to 65) the rest of its file name.
#pragma once

#include "DeviceBlocks.h"

#include <span>
#include <vector>

constexpr int kJobEntries = 20;
using JobArray = std::span<const BYTE, kJobEntries * 64>;

struct JobRow {
  CString userName;   // "---" when empty
  CString fileName;   // the two parts joined; "---" when both are empty
  CString pages;      // "%d"
  CString startDate;  // UTC, "%d/%d/%d %2d:%2d:%2d"; "---" for no time
  CString status;     // empty for an unknown status
};

// The leading entries whose status is not 0, the last of them first.
std::vector<JobRow> JobHistoryRows(JobArray jobsA, JobArray jobsB);

// The start time as the list shows it.
CString JobStartDate(unsigned secondsSince1970);
// The status text of a job status value.
CString JobStatusText(unsigned status);
