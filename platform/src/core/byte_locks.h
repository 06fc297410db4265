// Open-file-description locks on single bytes of a file (the machine-wide
// state of named objects and device interfaces) or on the whole of it (every
// other lock of the machine state: lock files, INI files, temporaries). Per
// open file, not per process, so another close in the process never drops
// them; they end with the descriptor, or with its process. A write lock needs
// the file open for writing, a read lock open for reading, on every file
// system: the rule a network file system holds every lock to (an NFS client's
// flock is such a lock), kept here alike everywhere.
#pragma once

#include <signal.h>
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

// Whether another open file description holds a lock on byte `at`.
bool lockedElsewhere(int fd, off_t at);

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
// the gate, woken together as it opens, each win it in turn at random, so
// no waiter's chance fades however often others take the lock.
enum class LockPart { Lock, Gate };

// A thread's waits in the kernel (F_OFD_SETLKW), each cut into slices by a
// timer of the thread's own, so that a waiter can look at its bound between
// slices. The timer's signal is the highest real-time signal that had no
// handler when the layer first waited (nothing else of the layer uses one):
// its handler does nothing and restarts nothing, so it only ends the wait
// with EINTR; it is sent to the waiting thread alone, unblocked in that
// thread only in the kernel's wait, and never once the wait is over. Should a host
// have taken that signal since, or no timer be had, the waits poll instead.
class LockSlices {
 public:
  LockSlices() = default;
  ~LockSlices();
  LockSlices(const LockSlices&) = delete;
  LockSlices& operator=(const LockSlices&) = delete;

  // One slice of a wait for `part` of the lock of byte `at` (-1: the whole
  // file), of `type` (a gate is always a write lock): 0 once taken, kLockHeld
  // when the slice ended first, or an errno.
  int wait(int fd, short type, off_t at, LockPart part);

 private:
  static constexpr std::chrono::milliseconds kSlice{20};
  enum class State { Unarmed, Armed, Polling };
  void arm();
  void restoreMask();

  State state_ = State::Unarmed;
  timer_t timer_{};
  sigset_t signal_{};  // the timer's signal alone
  bool unblockedBefore_ = false;
  std::chrono::milliseconds pause_{1};  // between the attempts of a polling wait
};

// Lets the gate of the lock of byte `at` (-1: the whole file) go.
void leaveGate(int fd, off_t at);

// What a holder of a lock file changes as it takes the lock, and a waiter
// looks at: while it changes, the lock changes hands (the file's change time,
// which also moves as a file locked itself is replaced). A waiter gives up
// only once it stood still for a whole wait.
struct timespec lockProgress(int fd);
void markLockTaken(int fd);

}  // namespace platform::detail
