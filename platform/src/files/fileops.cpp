// File and folder operations under Windows names and Windows error codes.
#include "atomic.h"
#include "filetime.h"
#include "nocase.h"
#include "reboot_moves.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/utf8.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace platform {

FILETIME detail::toFileTime(const struct timespec& time) {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
  const std::uint64_t ticks = kUnixEpoch + static_cast<std::uint64_t>(time.tv_sec) * 10000000ULL +
                              static_cast<std::uint64_t>(time.tv_nsec) / 100;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

int ext::openNoFollow(const fs::path& path, int flags, unsigned mode) {
  return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

DWORD errorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
      return error == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EBADMSG:  // a file that is not what it should be (a store not recognised)
      return ERROR_INVALID_DATA;
    default:
      return ERROR_GEN_FAILURE;
  }
}

namespace {

bool present(const fs::path& path, struct stat* st = nullptr) {
  struct stat local {};
  return ::lstat(path.c_str(), st ? st : &local) == 0;
}

// Sets the last error for a failed call and returns FALSE. A missing file
// whose folder is missing too is a missing path, as Windows reports it.
BOOL fail(int error, const fs::path& path = {}) {
  DWORD code = errorFromErrno(error);
  if (error == ENOENT && !path.empty() && !present(path.parent_path())) code = ERROR_PATH_NOT_FOUND;
  SetLastError(code);
  return FALSE;
}

BOOL succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The real path of an argument, or empty (the error set) when it names none.
fs::path argument(LPCWSTR path) {
  fs::path host = path ? hostPath(path) : fs::path{};
  if (host.empty()) SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
  return host;
}

// Copies a regular file to another file system: into a new file beside the
// target first, so that a full disk never leaves a partial target.
int copyAcross(const fs::path& from, const fs::path& to, bool replace) {
  const int in = openNoFollow(from, O_RDONLY);
  if (in < 0) return errno;
  fs::path temp;
  const int out = detail::createBeside(to, temp);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && !error;) {
      const ssize_t put = ::write(out, chunk + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error) break;
  }
  struct stat st {};
  if (!error && ::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 07777);
  if (!error && ::fsync(out) != 0) error = errno;
  ::close(in);
  // The temporary stays locked (createBeside) until it is renamed or removed,
  // so that no other writer's sweep takes it on the way.
  if (!error) {
    if (replace) {
      if (::rename(temp.c_str(), to.c_str()) != 0) error = errno;
    } else if (::link(temp.c_str(), to.c_str()) != 0) {
      error = errno;
    }
  }
  if (error || !replace) ::unlink(temp.c_str());
  ::close(out);  // after fsync, nothing of the write is left to report
  if (!error) ::unlink(from.c_str());
  return error;
}

// Places `from` at `to` without replacing anything there.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Windows wildcards: '*' any run, '?' one character; a final ".*" also
// matches a name without an extension.
bool matchesWildcard(std::wstring_view pattern, std::wstring_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == L'*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (matchesWildcard(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (pattern == L".*" && name.empty()) return true;
  if (name.empty()) return false;
  if (pattern[0] != L'?' && !detail::equalsNoCase(pattern.substr(0, 1), name.substr(0, 1))) return false;
  return matchesWildcard(pattern.substr(1), name.substr(1));
}

DWORD attributesOf(const std::string& name, const struct stat& st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISLNK(st.st_mode)) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

WIN32_FIND_DATAW findEntry(const std::string& name, const struct stat& st) {
  WIN32_FIND_DATAW data{};
  data.dwFileAttributes = attributesOf(name, st);
  data.ftCreationTime = detail::toFileTime(st.st_ctim);
  data.ftLastAccessTime = detail::toFileTime(st.st_atim);
  data.ftLastWriteTime = detail::toFileTime(st.st_mtim);
  const auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  const std::wstring wide = fromUtf8(name).substr(0, MAX_PATH - 1);
  std::copy(wide.begin(), wide.end(), data.cFileName);
  return data;
}

struct FindState {
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
};

std::mutex findMutex;
std::set<FindState*> openFinds;

// Removes a search from the table; null when the handle is not one.
std::unique_ptr<FindState> takeFind(HANDLE handle) {
  std::lock_guard lock(findMutex);
  auto it = openFinds.find(static_cast<FindState*>(handle));
  if (it == openFinds.end()) return nullptr;
  std::unique_ptr<FindState> state(*it);
  openFinds.erase(it);
  return state;
}

std::mutex freeSpaceMutex;
std::map<wchar_t, std::uint64_t> freeSpaceOverrides;

std::optional<std::uint64_t> freeSpaceOverride(const fs::path& host) {
  const wchar_t drive = static_cast<wchar_t>(std::towupper(windowsPath(host)[0]));
  std::lock_guard lock(freeSpaceMutex);
  const auto it = freeSpaceOverrides.find(drive);
  if (it == freeSpaceOverrides.end()) return std::nullopt;
  return it->second;
}

}  // namespace

void setDiskFreeSpace(wchar_t drive, std::optional<std::uint64_t> bytes) {
  std::lock_guard lock(freeSpaceMutex);
  drive = static_cast<wchar_t>(std::towupper(drive));
  if (bytes)
    freeSpaceOverrides[drive] = *bytes;
  else
    freeSpaceOverrides.erase(drive);
}

}  // namespace platform

