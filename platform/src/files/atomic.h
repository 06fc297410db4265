// Whole-file replacement and cross-process locks, for the INI files and the
// registry store: a reader sees the old content or the new, never a part, and
// writers in other processes wait for each other, for a bounded time.
#pragma once

#include "../core/byte_locks.h"

#include <platform/clock.h>

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::detail {

class LockWaitSignal;

// Creates a new file beside `target` for content that will replace it
// (".<target>.orvan-<n>.tmp", the name cut and hashed where it would pass
// the longest file name): exclusive creation, no link followed, mode
// 0600, and a write lock of the whole file held by the descriptor
// (core/byte_locks.h), which tells a live writer's temporary from a killed
// one's, also across machines sharing the folder: keep the descriptor open until
// the file is renamed or removed. First removes the temporaries of `target`
// that no writer holds (left by writers killed mid-write), asking for their
// few names rather than reading the folder. Returns the descriptor or -1.
int createBeside(const std::filesystem::path& target, std::filesystem::path& created);

// Whether `target` may be replaced: 0 when it may (also when missing), or
// the errno of one this process may not write (EACCES, EROFS) or of a
// read-only one (no write permission for its owner: EACCES), also for a
// process that could override that, as Windows keeps a read-only file
// whoever writes.
int mayReplace(const std::filesystem::path& target);

// Replaces `target` with `bytes` in one rename. An existing target keeps its
// permission bits; a new one gets 0666 less the umask; one that may not be
// replaced (mayReplace) is not. Its temporary comes
// from createBeside, so the temporaries of killed writers go first. With
// Existing::Kept a target that exists is not replaced (EEXIST): a new file
// is made only while nothing holds its name. Returns 0 or an errno.
enum class Existing { Replaced, Kept };
int replaceFile(const std::filesystem::path& target, std::string_view bytes, Existing existing = Existing::Replaced);

// Renames `from` to `to` (each beside its folder's descriptor, or AT_FDCWD)
// unless something is at `to` (EEXIST). Returns 0 or an errno.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);

// The most a store of the machine state may hold (registry, spooler, device
// tree, services, Wi-Fi...): far above any real one.
inline constexpr std::size_t kMaxStoreBytes = 64u << 20;

// The largest picture file the layer decodes (CImage::Load, LoadImageW).
inline constexpr std::size_t kMaxPictureBytes = 256u << 20;

// Whether a whole-file read goes through a link at `file` itself. A file a
// caller names (an INF, a picture, an INI file) is read through links, as
// Windows reads it; the layer's own stores are not, as their writes replace
// a link itself (a rename) rather than the file it names.
enum class Link { NotFollowed, Followed };

// The layer's one reader of whole files: reads `file` into `bytes`, refusing
// anything but a regular file (EISDIR for a folder, EINVAL for a pipe or
// device, never waiting on one, ENXIO for a socket; ELOOP for a link not
// followed) and a file above `maxBytes` (EFBIG). Returns 0 or an errno
// (ENOENT when missing, also for a dangling link; ENOMEM when memory runs
// out); never throws.
int readRegularFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes, Link link);

// readRegularFile for the machine state's stores, not through a link: a
// missing file reads as empty. Returns 0 or an errno.
int readWholeFile(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes = kMaxStoreBytes);

