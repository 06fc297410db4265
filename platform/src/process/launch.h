// Starting a program held open, as its own file.
#pragma once

#include <sys/types.h>

namespace platform::process {

// Starts the program open as `program` (the file checked is the file run,
// whatever its path names by then) with `argv` and `envp`, in the folder held
// open as `folder` (-1: the caller's current folder). The child keeps the
// calling thread's signal mask and the signals the caller ignores; those it
// handles start at their defaults. Needs no /proc, and the child is named as
// its program's file. Answers 0 with `pid` set, or the errno of the step that
// failed: the child's own, of entering the folder or of the exec, included.
int launch(int program, int folder, char* const argv[], char* const envp[], pid_t& pid);

}  // namespace platform::process
