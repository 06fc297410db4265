// Starting a child process: shared by CreateProcessW and the shell's launch.
#pragma once

#include <win/base.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::process {

// Starts `program` with `arguments` as its whole argument vector, in `folder`
// (the current folder when empty), with the caller's environment and this
// machine. Returns a handle that is signalled when the child ends (see
// GetExitCodeProcess), or null with the last error set.
HANDLE start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
             const std::filesystem::path& folder, DWORD& processId);

// The real program for a Windows program path, or empty with the last error
// set (ERROR_FILE_NOT_FOUND).
std::filesystem::path resolve(std::wstring_view windowsPath);

}  // namespace platform::process
