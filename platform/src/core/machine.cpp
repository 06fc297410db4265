#include <platform/machine.h>

#include <platform/ext.h>

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ext::Descriptor;

std::mutex dirMutex;
fs::path overrideDir;
// The machine folder (absolute) whose way from "/" was last walked and found
// safe (walkToMachineDir). No one but this user and root can change the
// folders on that way, so it stays safe: later calls open the folder by its
// path and check only the folder itself.
fs::path walkedDir;

bool isFolder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The home folder the password database gives the user: a process started
// with an empty environment (by udev rules, env -i, some service managers)
// has no HOME.
fs::path passwordHome() {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found && found->pw_dir ? fs::path(found->pw_dir) : fs::path();
}

// A folder of the user's that the environment or the password database
// names, or none: only an absolute one (a relative one would follow the
// current folder, and the machine with it), and, for a home or runtime
// folder, only one that exists: never the layer's to make ("/nonexistent").
fs::path usersFolder(const fs::path& folder, bool existing) {
  return folder.is_absolute() && (!existing || isFolder(folder.c_str())) ? folder : fs::path();
}
fs::path variable(const char* name, bool existing) {
  const char* value = std::getenv(name);
  return value ? usersFolder(value, existing) : fs::path();
}

// Always a folder of the user's own, never a shared one such as /tmp, where
// another user could make it first; empty when there is none.
fs::path defaultDir() {
  if (const char* dir = std::getenv("PLATFORM_MACHINE_DIR"); dir && *dir) return dir;
  if (const fs::path state = variable("XDG_STATE_HOME", false); !state.empty()) return state / "orvan-machine";
  if (const fs::path home = variable("HOME", true); !home.empty()) return home / ".local/state/orvan-machine";
  if (const fs::path home = usersFolder(passwordHome(), true); !home.empty())
    return home / ".local/state/orvan-machine";
  if (const fs::path runtime = variable("XDG_RUNTIME_DIR", true); !runtime.empty()) return runtime / "orvan-machine";
  return {};
}

// The machine state cannot be trusted: the process ends, saying which folder
// and why, before it reads or writes anything there.
[[noreturn]] void refuse(const fs::path& folder, const std::string& why) {
  const std::string line = "orvan: refusing the machine-state folder " + folder.string() + ": " + why + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(EXIT_FAILURE);
}

// Opens `name` in `at` as a folder of the user's own, made private (0700):
// refused when it is a link, another user's, or writable by others. Answers
// -1 with errno when it cannot be opened otherwise (missing, a file).
int openPrivateFolder(int at, const char* name, const fs::path& shown) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) refuse(shown, "it is a link");
    errno = error;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) refuse(shown, std::strerror(errno));
  if (st.st_uid != ::geteuid()) refuse(shown, "it belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) refuse(shown, "users other than its owner may write to it");
  if ((st.st_mode & 07777) != 0700) ::fchmod(fd, 0700);
  return fd;
}

// openPrivateFolder, the folder made (0700) when it is missing.
int openOrMakePrivateFolder(int at, const fs::path& name, const fs::path& shown) {
  int fd = openPrivateFolder(at, name.c_str(), shown);
  if (fd < 0 && errno == ENOENT && (::mkdirat(at, name.c_str(), 0700) == 0 || errno == EEXIST))
    fd = openPrivateFolder(at, name.c_str(), shown);
  return fd;
}

// The id that owners outside this process's user namespace show as, when it
// leaves ids unmapped (a rootless container, a sandbox, an unprivileged
// unshare): root's folders ("/", /tmp) show as it there too, so it tells no
// other user apart. None in the first namespace, which maps every id.
std::optional<uid_t> unmappedOwner() {
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0, outside = 0, count = 0;
  if (!(map >> inside >> outside >> count) || (inside == 0 && outside == 0 && count == 4294967295ul))
    return std::nullopt;
  std::ifstream overflow("/proc/sys/kernel/overflowuid");
  uid_t uid = 65534;
  overflow >> uid;
  return uid;
}

// Why users other than this one and root could change what a folder on the
// way to the machine folder holds, or a link there, and so put another
// machine folder in place of the one checked before its path is used: one of
// another user's, or one that all may write to but for the sticky bit (as
// /tmp, where only an entry's owner may move or remove it). A group that may
// write to it is trusted, as the user's own group is.
std::optional<std::string> othersMayChange(const struct stat& st) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0 && st.st_uid != unmappedOwner())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) return "all users may write to it";
  return std::nullopt;
}

// The parts of `path` ("" and "." left out) put before the parts to come.
void prependParts(std::deque<std::string>& todo, const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path())
    if (!part.empty() && part != ".") parts.push_back(part.string());
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