// How long a writer waits for a lock whose holder makes no progress: 20 s
// of the layer's clock, and never less than 2 s of real time, however fast
// the clock runs. A writer gives its lock back within milliseconds; one that
// keeps it longer is stopped (Ctrl+Z, a debugger, a frozen desktop
// application) and must not freeze every other program, whose write then
// fails (kLockHeld). The bound starts again each time the lock changes hands
// (lockProgress, core/byte_locks.h): a waiter behind a queue of live
// writers waits its turn. Waiters look at it in real time, so that
// legitimate contention resolves while the clock is stepped.
inline constexpr clock::Ms kLockWaitMs = 20'000;
inline constexpr std::chrono::milliseconds kLockWaitAtLeast{2'000};

// The errno of a lock that another kept past the wait (ERROR_LOCK_VIOLATION
// through errorFromErrno).
inline constexpr int kLockHeld = EWOULDBLOCK;

// One wait for a lock, bounded as above: every lock of the machine state
// that another process may hold (files, and the bytes of named objects and
// device interfaces). Waiters take turns: each queues at the lock's gate
// (core/byte_locks.h), so a writer that takes the lock again and again holds
// up no other for long. A waiter never waits in the kernel for a lock, which
// only a signal could cut short: it looks at the gate and the lock and sleeps
// in between, so that whatever a host does with its signals (a handler that
// restarts what it interrupts, signals taken by sigwait or signalfd) neither
// holds a wait past its bound nor loses the host a signal. The gate's holder,
// and a long waiter beside it, sleep until a whole file's lock may have been
// let go (LockReleases), 20 ms at the most; every other look comes an eighth
// of the time the lock stood still after the last, 2 to 20 ms.
class LockWait {
 public:
  // `waits` false: a lock another holds is not waited for. A caller with a
  // time-out of its own (a wait on a named object) gives `until`, the layer's
  // clock time past which it waits no longer, whichever bound comes first.
  explicit LockWait(bool waits, clock::Ms until = clock::kForever) : waits_(waits), until_(until) {}
  // Takes the lock of `type` on byte `at` of the file open as `fd` (-1: the
  // whole file): 0, kLockHeld once the wait is over (at once when not
  // waiting), or another errno. Between slices of the wait, `stillWanted`
  // (when given) false ends it with kLockUnwanted. `attempt` (when given)
  // stands for the plain attempt without waiting, for a caller that keeps
  // a guard of its own with the lock (threads sharing the descriptor): it
  // is asked first, before any turn, and again each time the lock is this
  // file's in its turn. The bound runs across the calls of one LockWait.
  int take(int fd, short type, off_t at, const std::function<int()>& attempt = {},
           const std::function<bool()>& stillWanted = {});
  // Between the looks of a wait that comes first (the turn of a file's
  // writers): follows the lock of the whole file open as `fd`, whose bound
  // starts again while that lock is free or makes progress, so that a take
  // of it afterwards has what is left. False once the bound is over.
  bool watch(int fd);

 private:
  int inTurn(int fd, short type, off_t at, LockReleases& releases, const std::function<bool()>& stillWanted);
  int over(int fd, const std::function<bool()>& stillWanted);
  bool followed(int fd, bool free);
  std::chrono::nanoseconds pause(std::chrono::steady_clock::time_point looking) const;

  bool waits_;
  clock::Ms until_;
  bool started_ = false;
  struct timespec progress_ {};  // the lock's progress mark when the bound last started
  clock::Ms virtualStart_ = 0;
  std::chrono::steady_clock::time_point realStart_{};
  struct {
    LockWaitSignal* sign;  // the running take's
    std::chrono::steady_clock::time_point since;
  } signal_{};
};

// LockWait::take's answer when the lock is no longer wanted.
inline constexpr int kLockUnwanted = ESTALE;

// A store file's read-modify-write: runs `edit` on the file's bytes (empty
// when it is missing) while holding the lock file beside it (file + ".lock"),
// and replaces the file with them when `edit` returns true. Readers need no
// lock: they see the old file or the new one. Returns 0 or an errno
// (kLockHeld when another writer kept the lock past the wait).
int editFile(const std::filesystem::path& file, const std::function<bool(std::string& bytes)>& edit);

// A write lock of a whole file (core/byte_locks.h), held for the object's
// lifetime on a descriptor open for writing, as such a lock needs on every
// file system. Taken within the wait above (held() false, errno kLockHeld,
// past it), or without waiting (a lock another holds is not taken: held()
// false, errno kLockHeld). A folder cannot be opened for writing: a lock of
// a folder's contents is a lock file in it. On a file system whose locks
// keep nobody out, none is held (errno ENOLCK): its writes fail rather than
// lose each other's changes.
class FileLock {
 public:
  enum class On {
    LockFile,  // a lock file, created when missing
    // A file that writers replace by rename (an INI file): the file itself,
    // locked again when it was replaced or removed while this waited (its
    // old holder, stopped maybe, holds up nobody), so that writers of one
    // file wait for each other and those of another file of the folder do
    // not. A missing file locks nothing (absent()): its writer makes it with
    // Existing::Kept and, should another have made it meanwhile (EEXIST),
    // starts again with a new FileLock. A file this process may not open
    // for writing is neither locked nor written (held() false, errno EACCES).
    // Its writers first take turns at a lock file of the file's own in the
    // machine folder (ini-turns), which, unlike the file, stays the same
    // as each writer replaces the file. The file's bound runs from the
    // start, across the wait for the turn (starting again while the file is
    // free or makes progress): a writer stopped with its turn and its file
    // holds up another for one bound, not the turn's and then the file's.
    File,
  };
  enum class Wait { Bounded, No };
  FileLock(const std::filesystem::path& path, On kind, Wait wait = Wait::Bounded);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Whether the writer may go on: the lock is held, or the file is absent().
  bool held() const { return fd_ >= 0 || absent_; }
  bool absent() const { return absent_; }

 private:
  // A lock file's lock, whose wait also ends once `meanwhile`, asked between
  // its looks, answers false.
  FileLock(const std::filesystem::path& lockFile, Wait wait, const std::function<bool()>& meanwhile);
  // Opens what is locked: false, errno set, when it cannot (also for an
  // absent() file).
  bool open(const std::filesystem::path& path, On kind);
  void lock(const std::filesystem::path& path, On kind, LockWait& lockWait, const std::function<bool()>& meanwhile);

  std::unique_ptr<FileLock> turn_;  // On::File: the turn of the file's path
  int fd_ = -1;
  pid_t takenIn_ = ::getpid();  // the process whose lock it is, not a forked child's copy
  bool absent_ = false;
};

}  // namespace platform::detail
