// Open-file-description locks on single bytes of a file (the machine-wide
// state of named objects and device interfaces) or on the whole of it (every
// other lock of the machine state: lock files, INI files, temporaries). Per
// open file, not per process, so another close in the process never drops
// them; they end with the descriptor, or with its process. A write lock needs
// the file open for writing, a read lock open for reading, on every file
// system: the rule a network file system holds every lock to (an NFS client's
// flock is such a lock), kept here alike everywhere.
#pragma once

#include <sys/types.h>

namespace platform::detail {

// One attempt to take (F_RDLCK, F_WRLCK) or drop (F_UNLCK) a lock on byte
// `at`: 0, kLockHeld (files/atomic.h) when another holds it, or an errno.
int tryLockByte(int fd, short type, off_t at);

// tryLockByte for the whole file.
int tryLockWhole(int fd, short type);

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

}  // namespace platform::detail
