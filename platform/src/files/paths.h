// The mapping of Windows paths for the layer's own file functions: why a path
// names no file, which names Windows takes, the current folder, and which
// drive a real path lies on. The rules are in win/files.h.
#pragma once

#include <win/base.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::detail {

// A Windows path's real path, or why it names none: ERROR_INVALID_NAME (a
// name Windows refuses), ERROR_FILE_NOT_FOUND (a UNC or device path),
// ERROR_PATH_NOT_FOUND (a path that counts from the current folder while
// there is none), or the error of a folder on the way whose names could not
// be read to find the spelling of the next.
struct MappedPath {
  std::filesystem::path host;
  DWORD error = ERROR_SUCCESS;
};
MappedPath mapPath(std::wstring_view windowsPath);

// Whether a real file name is listed: only a name that Windows takes as it
// stands, so that the folder + the listed name names that very file (not one
// holding '\', a character Windows refuses, a trailing dot or space, a device
// name, or bytes that are not UTF-8).
bool isListableName(std::string_view hostName);

// The Windows path the layer gives out for a real path (a module's file, a
// folder): only when each of its names has a Windows form of its own, so that
// the path given back names the same file; nullopt otherwise ("x." would name
// "x", "a:b" nothing).
std::optional<std::wstring> faithfulWindowsPath(const std::filesystem::path& host);

// The current folder (the process's own); nullopt once it has been removed.
std::optional<std::filesystem::path> currentFolder();

// A real path on one of the drives A: to Y:: the drive's folder and the path
// below it (lexically normal, possibly empty).
struct OnDrive {
  wchar_t letter;
  std::filesystem::path root;
  std::filesystem::path below;
};
// The drive an absolute real path lies on, by its text (the machine-state
// folder as the layer names it, or as the kernel does, links resolved);
// nullopt for a path elsewhere (Z:).
std::optional<OnDrive> onDrive(const std::filesystem::path& host);

}  // namespace platform::detail
