// The walk to the folder of a file that a call changes (beneath.h).
#include "beneath.h"

#include "paths.h"

#include <platform/files.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <deque>
#include <vector>

namespace platform::detail {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

// Puts the parts of `path` ("" and "." left out) before the parts to come.
void prependParts(std::deque<std::string>& todo, const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path())
    if (!part.empty() && part != ".") parts.push_back(part.string());
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

// The target of a link opened as itself (O_PATH | O_NOFOLLOW).
bool readLink(int link, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t size = ::readlinkat(link, "", buffer, sizeof buffer);
  if (size < 0 || static_cast<std::size_t>(size) >= sizeof buffer) return false;
  target.assign(buffer, static_cast<std::size_t>(size));
  return true;
}

// From the drive's folder down, each folder opened as itself; a link is
// followed only while its target stays on the drive. Returns 0 or an errno.
int walk(Descriptor root, const OnDrive& drive, bool followLast, Place& place) {
  std::vector<Descriptor> folders;
  folders.push_back(std::move(root));
  std::deque<std::string> todo;
  prependParts(todo, drive.below);
  if (todo.empty()) return EACCES;  // the drive's root itself
  int links = 0;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      // Above the drive's root, or a file named by its folder's parent: none
      // here (only a link's target has "..": real paths come normalised).
      if (folders.size() == 1 || todo.empty()) return EACCES;
      folders.pop_back();
      continue;
    }
    const bool last = todo.empty();
    if (last && !followLast) {
      place.name = std::move(part);
      break;
    }
    Descriptor next(::openat(folders.back().get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!next || ::fstat(next.get(), &st) != 0) {
      if (!(last && errno == ENOENT)) return errno;
      place.name = std::move(part);  // a file still to be made
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (++links > kMaxLinks) return ELOOP;
      if (!readLink(next.get(), target)) return EACCES;
      const fs::path targetPath(target);
      if (targetPath.is_absolute()) {
        const auto on = onDrive(targetPath);
        if (!on || on->letter != drive.letter) return EACCES;  // the link leaves the drive
        folders.resize(1);
        prependParts(todo, on->below);
      } else {
        prependParts(todo, targetPath);
      }
      if (todo.empty()) return EACCES;  // a link to a root or to its own folder
      continue;
    }
    if (last) {
      place.name = std::move(part);
      break;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    folders.push_back(std::move(next));
  }
  place.folder = std::move(folders.back());
  return 0;
}

// A real path absolute and normalised, without a trailing separator; empty
// when it cannot be made absolute (the current folder is gone).
fs::path normalised(const fs::path& host) {
  std::error_code ec;
  fs::path path = fs::absolute(host, ec).lexically_normal();
  if (ec) return {};
  if (!path.has_filename()) path = path.parent_path();  // a trailing separator
  return path;
}

// A drive's folder, held, or none with errno: never a link (EACCES for one in
// its place).
Descriptor openDriveRoot(const OnDrive& drive) {
  const Descriptor drives(::open(drive.root.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  Descriptor root(
      drives ? ::openat(drives.get(), drive.root.filename().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
             : -1);
  if (!root && (errno == ENOTDIR || errno == ELOOP)) errno = EACCES;
  return root;
}

Place placeFollowing(const fs::path& host, bool followLast) {
  Place place;
  std::error_code ec;
  fs::path path = normalised(host);
  if (path.empty()) {
    place.error = ENOENT;
    return place;
  }
  if (const auto drive = onDrive(path)) {
    Descriptor root = openDriveRoot(*drive);
    if (!root) {
      place.error = errno;
      return place;
    }
    place.error = walk(std::move(root), *drive, followLast, place);
    return place;
  }
  // Z: the real file system, as it stands.
  if (followLast) {
    const fs::path target = fs::weakly_canonical(path, ec);
    if (!ec && target != path) return placeFollowing(target, false);
  }
  if (path == path.root_path()) {
    place.error = EACCES;
    return place;
  }
  place.folder = Descriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!place.folder) place.error = errno;
  place.name = path.filename().string();
  return place;
}

}  // namespace

fs::path Place::path() const { return fs::path("/proc/self/fd") / std::to_string(folder.get()) / name; }

Place placeOf(const fs::path& host) { return placeFollowing(host, false); }

Place placeOfTarget(const fs::path& host) { return placeFollowing(host, true); }

Descriptor holdFolder(const fs::path& host) {
  if (const Place place = placeOfTarget(host))
    return Descriptor(::openat(place.folder.get(), place.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A root has no place in a folder: a drive's folder, or "/" (Z:).
  const fs::path path = normalised(host);
  if (const auto drive = path.empty() ? std::nullopt : onDrive(path); drive && drive->below.empty())
    return openDriveRoot(*drive);
  return Descriptor(!path.empty() && path == path.root_path() ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
}

int makeFolders(const fs::path& host) {
  std::error_code ec;
  const fs::path path = fs::absolute(host, ec).lexically_normal();
  if (ec) return ENOENT;
  fs::path folder = "/", below = path.relative_path();
  if (const auto drive = onDrive(path)) {
    folder = drive->root;
    below = drive->below;
  }
  for (const auto& name : below) {
    if (name.empty() || name == ".") continue;
    folder /= name;
    const Place place = placeOf(folder);
    if (!place) return place.error;
    if (::mkdirat(place.folder.get(), place.name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

DWORD placeError(int error) {
  return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno(error);
}

bool placeWindowsPath(LPCWSTR path, Place& place) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const MappedPath mapped = mapPath(path);
  if (mapped.host.empty()) {
    SetLastError(mapped.error);
    return false;
  }
  place = placeOf(mapped.host);
  if (!place) SetLastError(placeError(place.error));
  return static_cast<bool>(place);
}

}  // namespace platform::detail
