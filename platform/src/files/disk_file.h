// Disk files behind CreateFileW: any path that names no device interface.
#pragma once

#include <win/fileio.h>

#include <optional>

namespace platform::detail {

// Opens or creates the disk file a Windows path names, as CreateFileW does.
HANDLE openDiskFile(LPCWSTR path, DWORD access, DWORD disposition);

// ReadFile and WriteFile on a disk-file handle; nothing for another handle.
std::optional<BOOL> readDiskFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read);
std::optional<BOOL> writeDiskFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written);

}  // namespace platform::detail
