#include <platform/machine.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::mutex dirMutex;
fs::path overrideDir;

// The home folder the password database gives the user: a process started
// with an empty environment (by udev rules, env -i, some service managers)
// has no HOME. A home that is no folder (/nonexistent) is none.
fs::path passwordHome() {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  struct stat st {};
  if (!found || !found->pw_dir || found->pw_dir[0] != '/' || ::stat(found->pw_dir, &st) != 0 || !S_ISDIR(st.st_mode))
    return {};
  return found->pw_dir;
}

// Always a folder of the user's own, never a shared one such as /tmp, where
// another user could make it first; empty when there is none.
fs::path defaultDir() {
  const auto variable = [](const char* name) -> fs::path {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
  };
  if (fs::path dir = variable("PLATFORM_MACHINE_DIR"); !dir.empty()) return dir;
  if (const fs::path state = variable("XDG_STATE_HOME"); !state.empty()) return state / "orvan-machine";
  if (const fs::path home = variable("HOME"); !home.empty()) return home / ".local/state/orvan-machine";
  if (const fs::path home = passwordHome(); !home.empty()) return home / ".local/state/orvan-machine";
  if (const fs::path runtime = variable("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime / "orvan-machine";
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

// The machine-state folder, made when missing, held open while its store
// folders are checked.
int openMachineDir(fs::path& dir) {
  {
    std::lock_guard lock(dirMutex);
    dir = overrideDir.empty() ? defaultDir() : overrideDir;
  }
  if (dir.empty()) refuse("(none)", "no home folder (HOME, the password database) and no XDG_RUNTIME_DIR");
  int fd = openOrMakePrivateFolder(AT_FDCWD, dir, dir);
  if (fd < 0 && errno == ENOENT && dir.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    fd = openOrMakePrivateFolder(AT_FDCWD, dir, dir);
  }
  if (fd < 0) refuse(dir, std::strerror(errno));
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
