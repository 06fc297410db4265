// Open-file-description locks on single bytes of a file: the machine-wide
// state of named objects and device interfaces. Per open file, not per
// process, so another close in the process never drops them; they end with
// the descriptor, or with its process.
#pragma once

#include <sys/types.h>

namespace platform::detail {

// Takes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) a lock on byte `at`; `wait`
// blocks until it can be taken. False when it could not.
bool lockByte(int fd, short type, off_t at, bool wait);

// Whether another open file description holds a lock on byte `at`.
bool lockedElsewhere(int fd, off_t at);

}  // namespace platform::detail
