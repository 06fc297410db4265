// The spooler's store file: its text form and its place.
#pragma once

#include "../files/store_text.h"

#include <platform/files.h>
#include <platform/spooler.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::spooler::detail {

std::optional<std::filesystem::path> storeFile();
inline constexpr platform::detail::StoreFormat kStoreFormat{"ORVAN-SPOOLER", 1};

// Reads what is well formed; a damaged line is skipped, and what this version
// does not know is kept in `unknownFields` and `unknownRecords`.
Contents parse(const platform::detail::StoreText& text);
// The records of the store (without its header).
std::string serialize(const Contents& contents);

// update's answer for a change that leaves the store as it is: one made
// elsewhere (the registry) that must not come between the store's writers.
inline constexpr DWORD kStoreLeftAsItIs = ~DWORD{0};

// Applies `change` to the store under its lock: `change` answers
// ERROR_SUCCESS to write the store back, kStoreLeftAsItIs, or the error that
// refuses the change. Returns that answer, or why the store could not be written
// (ERROR_LOCK_VIOLATION when another writer kept its lock past the wait;
// ERROR_INVALID_DATA for a file that is not the spooler's store, which is
// never written over).
template <class Change>
DWORD update(Change change) {
  DWORD answer = ERROR_SUCCESS;
  const int error = platform::detail::editStore(storeFile(), kStoreFormat,
                                                [&](const platform::detail::StoreText& text, std::string& records) {
                                                  Contents contents = parse(text);
                                                  answer = change(contents);
                                                  if (answer == ERROR_SUCCESS) records = serialize(contents);
                                                  return answer == ERROR_SUCCESS;
                                                });
  return answer != ERROR_SUCCESS ? answer : errorFromErrno(error);
}

}  // namespace platform::spooler::detail
