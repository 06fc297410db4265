#include "atomic.h"

#include "../core/byte_locks.h"
#include "lock_wait_sign.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <win/files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>
#include <thread>

namespace platform::detail {
namespace {

std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(::getpid()) + "-" + std::to_string(seed) + "-" + std::to_string(counter++);
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The temporaries of a file are ".<name>.orvan-<slot>.tmp", slots 0 to
// kSlots - 1: a sweep asks for those few names rather than read the folder,
// so that a write costs the same in a folder of thousands of files. More
// writers of one file at once than slots (the stores, the registry and the
// INI files write one at a time under a lock) take names of their own, which
// no sweep finds.
constexpr int kSlots = 16;

// ".<file>.<tag>.tmp"; for a name too long for that to fit a file name,
// <file> is cut (at a character's start) and ends "~" and a hash of the
// whole name, so that the name stays the same for every writer and sweep.
std::string temporaryName(const std::string& file, const std::string& tag) {
  const std::size_t around = 1 + 1 + tag.size() + 4;
  if (around + file.size() <= NAME_MAX) return "." + file + "." + tag + ".tmp";
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  char hex[10];
  std::snprintf(hex, sizeof hex, "~%08x", hash);
  std::size_t cut = NAME_MAX - around - 9;
  while (cut > 0 && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80) --cut;
  return "." + file.substr(0, cut) + hex + "." + tag + ".tmp";
}

std::string slotName(const std::string& file, int slot) { return temporaryName(file, "orvan-" + std::to_string(slot)); }

// Removes the regular file `name` in `folder` when no writer holds its lock:
// a temporary of a writer killed before its rename. Anything else of that
// name (a folder, a link, a pipe, a device) is never opened. A read lock
// tells: any writer's write lock refuses it, and it needs the file open only
// for reading, which a killed writer's temporary allows even once given a
// read-only target's mode. The name is checked again once the lock is held,
// so a writer that has just made the file and not yet locked it finds it
// gone and takes another (createBeside).
void removeIfDead(int folder, const char* name) {
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && tryLockWhole(fd, F_RDLCK) == 0 &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
    ::unlinkat(folder, name, 0);
  closeUnlocked(fd);
}

// Removes the temporaries of `target` that no writer holds: those of writers
// killed before their rename. A live writer holds a write lock on its
// temporary from before its first byte (createBeside), whatever its process
// id or PID namespace; a sweep removes a temporary only while holding a read
// lock on it, which that write lock refuses.
void sweepDeadTemporaries(const std::filesystem::path& target) {
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  const int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const std::string file = target.filename().string();
  for (int slot = 0; slot < kSlots; ++slot) removeIfDead(folder, slotName(file, slot).c_str());
  ::close(folder);
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int LockWait::take(int fd, short type, off_t at, const std::function<int()>& attempt,
                   const std::function<bool()>& stillWanted) {
  const auto once = [&] { return attempt ? attempt() : tryLockAt(fd, type, at); };
  if (!waits_ || attempt) {
    const int error = once();
    if (!waits_ || error != kLockHeld) return error;
  }
  LockWaitSignal signal;
  signal_ = {&signal, std::chrono::steady_clock::now()};
  LockReleases releases(fd, at);
  for (;;) {
    int error = inTurn(fd, type, at, releases, stillWanted);
    if (error == 0) error = once();
    if (error != kLockHeld) return error;
    if ((error = over(fd, stillWanted)) != 0) return error;
  }
}

namespace {

// A waiter's looks at a lock: the longer it stood still, the less often,
// between these.
constexpr std::chrono::milliseconds kQuickestLook{2};
constexpr std::chrono::milliseconds kSlowestLook{20};

}  // namespace

// Queues at the lock's gate, then waits for the lock, the gate's holder
// alone, and lets the gate go: 0 once the lock is this file's, or why not.
// A waiter that waited long at the gate waits for the lock beside its
// holder, so that among many waiters none loses at the gate for long.
int LockWait::inTurn(int fd, short type, off_t at, LockReleases& releases, const std::function<bool()>& stillWanted) {
  constexpr auto kLongAtTheGate = std::chrono::milliseconds(250);
  const auto queued = std::chrono::steady_clock::now();
  // A lock free at two looks the slowest look apart is taken past the gate:
  // the gate's holder, which looks at least that often, may be stopped while
  // it waits, and would hold up every other waiter.
  auto lookedPast = queued;
  bool freeAtLastLook = false;
  bool gated = false;
  int error = 0;
  for (;;) {
    if ((error = tryGate(fd, at)) != kLockHeld) {
      gated = error == 0;  // else a file system that refuses the gate: the lock alone
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lookedPast >= kSlowestLook) {
      lookedPast = now;
      const bool free = !lockedElsewhere(fd, at, type);
      if (free && freeAtLastLook && (error = tryLockAt(fd, type, at)) != kLockHeld) return error;
      freeAtLastLook = free;
    }
    if ((error = over(fd, stillWanted)) != 0) return error;
    if (now - queued >= kLongAtTheGate) break;  // the lock beside the gate's holder
    std::this_thread::sleep_for(pause(queued));
  }
  const auto looking = std::chrono::steady_clock::now();
  while ((error = tryLockAt(fd, type, at)) == kLockHeld) {
    if ((error = over(fd, stillWanted)) != 0) break;
    if (!releases.sleep(kSlowestLook)) std::this_thread::sleep_for(pause(looking));
  }
  if (gated) leaveGate(fd, at);
  return error;
}

// The time until the next timed look: an eighth of the time the lock stood
// still since `looking` began or since its last progress.
std::chrono::nanoseconds LockWait::pause(std::chrono::steady_clock::time_point looking) const {
  const auto stood = std::chrono::steady_clock::now() - std::max(looking, realStart_);
  return std::clamp<std::chrono::nanoseconds>(stood / 8, kQuickestLook, kSlowestLook);
}

// Between looks: 0 while the wait goes on, kLockHeld once it is over, or
// kLockUnwanted.
int LockWait::over(int fd, const std::function<bool()>& stillWanted) {
  if (!followed(fd, false) || clock::now() >= until_) return kLockHeld;
  if (stillWanted && !stillWanted()) return kLockUnwanted;
  signal_.sign->waiting(signal_.since);
  return 0;
}

bool LockWait::watch(int fd) { return followed(fd, !lockedElsewhere(fd, -1)); }

// Starts the bound at the first look, and again whenever the lock made
// progress or is `free`: false once it is over.
bool LockWait::followed(int fd, bool free) {
  const struct timespec progress = lockProgress(fd);
  if (!started_ || free || progress.tv_sec != progress_.tv_sec || progress.tv_nsec != progress_.tv_nsec) {
    started_ = true;
    progress_ = progress;
    virtualStart_ = clock::now();
    realStart_ = std::chrono::steady_clock::now();
    return true;
  }
  return clock::now() - virtualStart_ < kLockWaitMs || std::chrono::steady_clock::now() - realStart_ < kLockWaitAtLeast;
}

int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link cannot replace either.
  if (::linkat(fromFolder, from, toFolder, to, 0) != 0) return errno;
  ::unlinkat(fromFolder, from, 0);
  return 0;
}

int createBeside(const std::filesystem::path& target, std::filesystem::path& created) {
  sweepDeadTemporaries(target);
  const std::string file = target.filename().string();
  for (int attempt = 0; attempt < kSlots + 100; ++attempt) {
    created = target.parent_path() / (attempt < kSlots ? slotName(file, attempt) : temporaryName(file, uniqueSuffix()));
    const int fd = openNoFollow(created, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Not waiting: only a sweep can hold a file made a moment ago, and it
    // removes it.
    struct stat opened {
    }, named{};
    const int locked = LockWait(false).take(fd, F_WRLCK, -1);
    if ((locked != 0 && locked != kLockHeld) ||
        (locked == 0 && ::fstat(fd, &opened) == 0 && ::lstat(created.c_str(), &named) == 0 && sameFile(opened, named) &&
         opened.st_nlink > 0))
      return fd;        // locked, or on a file system without locks
    closeUnlocked(fd);  // a sweep took it before it was locked: another name
  }
  errno = EEXIST;
  return -1;
}

int mayReplace(const std::filesystem::path& target) {
  // Asked of the file, not of its folder: a rename in a folder this process
  // may write would put its own file in place of another user's, or of one
  // made read-only.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) return EACCES;
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
    return errno;
  return 0;
}

int replaceFile(const std::filesystem::path& target, std::string_view bytes, Existing existing) {
  if (existing == Existing::Replaced)
    if (const int error = mayReplace(target)) return error;
  std::filesystem::path temp;
  const int fd = createBeside(target, temp);
  if (fd < 0) return errno;
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
  int error = writeAll(fd, bytes);
  if (!error && ::fchmod(fd, mode) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  // Renamed while still locked, so that no sweep takes it on the way.
  if (!error)
    error = existing == Existing::Replaced ? (::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno)
                                           : renameNoReplace(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str());
  if (error) ::unlink(temp.c_str());
  closeUnlocked(fd);  // after fsync, nothing of the write is left to report
  return error;
}

int readRegularFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes, Link link) {
  bytes.clear();
  // Not blocking: opening a pipe for reading would wait for a writer.
  const int fd = link == Link::Followed ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                        : openNoFollow(file, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  int error = ::fstat(fd, &info) != 0                                ? errno
              : S_ISDIR(info.st_mode)                                ? EISDIR
              : !S_ISREG(info.st_mode)                               ? EINVAL
              : static_cast<std::uintmax_t>(info.st_size) > maxBytes ? EFBIG
                                                                     : 0;
  try {
    if (!error) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[16384];
    while (!error) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno != EINTR) error = errno;
        continue;
      }
      if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
        error = EFBIG;  // grew while read
      else
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::close(fd);
  if (error) bytes.clear();
  return error;
}

int readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes) {
  const int error = readRegularFile(file, bytes, maxBytes, Link::NotFollowed);
  return error == ENOENT ? 0 : error;
}

int editFile(const std::filesystem::path& file, const std::function<bool(std::string& bytes)>& edit) {
  FileLock lock(file.string() + ".lock", FileLock::On::LockFile);
  if (!lock.held()) return errno;
  std::string bytes;
  if (const int error = readWholeFile(file, bytes)) return error;
  return edit(bytes) ? replaceFile(file, bytes) : 0;
}

namespace {

// The lock file of the turns of the writers of the file at `path`: one for
// each file, named by a hash of its folder's identity and its name, the same
// however a writer reached the folder (a link, another spelling, a held
// folder's /proc/self/fd path); two files of one hash only share their turns;
// none while the machine folder cannot be had.
std::optional<std::filesystem::path> turnsOf(const std::filesystem::path& path) {
  std::string file = path.lexically_normal().string();
  if (struct stat folder{}; ::stat(path.parent_path().c_str(), &folder) == 0)
    file = std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/" + path.filename().string();
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : file) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211u;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
  return machineFile("ini-turns", name);
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path, On kind, Wait wait) {
  LockWait lockWait(wait == Wait::Bounded);
  if (kind == On::File) {
    // Opened first, so that the file's bound runs while its turn is waited
    // for. The turn only orders the writers: without one (kept past the wait
    // by a writer stopped once its file was replaced, a machine folder that
    // cannot be had or takes no lock file) the file's own lock still keeps
    // them apart.
    if (!open(path, kind) && !absent_) return;
    if (const auto turns = turnsOf(path))
      turn_.reset(new FileLock(*turns, wait, [&] { return fd_ < 0 || lockWait.watch(fd_); }));
  }
  lock(path, kind, lockWait, {});
}

FileLock::FileLock(const std::filesystem::path& lockFile, Wait wait, const std::function<bool()>& meanwhile) {
  LockWait lockWait(wait == Wait::Bounded);
  lock(lockFile, On::LockFile, lockWait, meanwhile);
}

bool FileLock::open(const std::filesystem::path& path, On kind) {
  if (kind == On::LockFile) {
    fd_ = openNoFollow(path, O_RDWR | O_CREAT, 0600);
  } else {
    // Not blocking, never a controlling terminal: whatever is at the name
    // is refused later by the write's read of it.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    absent_ = fd_ < 0 && errno == ENOENT;
  }
  return fd_ >= 0;
}

void FileLock::lock(const std::filesystem::path& path, On kind, LockWait& lockWait,
                    const std::function<bool()>& meanwhile) {
  for (;;) {
    if (fd_ < 0 && !open(path, kind)) return;
    // Still the file at its name: a file replaced or removed while this
    // waited is no longer the one to lock, whoever holds it.
    const auto atItsName = [&] {
      struct stat locked {
      }, named{};
      return kind != On::File ||
             (::lstat(path.c_str(), &named) == 0 && ::fstat(fd_, &locked) == 0 && sameFile(locked, named));
    };
    const int error = lockWait.take(fd_, F_WRLCK, -1, {}, [&] { return atItsName() && (!meanwhile || meanwhile()); });
    const bool moved = !atItsName();
    if (error == 0 && !moved && keepsOthersOut(fd_, -1)) {
      if (kind == On::LockFile) markLockTaken(fd_);
      return;
    }
    closeUnlocked(fd_);
    fd_ = -1;
    if ((error == 0 || error == kLockUnwanted) && moved) continue;
    errno = error == 0 ? ENOLCK : error;
    return;
  }
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  if (takenIn_ == ::getpid())
    closeUnlocked(fd_);
  else
    ::close(fd_);
}

}  // namespace platform::detail
