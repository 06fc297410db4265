// The layer's own view of files: where a Windows path lies on the real file
// system and back, and the settings tests give the file functions.
#pragma once

#include <win/files.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The real path that a Windows path names (empty for a path that names no
// file, such as a UNC path). Existing components are matched without regard
// to case.
std::filesystem::path hostPath(std::wstring_view windowsPath);
// The Windows path of a real path (the inverse of hostPath).
std::wstring windowsPath(const std::filesystem::path& hostPath);
// The real folder behind a drive letter.
std::filesystem::path driveRoot(wchar_t letter);

// Opens a real file without following a link in its last component (O_NOFOLLOW,
// O_CLOEXEC added to `flags`), as every temporary file must be opened; callers
// creating a file add O_CREAT | O_EXCL. Returns the descriptor or -1 (errno).
int openNoFollow(const std::filesystem::path& path, int flags, unsigned mode = 0600);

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

}  // namespace platform
