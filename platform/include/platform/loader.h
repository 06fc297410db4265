// The loader's own interface (win/loader.h has the Win32 calls): module files,
// Windows library names and the folder of the system libraries' stand-ins.
#pragma once

#include <win/loader.h>

#include <filesystem>

namespace platform {

// An HMODULE is the module's base address, as on Windows, so that the loader
// and the resource functions name a module alike.
// The file of a module (the program's for a null handle), also from any
// address inside it, whatever the current folder is: the file's name while it
// is there (also once its folder was renamed), and once it is removed or
// replaced (an upgrade renames a new file over a running program's) the path
// it was removed from, whatever lies there now. Empty for one that is not a
// loaded module, and for one whose file was never seen at a name (the layer
// met it only after its file was replaced, and its name was not the one the
// dynamic loader opened: a host's program, a library opened through a link).
std::filesystem::path modulePath(HMODULE module);

// The module that holds `address` (a library's own instance handle: pass the
// address of one of its functions); null when none does.
HMODULE moduleContaining(const void* address);

// The shared object's file name for a Windows library name ("Mirvo.dll" ->
// "libscan-dialog.so"); the name itself when the table does not know it.
std::filesystem::path sharedObjectName(const std::filesystem::path& windowsName);

// The folder of the system libraries' and programs' stand-ins: set by
// setSystemDir, else the environment variable PLATFORM_SYSTEM_DIR when it is
// an absolute path (so a program started by a test sees the same), else
// "system" beside the platform library as it was when the layer loaded (its
// file may be replaced later: the folder stays). A test points it at a folder
// of its own to take a "missing library" path. Always absolute; empty only
// when the layer could not tell its own file, and then no system library or
// program is found.
std::filesystem::path systemDir();
// Made absolute; empty returns to the environment's choice.
void setSystemDir(const std::filesystem::path& dir);

}  // namespace platform