using platform::argument;
using platform::fail;
using platform::succeed;

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  const fs::path host = argument(path);
  if (host.empty()) return FALSE;
  if (::mkdir(host.c_str(), 0777) == 0) return succeed();
  return fail(errno == ENOENT ? ENOTDIR : errno);
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const void*) {
  // Only a full path says where the folders go.
  const bool full = path && ((path[0] && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                             path[0] == L'\\' || path[0] == L'/');
  if (!full) {
    SetLastError(ERROR_BAD_PATHNAME);
    return static_cast<int>(ERROR_BAD_PATHNAME);
  }
  const fs::path host = argument(path);
  if (host.empty()) return static_cast<int>(GetLastError());
  struct stat st {};
  if (platform::present(host, &st)) {
    const DWORD error = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    SetLastError(error);
    return static_cast<int>(error);
  }
  std::error_code ec;
  fs::create_directories(host, ec);
  const DWORD error = ec ? platform::errorFromErrno(ec.value()) : ERROR_SUCCESS;
  SetLastError(error);
  return static_cast<int>(error);
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  const fs::path host = argument(path);
  if (host.empty()) return FALSE;
  return ::rmdir(host.c_str()) == 0 ? succeed() : fail(errno, host);
}

BOOL DeleteFileW(LPCWSTR path) {
  const fs::path host = argument(path);
  if (host.empty()) return FALSE;
  struct stat st {};
  if (!platform::present(host, &st)) return fail(ENOENT, host);
  // A folder, or a read-only file, is not deleted by this call on Windows.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) return fail(EACCES);
  return ::unlink(host.c_str()) == 0 ? succeed() : fail(errno, host);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    const int error = platform::detail::recordRebootMove(from ? from : L"", to ? to : L"");
    return error ? fail(error) : succeed();
  }
  const fs::path source = argument(from);
  if (source.empty()) return FALSE;
  const fs::path target = argument(to);
  if (target.empty()) return FALSE;
  struct stat st {};
  if (!platform::present(source, &st)) return fail(ENOENT, source);
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  int error =
      replace ? (::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno) : platform::renameNoReplace(source, target);
  if (error == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) {
      SetLastError(17);  // ERROR_NOT_SAME_DEVICE
      return FALSE;
    }
    error = platform::copyAcross(source, target, replace);
  }
  return error ? fail(error, target) : succeed();
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

DWORD GetFileAttributesW(LPCWSTR path) {
  const fs::path host = argument(path);
  struct stat st {};
  if (host.empty()) return INVALID_FILE_ATTRIBUTES;
  if (::stat(host.c_str(), &st) != 0) {
    fail(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat link {};
  const bool isLink = ::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return platform::attributesOf(host.filename().string(), st) | (isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  const fs::path host = argument(path);
  struct stat st {};
  if (host.empty()) return FALSE;
  if (::stat(host.c_str(), &st) != 0) return fail(errno, host);
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                                                             : (st.st_mode | S_IWUSR);
  return ::chmod(host.c_str(), mode & 07777) == 0 ? succeed() : fail(errno, host);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  const fs::path host = directory ? argument(directory) : fs::current_path();
  if (host.empty()) return FALSE;
  struct statvfs vfs {};
  if (::statvfs(host.c_str(), &vfs) != 0) return fail(errno == ENOENT ? ENOTDIR : errno);  // a missing folder
  std::uint64_t available = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
  std::uint64_t free = std::uint64_t{vfs.f_bfree} * vfs.f_frsize;
  if (const auto forced = platform::freeSpaceOverride(host)) available = free = *forced;
  if (freeToCaller) freeToCaller->QuadPart = available;
  if (total) total->QuadPart = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
  if (totalFree) totalFree->QuadPart = free;
  return succeed();
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring text = pattern;
  const auto cut = text.find_last_of(L"\\/");
  const std::wstring folderText = cut == std::wstring::npos ? L"." : text.substr(0, cut + 1);
  const std::wstring namePattern = cut == std::wstring::npos ? text : text.substr(cut + 1);
  const fs::path folder = platform::hostPath(folderText);
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto state = std::make_unique<platform::FindState>();
  std::vector<std::string> names;
  if (folder != folder.root_path()) names = {".", ".."};
  std::vector<std::string> children;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path().filename().string());
  std::sort(children.begin(), children.end(), [](const std::string& a, const std::string& b) {
    return platform::detail::foldCase(platform::fromUtf8(a)) < platform::detail::foldCase(platform::fromUtf8(b));
  });
  names.insert(names.end(), children.begin(), children.end());
  for (const auto& name : names) {
    struct stat entry {};
    // Links are listed as what they are, never as the folder they point to,
    // so that walking a tree does not leave it.
    if (!platform::matchesWildcard(namePattern, platform::fromUtf8(name)) ||
        ::lstat((folder / name).c_str(), &entry) != 0)
      continue;
    state->entries.push_back(platform::findEntry(name, entry));
  }
  if (state->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = state->entries[state->next++];
  std::lock_guard lock(platform::findMutex);
  platform::openFinds.insert(state.get());
  SetLastError(ERROR_SUCCESS);
  return state.release();
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  std::lock_guard lock(platform::findMutex);
  auto it = platform::openFinds.find(static_cast<platform::FindState*>(find));
  if (it == platform::openFinds.end() || !data) return fail(EBADF);
  platform::FindState& state = **it;
  if (state.next >= state.entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = state.entries[state.next++];
  return succeed();
}

BOOL FindClose(HANDLE find) {
  if (!platform::takeFind(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return succeed();
}
