// The trace's word on a file the layer will not take (a store, a registry
// hive, an INI file past its bound): each file and reason named once a
// process, so that a program that reads it on and on (a poll, a read per
// window) says why once rather than flooding the trace.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform::detail {

// Traces "[platform] <file> <why>" unless this process traced that line
// before.
void traceRefusedFile(const std::filesystem::path& file, std::string_view why);

// Why a failed read of a machine-state file (readWholeFile, atomic.h) refused
// it, for the trace: anything but a regular file within the store bound.
// Empty for a failure that is no refusal of the file (missing, access,
// descriptors, memory).
std::string_view refusalOf(int readError);

}  // namespace platform::detail
