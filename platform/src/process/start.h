// Starting a child process: shared by CreateProcessW and the shell's launch.
#pragma once

#include <win/base.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

// Starts `program` with `arguments` as its whole argument vector, in `folder`
// (the current folder when empty), with the caller's environment and this
// machine. Returns a handle that is signalled when the child ends (see
// GetExitCodeProcess), or null with the last error set.
HANDLE start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
             const std::filesystem::path& folder, DWORD& processId);

// The real program for a Windows program path (platform::programFile), or
// empty with the last error set: ERROR_BAD_EXE_FORMAT for a file that is no
// program (a document), ERROR_FILE_NOT_FOUND otherwise.
std::filesystem::path resolve(std::wstring_view windowsPath);

// The real program that a command line names when no application name is
// given (its first entry; an unquoted one with blanks as Windows reads it,
// win/process.h), or empty with the last error set as resolve sets it.
std::filesystem::path resolveCommandLine(std::wstring_view commandLine);

// The real folder a child is to run in: empty for none given (the caller's
// current folder), nullopt with ERROR_DIRECTORY for one that names no folder
// (a UNC path, a missing folder, a file).
std::optional<std::filesystem::path> workingFolder(LPCWSTR windowsFolder);

}  // namespace platform::process
