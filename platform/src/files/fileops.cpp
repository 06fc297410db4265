// File and folder operations under Windows names and Windows error codes.
#include "atomic.h"
#include "beneath.h"
#include "filetime.h"
#include "folder_names.h"
#include "nocase.h"
#include "paths.h"
#include "reboot_moves.h"
#include "wildcard.h"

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

// Counts 100-ns ticks from the FILETIME epoch: seconds times 10,000,000 plus nanoseconds divided
// by 100, truncated, so tv_sec 1 and tv_nsec 250 add 10,000,002 to kUnixEpoch.
FILETIME detail::toFileTime(const struct timespec& time) {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;
  const std::uint64_t ticks = kUnixEpoch + static_cast<std::uint64_t>(time.tv_sec) * 10000000ULL +
                              static_cast<std::uint64_t>(time.tv_nsec) / 100;
  // The low 32 bits go in the first member and the high 32 bits in the second, FILETIME's low and
  // high halves.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A negative value holds nothing, so wrapping a failed open in a Descriptor closes nothing.
ext::Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens the last component without following a link there, from the folder placeOf holds, so a
// drive path is never led off its drive on the way; when there is no place, errno carries the
// place's error and -1 is returned, as open does.
int ext::openNoFollow(const fs::path& path, int flags, unsigned mode) {
  const detail::Place place = detail::placeOf(path);
  if (!place) {
    errno = place.error;
    return -1;
  }
  return ::openat(place.folder.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Maps an errno to the nearest Win32 error, and anything unlisted to ERROR_GEN_FAILURE; ENOENT
// means a missing file, so callers that mean a missing folder pass ENOTDIR to get
// ERROR_PATH_NOT_FOUND.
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
      // EEXIST and ENOTEMPTY share a case; the test inside tells them apart.
      return error == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    // ELOOP also comes from O_NOFOLLOW meeting a link, which is reported as access denied.
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EWOULDBLOCK:  // a lock another kept (kLockHeld)
      return ERROR_LOCK_VIOLATION;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EBADMSG:  // a file that is not what it should be (a store not recognised)
      return ERROR_INVALID_DATA;
    default:
      return ERROR_GEN_FAILURE;
  }
}

namespace {

// Windows' longest path (a "\\?\" one) and longest name.
constexpr std::size_t kMaxPathCharacters = 32767;
constexpr std::size_t kMaxNameCharacters = 255;

// Sets the last error for a failed call and returns FALSE.
BOOL fail(int error) {
  SetLastError(errorFromErrno(error));
  return FALSE;
}

// A reading call's failure: a missing file whose folder is missing too is a
// missing path, as Windows reports it.
BOOL failReading(int error, const fs::path& path) {
  // For example a missing C:\gone\a.txt whose folder C:\gone is missing too gives
  // ERROR_PATH_NOT_FOUND; with the folder there it gives ERROR_FILE_NOT_FOUND.
  struct stat st {};
  if (error == ENOENT && ::stat(path.parent_path().c_str(), &st) != 0) error = ENOTDIR;
  return fail(error);
}

BOOL succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The real path of an argument, or empty (the error set) when it names none.
fs::path argument(LPCWSTR path) {
  // A null path is ERROR_INVALID_PARAMETER; an unmappable one sets the mapping's error, so callers
  // only test for empty and return.
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  detail::MappedPath mapped = detail::mapPath(path);
  if (mapped.host.empty()) SetLastError(mapped.error);
  return std::move(mapped.host);
}

// Copies a regular file to another file system: into a new file beside the
// target first, so that a full disk never leaves a partial target.
int copyAcross(const fs::path& from, const fs::path& to, bool replace) {
  // The source is opened without following a final link, then copied in 64 KiB chunks with EINTR
  // retried, its permission bits copied and the data synced before the temporary takes the
  // target's name.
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
    // Writes until the whole chunk is out: a short write advances `done`, EINTR retries, any other
    // failure ends both loops.
    for (ssize_t done = 0; done < got && !error;) {
      const ssize_t put = ::write(out, chunk + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error) break;
  }
  struct stat st {};
  // The source's permission bits are copied; a failing fchmod leaves the default mode and does not
  // fail the copy.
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
  detail::closeUnlocked(out);  // after fsync, nothing of the write is left to report
  // The source goes only once the target is in place, so a move across file systems is a copy then
  // a delete, and a failed copy leaves the source whole.
  if (!error) ::unlink(from.c_str());
  return error;
}

// Moves a file from one place to another, replacing what is there only when
// told. Returns 0 or an errno.
int moveBetween(const detail::Place& from, const detail::Place& to, bool replace) {
  // Both names are relative to held folders; an EXDEV result is returned as is so the caller can
  // copy across instead.
  const int source = from.folder.get(), target = to.folder.get();
  if (replace) return ::renameat(source, from.name.c_str(), target, to.name.c_str()) == 0 ? 0 : errno;
  return detail::renameNoReplace(source, from.name.c_str(), target, to.name.c_str());
}

DWORD attributesOf(const std::string& name, const struct stat& st) {
  // A folder or an archive; read-only when the owner may not write; hidden for a dot name but not
  // "." or ".." (".profile" is ARCHIVE | HIDDEN); a reparse point for a link.
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISLNK(st.st_mode)) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

WIN32_FIND_DATAW findEntry(const std::string& name, const struct stat& st) {
  WIN32_FIND_DATAW data{};
  data.dwFileAttributes = attributesOf(name, st);
  // The inode change time stands in for the creation time.
  data.ftCreationTime = detail::toFileTime(st.st_ctim);
  data.ftLastAccessTime = detail::toFileTime(st.st_atim);
  data.ftLastWriteTime = detail::toFileTime(st.st_mtim);
  const auto size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  // The name is cut to MAX_PATH - 1 wide characters; `data` starts zeroed, so cFileName stays
  // terminated.
  const std::wstring wide = fromUtf8(name).substr(0, MAX_PATH - 1);
  std::copy(wide.begin(), wide.end(), data.cFileName);
  return data;
}

// The whole listing is taken at FindFirstFileW; `next` indexes the entry to hand out next, and the
// state's address is the find handle itself.
struct FindState {
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
};

// Guards openFinds: a handle is looked up in the set before use, so one not issued here, or
// already closed, is refused rather than dereferenced.
std::mutex findMutex;
std::set<FindState*> openFinds;

// Removes a search from the table; null when the handle is not one.
std::unique_ptr<FindState> takeFind(HANDLE handle) {
  std::lock_guard lock(findMutex);
  auto it = openFinds.find(static_cast<FindState*>(handle));
  if (it == openFinds.end()) return nullptr;
  // Ownership leaves the table here, so a second FindClose on the same handle finds nothing.
  std::unique_ptr<FindState> state(*it);
  openFinds.erase(it);
  return state;
}

std::mutex freeSpaceMutex;
// Forced free bytes per drive letter, keyed in upper case.
std::map<wchar_t, std::uint64_t> freeSpaceOverrides;

std::optional<std::uint64_t> freeSpaceOverride(const fs::path& host) {
  // The drive letter is the first character of the host path's Windows form, upper-cased to match
  // setDiskFreeSpace's keys.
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
  // A value sets the drive's override, nullopt removes it.
  if (bytes)
    freeSpaceOverrides[drive] = *bytes;
  else
    freeSpaceOverrides.erase(drive);
}

bool ext::replaceFileContent(std::wstring_view path, std::string_view bytes) {
  detail::Place place;
  if (!detail::placeWindowsPath(std::wstring(path).c_str(), place)) return false;
  // Writes through /proc/self/fd/<folder>/<name>, so the new content lands in the folder reached
  // on the drive.
  const int error = detail::replaceFile(place.path(), bytes);
  return error ? fail(error) : succeed();
}

}  // namespace platform

using platform::argument;
using platform::fail;
using platform::succeed;
using platform::detail::Place;
using platform::detail::placeWindowsPath;

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  Place place;
  if (!placeWindowsPath(path, place)) return FALSE;
  if (::mkdirat(place.folder.get(), place.name.c_str(), 0777) == 0) return succeed();
  // ENOENT from mkdirat means a parent is missing, which Windows reports as a missing path.
  return fail(errno == ENOENT ? ENOTDIR : errno);
}

