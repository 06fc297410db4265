// The program's own folders: module files, temporary folder, Windows folder
// and the known folders of the shell.
#include "beneath.h"
#include "paths.h"

#include <platform/files.h>
#include <platform/loader.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/loader.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Windows' rule for folder queries: the length when the text fits (with its
// terminator), else the size needed, terminator included.
DWORD copyFolderText(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = L'\0';
  return static_cast<DWORD>(text.size());
}

std::string userName() {
  std::vector<char> scratch(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found) {
    // A folder of the profile is named after it: only a name with a Windows
    // form of its own, so that the profile's folders given out name them.
    std::string name = found->pw_name;
    if (name.find('/') == std::string::npos && platform::detail::isListableName(name)) return name;
  }
  return "user";
}

// A folder below drive C's root; nullopt, with the last error set, when the
// machine state cannot be had.
std::optional<fs::path> onDriveC(const fs::path& below) {
  auto folder = platform::driveRoot(L'C');
  if (!folder) {
    SetLastError(platform::errorFromErrno(errno));
    return std::nullopt;
  }
  return *folder / below;
}

// The user's profile on drive C, as Windows lays it out.
std::optional<fs::path> userFolder(const char* below) { return onDriveC(fs::path("Users") / userName() / below); }

// Made as every folder of the layer is: never through a link off its drive.
fs::path makeFolder(const fs::path& folder) {
  platform::detail::makeFolders(folder);
  return folder;
}

// A folder only this user may enter: created 0700, and refused when it is a
// link or belongs to someone else.
bool makePrivateFolder(const fs::path& folder) {
  platform::detail::makeFolders(folder.parent_path());
  const platform::detail::Place place = platform::detail::placeOf(folder);
  if (!place) return false;
  const int at = place.folder.get();
  if (::mkdirat(at, place.name.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::fstatat(at, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid())
    return false;
  return ::fchmodat(at, place.name.c_str(), 0700, AT_SYMLINK_NOFOLLOW) == 0;
}

// The private temporary folder's Windows path: the layer's setting, else the
// profile's, else, when a link in the profile leaves the drive, the Windows
// folder's; each only as a private folder whose path is given out faithfully.
// nullopt when none is.
std::optional<std::wstring> tempFolder() {
  std::vector<fs::path> candidates;
  if (const char* chosen = std::getenv("PLATFORM_TEMP_DIR"); chosen && *chosen) candidates.emplace_back(chosen);
  for (const auto& folder : {userFolder("AppData/Local/Temp"), onDriveC("Windows/Temp")})
    if (folder) candidates.push_back(*folder);
  for (const fs::path& folder : candidates)
    if (const auto text = platform::detail::faithfulWindowsPath(folder); text && makePrivateFolder(folder)) return text;
  return std::nullopt;
}

// A folder's Windows path as the folder queries give it: nullopt, with the
// last error set, for a folder without a faithful one.
std::optional<std::wstring> givenOut(const fs::path& folder) {
  auto text = platform::detail::faithfulWindowsPath(folder);
  if (!text) SetLastError(ERROR_INVALID_NAME);
  return text;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD nSize) {
  const fs::path file = platform::modulePath(module);
  if (file.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const auto given = givenOut(file);
  if (!given) return 0;
  const std::wstring& text = *given;
  if (!buffer || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::size_t copied = std::min<std::size_t>(text.size(), nSize - 1);
  std::copy_n(text.begin(), copied, buffer);
  buffer[copied] = L'\0';
  if (copied < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(copied);
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR buffer) {
  const auto folder = tempFolder();
  if (!folder) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return copyFolderText(*folder + L"\\", buffer, nBufferLength);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT nSize) {
  const auto windows = onDriveC("Windows");
  if (!windows) return 0;
  const auto folder = givenOut(makeFolder(*windows));
  return folder ? copyFolderText(*folder, buffer, nSize) : 0;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL) {
  std::optional<fs::path> folder;
  switch (csidl & 0xFF) {
    case CSIDL_PERSONAL:
      folder = userFolder("Documents");
      break;
    case CSIDL_LOCAL_APPDATA:
      folder = userFolder("AppData/Local");
      break;
    case CSIDL_COMMON_APPDATA:
      folder = onDriveC("ProgramData");
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!folder) return FALSE;
  const auto given = givenOut(makeFolder(*folder));
  if (!given) return FALSE;
  const std::wstring& text = *given;
  if (copyFolderText(text, path, MAX_PATH) != text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}
