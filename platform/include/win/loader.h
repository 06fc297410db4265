// Libraries loaded by their Windows names (LoadLibraryW and friends over
// dlopen/dlsym).
//
// A Windows library name maps, case-insensitively, to a shared object through
// one table (src/loader/library_names.cpp): "Mirvo.dll" is libscan-dialog.so,
// "IPHLPAPI.DLL" is the layer's stand-in libwin-iphlpapi.so. The file name is
// swapped in whatever folder the name is looked for:
// - a name with a folder: that folder only;
// - a bare name: the program's own folder, then the system folder, where the
//   layer's stand-ins for Windows' libraries live (platform/loader.h), both
//   as they were when the layer loaded; never the current folder.
// A name that is not in the table is looked for under its own file name.
//
// An HMODULE is the library's base address, as on Windows; loading a library
// twice counts references as Windows does.
#pragma once

#include <win/base.h>

#include <filesystem>

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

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
// Only by address here: with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
// `moduleName` is an address, and *module the module that holds it, with one
// reference taken that FreeLibrary drops (ERROR_MOD_NOT_FOUND for an address
// in no module). Other flags fail with ERROR_INVALID_PARAMETER.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// Drops a reference on a library and ends the calling thread, so that a
// thread running a library's code can let go of the library's last
// reference without returning into it. The thread's stack is unwound (its
// objects are destroyed) while the library is still there; the reference is
// dropped only then, and a thread made by CreateThread signals its handle
// after that.
[[noreturn]] void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);
