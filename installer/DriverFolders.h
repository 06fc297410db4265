// Which folders the scanner driver's removal may delete, and the deletion.
//
// An INF's DelDirs entries are deleted only when they lie below a folder the
// driver package owns (an allow-list): the maker's folders under Program
// Files, Program Files (x86), ProgramData and the Windows twain_32 folder,
// and the INF's own destination folders that name the maker. A root itself
// is never deleted, nor anything on another drive than the Windows folder's
// (Z: is the whole of the real machine), nor anything reached through a
// link: the deletion walks from the drive's root on folder descriptors that
// refuse links, so a link swapped in after the check is not followed either.
#pragma once

#include <win/cstring.h>
#include <win/setupapi.h>

#include <vector>

// The folders the driver package owns, for an open INF (or none).
std::vector<CString> DriverOwnedRoots(HINF inf);

// Whether `folder` is an absolute path ("X:\a\b", no ".", ".." or empty part,
// no further ':') on the Windows folder's drive, strictly below one of `roots`.
bool IsDeletableDriverFolder(const CString& folder, const std::vector<CString>& roots);

// Deletes a folder with everything in it, walking through no link: a link on
// the way to the folder leaves everything alone, a link inside it is deleted
// as a link. A file that cannot be deleted is renamed "<name>.tmp" and marked
// for deletion at restart. True when the folder itself was removed.
bool DeleteDirectoryTree(const CString& folder);
