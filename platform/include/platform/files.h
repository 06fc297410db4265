// The layer's own view of files: where a Windows path lies on the real file
// system and back, and the settings tests give the file functions.
#pragma once

#include <platform/ext.h>
#include <win/files.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// hostPath and openNoFollow are the programs' extensions (platform/ext.h).
using ext::hostPath;
using ext::openNoFollow;

// The Windows path of a real path (the inverse of hostPath).
std::wstring windowsPath(const std::filesystem::path& hostPath);
// The real folder behind a drive letter; nullopt, with errno, when the
// machine state (which holds the drives but Z:) cannot be had.
std::optional<std::filesystem::path> driveRoot(wchar_t letter);

// The Win32 error for an errno value of a file operation.
DWORD errorFromErrno(int error);

// Makes GetDiskFreeSpaceExW report `bytes` free on a drive (tests of the
// system's disk-space checks); nullopt returns to the real figure.
void setDiskFreeSpace(wchar_t drive, std::optional<std::uint64_t> bytes);

// Moves recorded with MOVEFILE_DELAY_UNTIL_REBOOT, in order: source and target
// (an empty target asks for deletion).
struct PendingMove {
  std::wstring from;
  std::wstring to;
};
std::vector<PendingMove> pendingRebootMoves();

// The memory the INI functions hold for files kept parsed (tests of their
// bound).
std::size_t parsedIniBytes();

}  // namespace platform