// Returns the error as well as setting it. A path counts as full only with a drive letter, colon
// and separator, or a leading separator: "C:dir" or "dir" gives ERROR_BAD_PATHNAME.
int SHCreateDirectoryExW(HWND, LPCWSTR path, const void*) {
  const auto answer = [](DWORD error) {
    SetLastError(error);
    return static_cast<int>(error);
  };
  // Only a full path says where the folders go.
  const bool full = path && ((path[0] && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                             path[0] == L'\\' || path[0] == L'/');
  if (!full) return answer(ERROR_BAD_PATHNAME);
  const fs::path host = argument(path);
  if (host.empty()) return static_cast<int>(GetLastError());
  // stat follows links: an existing folder gives ERROR_ALREADY_EXISTS, anything else there
  // ERROR_FILE_EXISTS, before any folder is made.
  if (struct stat st{}; ::stat(host.c_str(), &st) == 0)
    return answer(S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
  const int error = platform::detail::makeFolders(host);
  return answer(error ? platform::detail::placeError(error) : ERROR_SUCCESS);
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  Place place;
  if (!placeWindowsPath(path, place)) return FALSE;
  // AT_REMOVEDIR removes only a folder; a non-empty one gives ENOTEMPTY, ERROR_DIR_NOT_EMPTY.
  return ::unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) == 0 ? succeed() : fail(errno);
}

BOOL DeleteFileW(LPCWSTR path) {
  Place place;
  if (!placeWindowsPath(path, place)) return FALSE;
  struct stat st {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
  // A folder, or a read-only file, is not deleted by this call on Windows.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) return fail(EACCES);
  return ::unlinkat(place.folder.get(), place.name.c_str(), 0) == 0 ? succeed() : fail(errno);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // A delayed move is only recorded; null names are passed as empty strings.
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    const int error = platform::detail::recordRebootMove(from ? from : L"", to ? to : L"");
    return error ? fail(error) : succeed();
  }
  Place source, target;
  if (!placeWindowsPath(from, source) || !placeWindowsPath(to, target)) return FALSE;
  struct stat st {};
  // Fails early on a missing source and learns whether it is a regular file, the only kind copied
  // across file systems.
  if (::fstatat(source.folder.get(), source.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  int error = platform::moveBetween(source, target, replace);
  if (error == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(st.st_mode)) {
      SetLastError(17);  // ERROR_NOT_SAME_DEVICE
      return FALSE;
    }
    // Copies through the held folders' /proc paths, so both ends stay where the walk placed them.
    error = platform::copyAcross(source.path(), target.path(), replace);
  }
  return error ? fail(error) : succeed();
}

// May copy across file systems but never replaces an existing target.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

DWORD GetFileAttributesW(LPCWSTR path) {
  const fs::path host = argument(path);
  struct stat st {};
  if (host.empty()) return INVALID_FILE_ATTRIBUTES;
  // stat follows links, so a dangling link fails here; lstat then adds REPARSE_POINT when the name
  // itself is a link.
  if (::stat(host.c_str(), &st) != 0) {
    platform::failReading(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat link {};
  const bool isLink = ::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return platform::attributesOf(host.filename().string(), st) | (isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  Place place;
  if (!placeWindowsPath(path, place)) return FALSE;
  struct stat st {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
  // A write: the link itself, never the file it names (whose mode a link
  // cannot carry here).
  if (S_ISLNK(st.st_mode)) return fail(EACCES);
  // Only READONLY is acted on: setting it clears every write bit, clearing it adds only the
  // owner's, so 0664 becomes 0444, and 0444 becomes 0644.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                                                             : (st.st_mode | S_IWUSR);
  if (::fchmodat(place.folder.get(), place.name.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW) == 0) return succeed();
  return fail(errno == EOPNOTSUPP ? EACCES : errno);  // a link swapped in meanwhile
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  fs::path host;
  // A null folder means the current one.
  if (directory) {
    host = argument(directory);
  } else if (auto current = platform::detail::currentFolder()) {
    host = std::move(*current);
  } else {
    SetLastError(ERROR_PATH_NOT_FOUND);  // the current folder was removed
  }
  if (host.empty()) return FALSE;
  struct statvfs vfs {};
  if (::statvfs(host.c_str(), &vfs) != 0) return fail(errno == ENOENT ? ENOTDIR : errno);  // a missing folder
  // f_bavail counts blocks open to unprivileged callers and f_bfree all free blocks; both are in
  // f_frsize units. An override replaces both free figures, never the total.
  std::uint64_t available = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
  std::uint64_t free = std::uint64_t{vfs.f_bfree} * vfs.f_frsize;
  if (const auto forced = platform::freeSpaceOverride(host)) available = free = *forced;
  if (freeToCaller) freeToCaller->QuadPart = available;
  if (total) total->QuadPart = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
  if (totalFree) totalFree->QuadPart = free;
  return succeed();
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  const auto refuse = [](DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  if (!pattern || !data) return refuse(ERROR_INVALID_PARAMETER);
  const std::wstring_view text = pattern;
  const auto cut = text.find_last_of(L"\\/");
  // The folder part keeps its trailing separator; without a separator "." is listed.
  // "C:\games\*.ini" gives folder "C:\games\" and pattern "*.ini".
  const std::wstring_view folderText = cut == std::wstring_view::npos ? L"." : text.substr(0, cut + 1);
  const std::wstring_view namePattern = cut == std::wstring_view::npos ? text : text.substr(cut + 1);
  // No name is longer than a component may be, nor a path than Windows' longest.
  if (text.size() > platform::kMaxPathCharacters || namePattern.size() > platform::kMaxNameCharacters)
    return refuse(ERROR_INVALID_NAME);
  const platform::detail::MappedPath mapped = platform::detail::mapPath(folderText);
  if (mapped.host.empty()) return refuse(mapped.error);
  // Opened with O_RDONLY, following links: listing only reads.
  const platform::detail::Descriptor folder(::open(mapped.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> children;
  if (!folder || !platform::detail::folderNames(folder.get(), children)) return refuse(ERROR_PATH_NOT_FOUND);
  // Only names that name the listed file again, put after the folder.
  std::erase_if(children, [&](const std::string& name) {
    return !platform::detail::isListableName(name) ||
           !platform::detail::matchesWildcard(namePattern, platform::fromUtf8(name));
  });
  // Sorted by case-folded name, so "b.ini" comes before "C.ini".
  std::sort(children.begin(), children.end(), [](const std::string& a, const std::string& b) {
    return platform::detail::foldCase(platform::fromUtf8(a)) < platform::detail::foldCase(platform::fromUtf8(b));
  });
  std::vector<std::string> names;
  // "." and ".." come first when they match, except when the folder is the file system's root.
  if (mapped.host != mapped.host.root_path())
    for (const char* dots : {".", ".."})
      if (platform::detail::matchesWildcard(namePattern, platform::fromUtf8(dots))) names.emplace_back(dots);
  names.insert(names.end(), children.begin(), children.end());
  auto state = std::make_unique<platform::FindState>();
  for (const auto& name : names) {
    struct stat entry {};
    // Links are listed as what they are, never as the folder they point to,
    // so that walking a tree does not leave it.
    if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
      state->entries.push_back(platform::findEntry(name, entry));
  }
  // The state is freed here by its unique_ptr; no handle is issued.
  if (state->entries.empty()) return refuse(ERROR_FILE_NOT_FOUND);
  *data = state->entries[state->next++];
  std::lock_guard lock(platform::findMutex);
  platform::openFinds.insert(state.get());
  SetLastError(ERROR_SUCCESS);
  return state.release();
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  // The lock is held through the copy, so a FindClose on another thread cannot free the state
  // meanwhile. An unknown handle or null data gives ERROR_INVALID_HANDLE; once exhausted,
  // ERROR_NO_MORE_FILES, with the handle still open.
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
  // Frees the state through takeFind; an unknown handle, or one already closed, fails with
  // ERROR_INVALID_HANDLE.
  if (!platform::takeFind(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return succeed();
}
