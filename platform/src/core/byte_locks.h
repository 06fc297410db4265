// Open-file-description locks on single bytes of a file (the machine-wide
// state of named objects and device interfaces) or on the whole of it (every
// other lock of the machine state: lock files, INI files, temporaries). Per
// open file, not per process, so another close in the process never drops
// them; they end with the descriptor, or with its process. A write lock needs
// the file open for writing, a read lock open for reading, on every file
// system: the rule a network file system holds every lock to (an NFS client's
// flock is such a lock), kept here alike everywhere.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>

namespace platform::detail {

// One attempt to take (F_RDLCK, F_WRLCK) or drop (F_UNLCK) a lock on byte
// `at`: 0, kLockHeld (files/atomic.h) when another holds it, or an errno.
int tryLockByte(int fd, short type, off_t at);

// tryLockByte for the whole file: every byte of it below the gates (below).
int tryLockWhole(int fd, short type);

// tryLockByte for byte `at`, or for the whole file when `at` is -1.
int tryLockAt(int fd, short type, off_t at);

// Takes or drops a lock on byte `at`; `wait` waits for one another holds, as
// long as the machine state's locks are waited for (LockWait, files/atomic.h):
// a process stopped while it holds one holds up no other for ever. False,
// with errno kLockHeld past the wait, when it could not.
bool lockByte(int fd, short type, off_t at, bool wait);

// Whether the lock held on byte `at` of `fd` (-1: the whole file) keeps out
// another open file of the same file, as it does on every file system that
// has such locks. A FUSE file system that hands the locks on to its own
// process (bindfs with lock forwarding) grants every one: two processes
// there would each hold what only one may. Only a regular file is asked:
// whatever else is at an INI file's name is refused by the write's read of it.
bool keepsOthersOut(int fd, off_t at);

// Whether another open file description holds a lock on byte `at` (-1: the
// whole file) that keeps out one of type `against` (F_WRLCK: any lock).
bool lockedElsewhere(int fd, off_t at, short against = F_WRLCK);

// Lets every lock of `fd` go, its gates' too, then closes it. The locks are
// its open file's, not the descriptor's: a child the process forked without
// exec holds a copy of the descriptor, and a close alone would leave them held
// for the child's whole life. Only the process that took them calls it: a
// forked child that lets its copy go merely closes it (FileLock), leaving its
// parent's locks held.
void closeUnlocked(int fd);

// Each lock of byte `at` (-1: the whole file) has a gate, a byte of its own
// far past any content (locks there need no byte of the file). A waiter
// first queues at the gate, holds it while it waits for the lock, and lets
// it go once it has the lock: the lock's holder, done, finds the gate's
// holder waiting and cannot take the lock again before it; the waiters at
// the gate, looking at it alike, each win it in turn at random, so no
// waiter's chance fades however often others take the lock (LockWait,
// files/atomic.h). tryGate takes it without waiting: 0, kLockHeld when
// another holds it, or an errno; leaveGate lets it go.
int tryGate(int fd, off_t at);
void leaveGate(int fd, off_t at);

// What a holder of a lock file changes as it takes the lock, and a waiter
// looks at: while it changes, the lock changes hands (the file's change time,
// which also moves as a file locked itself is replaced). A waiter gives up
// only once it stood still for a whole wait.
struct timespec lockProgress(int fd);
void markLockTaken(int fd);

// A waiter's sleep between its looks at a whole file's lock, cut short when
// its holder may have let it go: the holder's close (closeUnlocked lets the
// lock go first), or a file locked itself replaced. The file is watched
// (inotify) from the first sleep on, which only begins the watch: the next
// look sees what came before it. Each thread keeps one inotify instance for
// its life: closing one waits for the kernel's grace period, a millisecond
// and more that a waiter would spend holding the lock it just took. Only the
// lock's waiters watch, not those at its gate, which would all wake as each
// holder begins and stand in its way. A wait inside a wait of the same thread
// for the same file (a paint during a wait) leaves the outer one its timed
// looks; so does another machine's holder on a shared file system, which the
// watch never sees.
class LockReleases {
 public:
  LockReleases(int fd, off_t at) : fd_(at < 0 ? fd : -1) {}
  ~LockReleases();
  LockReleases(const LockReleases&) = delete;
  LockReleases& operator=(const LockReleases&) = delete;

  // Sleeps `most` at the most; false at once where nothing is watched (a
  // byte's lock, whose holder tells nothing; the user's inotify instances
  // used up; no /proc).
  bool sleep(std::chrono::nanoseconds most);

 private:
  int fd_;  // the whole file's, or -1
  bool tried_ = false;
  int releases_ = -1;  // the thread's inotify instance
  int watch_ = -1;     // the file's watch in it
};

}  // namespace platform::detail