// Opens the machine folder `dir` (absolute) from "/" down as the kernel would
// (a link on the way followed, ".." the parent of the folder reached), each
// folder on the way opened as itself and refused, as a link on the way, when
// others may change it; a folder missing on the way or at the end is made
// private (0700), as for a user's own state whatever the umask. The machine
// folder itself is then held to openPrivateFolder's rules.
int walkToMachineDir(const fs::path& dir) {
  struct Step {
    Descriptor folder;  // O_PATH
    fs::path path;
  };
  std::vector<Step> way;
  way.push_back({Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"});
  std::deque<std::string> todo;
  prependParts(todo, dir);
  if (todo.empty()) refuse(dir, "it is the root folder");
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      if (way.size() > 1) way.pop_back();
      continue;
    }
    const Step& at = way.back();
    struct stat st {};
    if (!at.folder || ::fstat(at.folder.get(), &st) != 0) refuse(dir, at.path.string() + ": " + std::strerror(errno));
    if (const auto why = othersMayChange(st)) refuse(dir, "the folder on its way " + at.path.string() + " " + *why);
    const fs::path path = at.path / part;
    Descriptor next(::openat(at.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT && (::mkdirat(at.folder.get(), part.c_str(), 0700) == 0 || errno == EEXIST))
      next = Descriptor(::openat(at.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next || ::fstat(next.get(), &st) != 0) refuse(dir, path.string() + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) {
      if (todo.empty()) refuse(dir, "it is a link");
      if (const auto why = othersMayChange(st)) refuse(dir, "the link on its way " + path.string() + " " + *why);
      if (++links > 40) refuse(dir, path.string() + ": " + std::strerror(ELOOP));
      struct statfs fs {};
      if (::fstatfs(at.folder.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        // A process's own link (/proc/<pid>/root, cwd, fd/<n>) names what
        // that process holds, which its text does not tell: the system
        // follows it. /proc/<pid> is its process's user's, checked above.
        next = Descriptor(::openat(at.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next) refuse(dir, path.string() + ": " + std::strerror(errno));
        way.push_back({std::move(next), path});
        continue;
      }
      char target[PATH_MAX];
      const ssize_t size = ::readlinkat(next.get(), "", target, sizeof target);
      if (size < 0 || static_cast<std::size_t>(size) >= sizeof target)
        refuse(dir, path.string() + ": " + std::strerror(size < 0 ? errno : ENAMETOOLONG));
      const fs::path targetPath(std::string(target, static_cast<std::size_t>(size)));
      if (targetPath.is_absolute()) way.resize(1);
      prependParts(todo, targetPath);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) refuse(dir, path.string() + ": " + std::strerror(ENOTDIR));
    way.push_back({std::move(next), path});
  }
  if (way.size() == 1) refuse(dir, "it is the root folder");
  const int fd = openPrivateFolder(way.back().folder.get(), ".", dir);
  if (fd < 0) refuse(dir, std::strerror(errno));
  return fd;
}

// The machine-state folder, made when missing, held open while its store
// folders are checked.
int openMachineDir(fs::path& dir) {
  fs::path walked;
  {
    std::lock_guard lock(dirMutex);
    dir = overrideDir.empty() ? defaultDir() : overrideDir;
    walked = walkedDir;
  }
  if (dir.empty()) refuse("(none)", "no home folder (HOME, the password database) and no XDG_RUNTIME_DIR");
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir, ec);
  if (ec) refuse(dir, ec.message());
  if (absolute == walked) {
    // Missing now (removed since): walked again, which makes it.
    if (const int fd = openPrivateFolder(AT_FDCWD, absolute.c_str(), dir); fd >= 0) return fd;
  }
  const int fd = walkToMachineDir(absolute);
  std::lock_guard lock(dirMutex);
  walkedDir = absolute;
  return fd;
}

}  // namespace

fs::path machineDir() {
  fs::path dir;
  ::close(openMachineDir(dir));
  return dir;
}

// A store folder is held to the machine folder's rules, so that a link there
// never takes the store, or a change of mode, outside. One that is no folder
// (a file in its place) is left for the store's calls to fail on.
fs::path machinePath(const fs::path& relative) {
  fs::path dir;
  const int machine = openMachineDir(dir);
  const int fd = openOrMakePrivateFolder(machine, relative, dir / relative);
  if (fd >= 0) ::close(fd);
  ::close(machine);
  return dir / relative;
}

void setMachineDir(const fs::path& dir) {
  std::lock_guard lock(dirMutex);
  overrideDir = dir;
}

}  // namespace platform
