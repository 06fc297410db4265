// Where a call that changes a file reaches it: the file's folder, held open,
// reached on a drive (A: to Y:) without passing through a link that leaves
// the drive's folder, and the file's name there. The calls then act on the
// held folder (mkdirat, unlinkat, renameat2, openat with O_NOFOLLOW...), so a
// link swapped in on the way after the walk changes nothing.
#pragma once

#include <platform/ext.h>
#include <win/base.h>

#include <filesystem>
#include <string>

namespace platform::detail {

using ext::Descriptor;

struct Place {
  Descriptor folder;  // O_PATH
  std::string name;   // the file's name in the folder
  int error = 0;      // why there is none: ENOENT or ENOTDIR (a folder on the way is missing),
                      // EACCES (a link leaves the drive, the drive's folder is a link, a root itself)
  explicit operator bool() const { return error == 0; }
  // The file as a real path through the held folder, for calls that take a
  // path (/proc/self/fd/<folder>/<name>).
  std::filesystem::path path() const;
};

// The place of a real path, its last component itself (not followed). On a
// drive the walk starts at the drive's folder, itself never a link, and
// follows a link on the way only while it stays on the drive (a relative
// target or an absolute one inside the drive's folder); elsewhere (Z:) the
// folder is opened as the system finds it.
Place placeOf(const std::filesystem::path& host);

// The place of the file a real path names with a link in its last component
// followed too, on a drive while it stays there (a write that replaces the
// file a link names: INI files).
Place placeOfTarget(const std::filesystem::path& host);

// The folder a real path names, held (O_PATH), reached as placeOfTarget
// reaches a file, a drive's root and Z:'s ("/") included; none where there is
// none (missing, no folder, a link that leaves its drive).
Descriptor holdFolder(const std::filesystem::path& host);

// Makes a real folder with its parents, each placed afresh from the drive's
// folder (or from "/" elsewhere), so that a link on the way is followed only
// while it stays on the drive. Returns 0 (also when they were there) or an
// errno.
int makeFolders(const std::filesystem::path& host);

// The Win32 error of a place not reached: ERROR_PATH_NOT_FOUND for a folder
// missing on the way, ERROR_ACCESS_DENIED for a link that leaves the drive.
DWORD placeError(int error);

// The place of a Windows path; false, with the last error set, for a path
// that names none.
bool placeWindowsPath(LPCWSTR path, Place& place);

}  // namespace platform::detail
