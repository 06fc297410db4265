// The spooler's store file: its text form and its place.
#pragma once

#include "../files/atomic.h"

#include <platform/spooler.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::spooler::detail {

std::filesystem::path storeFile();

// Reads what is well formed; a damaged line is skipped, and fields this
// version does not know are ignored, so that a newer store still reads.
Contents parse(std::string_view text);
std::string serialize(const Contents& contents);

// Applies `change` to the store under its lock; false when `change` refuses
// (returns false) or the store cannot be written.
template <class Change>
bool update(Change change) {
  bool accepted = false;
  const int error = platform::detail::editFile(storeFile(), [&](std::string& bytes) {
    Contents contents = parse(bytes);
    accepted = change(contents);
    if (accepted) bytes = serialize(contents);
    return accepted;
  });
  return accepted && error == 0;
}

}  // namespace platform::spooler::detail
