// The spooler's store file: its text form and its place.
#pragma once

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

}  // namespace platform::spooler::detail
