// Starting a child process: shared by CreateProcessW and the shell's launch.
#pragma once

#include <platform/ext.h>
#include <win/base.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

// Starts `program` with `arguments` as its whole argument vector, in the held
// `folder` (the current folder when none), with the caller's environment and
// this machine. Only a whole ELF program starts (ERROR_BAD_EXE_FORMAT for a
// script, a program cut short, a shared library), and the file checked is
// the one started. Returns a handle that is signalled when the child ends
// (see GetExitCodeProcess), or null with the last error set.
HANDLE start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
             const ext::Descriptor& folder, DWORD& processId);

// The real program for a Windows program path (platform::programFile), or
// empty with the last error set: ERROR_BAD_EXE_FORMAT for a file that is no
// program (a document), ERROR_FILE_NOT_FOUND otherwise.
std::filesystem::path resolve(std::wstring_view windowsPath);

// The real program that a command line names when no application name is
// given (its first entry; an unquoted one with blanks as Windows reads it,
// win/process.h), or empty with the last error set as resolve sets it.
std::filesystem::path resolveCommandLine(std::wstring_view commandLine);

// The real folder a child is to run in, held open (O_PATH): none (-1) for none
// given (the caller's current folder), nullopt with ERROR_DIRECTORY for one
// that names no folder (a UNC path, a missing folder, a file, a link that
// leaves its drive).
std::optional<ext::Descriptor> workingFolder(LPCWSTR windowsFolder);

}  // namespace platform::process
