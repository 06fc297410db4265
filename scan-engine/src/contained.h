// No C++ exception leaves the engine: each of its exports and each thread it
// starts runs its work through Contained, where a failure (a library call that
// threw: an allocation, a thread that could not start, a file) becomes a
// result. The page then fails with kScanFailedInside and its failure notice.
#pragma once

#include <guard/guard.h>
#include <scan_common/scan_codes.h>

#include <utility>

namespace pellam {

// What an export or a page answers when its work failed inside: the code the
// scan dialog reports as "An error has occurred.".
constexpr int kScanFailedInside = scan::kScanColourTable;

// Runs `work`; false when it threw.
template <typename Work>
bool Contained(Work&& work) {
  return guard::Guarded(
      [&] {
        std::forward<Work>(work)();
        return true;
      },
      [] { return false; });
}

}  // namespace pellam
