// Whether an open file is an ELF program this layer may start.
#pragma once

namespace platform::process {

// Only a whole ELF program is started: the kernel would run a "#!" script
// too, whatever its name, where Windows refuses a text file as a program; it
// starts a program cut short (a copy or download that stopped), which then
// dies at its first touch of a missing part; and it starts a shared library,
// which dies at once, where Windows refuses a DLL. Reads `file` by offset
// only (pread), so that its position is left as it was.
bool isElfProgram(int file);

}  // namespace platform::process
