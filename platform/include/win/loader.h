// Libraries loaded by their Windows names (LoadLibraryW and friends over
// dlopen/dlsym).
//
// A Windows library name maps, case-insensitively, to a shared object through
// one table (src/loader/library_names.cpp): "Mirvo.dll" is libscan-dialog.so,
// "IPHLPAPI.DLL" is the layer's stand-in libwin-iphlpapi.so. The file name is
// swapped in whatever folder the name is looked for:
// - a name with a folder: that folder only;
// - a bare name: the program's own folder, then the system folder, where the
//   layer's stand-ins for the system's libraries live (see systemDir below).
// A name that is not in the table is looked for under its own file name.
//
// An HMODULE is the dlopen handle of the library; loading a library twice
// counts references as Windows does.
#pragma once

#include <win/base.h>

#include <filesystem>

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// The generic function type, so that casting it to the real one draws no
// -Wcast-function-type warning.
using FARPROC = void (*)();

// Null with ERROR_MOD_NOT_FOUND when the library is missing or does not load.
HMODULE LoadLibraryW(LPCWSTR fileName);
// A library's own dependencies are always found beside it (the build's rpath),
// so LOAD_WITH_ALTERED_SEARCH_PATH changes nothing here; a resource-only
// library loads as data just as it loads as code.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
// Only the library's own exports: a symbol that merely comes from one of its
// dependencies is not found (null with ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// The program itself for a null name; otherwise an already loaded library
// (no reference taken), or null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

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
