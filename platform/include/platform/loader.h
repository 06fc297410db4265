// The loader's own interface (win/loader.h has the Win32 calls): module files,
// Windows library names and the folder of the system libraries' stand-ins.
#pragma once

#include <win/loader.h>

#include <filesystem>

namespace platform {

// An HMODULE is the module's base address, as on Windows, so that the loader
// and the resource functions name a module alike.
// The file of a module (the program's for a null handle), also from any
// address inside it; empty for one that is not a loaded module.
std::filesystem::path modulePath(HMODULE module);

// The module that holds `address` (a library's own instance handle: pass the
// address of one of its functions); null when none does.
HMODULE moduleContaining(const void* address);

// The shared object's file name for a Windows library name ("Mirvo.dll" ->
// "libscan-dialog.so"); the name itself when the table does not know it.
std::filesystem::path sharedObjectName(const std::filesystem::path& windowsName);

// The folder of the system libraries' stand-ins: set by setSystemDir, else the
// environment variable PLATFORM_SYSTEM_DIR (so a program started by a test sees
// the same), else "system" beside the platform library. A test points it at a
// folder of its own to take a "missing library" path.
std::filesystem::path systemDir();
// Empty returns to the environment's choice.
void setSystemDir(const std::filesystem::path& dir);

}  // namespace platform
