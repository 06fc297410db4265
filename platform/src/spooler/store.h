// The spooler's store file: its text form and its place.
#pragma once

#include "../files/store_text.h"

#include <platform/spooler.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::spooler::detail {

std::filesystem::path storeFile();
inline constexpr platform::detail::StoreFormat kStoreFormat{"ORVAN-SPOOLER", 1};

// Reads what is well formed; a damaged line is skipped, and what this version
// does not know is kept in `unknownFields` and `unknownRecords`.
Contents parse(const platform::detail::StoreText& text);
// The records of the store (without its header).
std::string serialize(const Contents& contents);

// Applies `change` to the store under its lock; false when `change` refuses
// (returns false) or the store cannot be written (a file that is not the
// spooler's store is never written over).
template <class Change>
bool update(Change change) {
  bool accepted = false;
  const int error = platform::detail::editStore(storeFile(), kStoreFormat,
                                                [&](const platform::detail::StoreText& text, std::string& records) {
                                                  Contents contents = parse(text);
                                                  accepted = change(contents);
                                                  if (accepted) records = serialize(contents);
                                                  return accepted;
                                                });
  return accepted && error == 0;
}

}  // namespace platform::spooler::detail
