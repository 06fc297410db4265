// Child processes.
//
// A program is started directly from its file, never through a shell: the
// application name is the program's full Windows path (the layer maps it as
// every path, and never searches a path list or the current folder), and the
// command line is split into the child's argument vector by the rules of the
// Windows run-time library (blanks separate; double quotes group; backslashes
// are literal unless they precede a double quote, where 2n of them give n and
// keep the quote's role, and 2n + 1 give n and a literal quote; "" inside
// quotes is one literal quote). The command line's first entry is the child's
// first argument, whether it names the program or not. Without an application
// name the first entry of the command line names the program; when it is not
// in quotes and the line holds blanks, each longer run of the line up to a
// blank is tried in turn, as on Windows ("C:\Program", then
// "C:\Program Files\x.exe"), and the first program found is started; past
// the first entry, only runs shorter than MAX_PATH are tried.
//
// Only a file whose name ends in ".exe" or ".com" is a program, whatever its
// execute bit says (files on FAT or NTFS media usually carry one): a document
// is never run. Windows' program names of the system and of this project
// ("rundll32.exe" in the system folder, "Halvard64.exe" beside the setup
// library) name the project's own programs (platform/process.h); a system
// program is always the layer's, never a file planted in the machine's
// System32. The child inherits the caller's environment and sees the same
// machine (platform/machine.h).
#pragma once

#include <win/kernel.h>

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_DIRECTORY = 267;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program; both handles of *information are signalled when the
// child has ended, and each is closed with CloseHandle. Fails with
// ERROR_FILE_NOT_FOUND when the program does not exist, ERROR_BAD_EXE_FORMAT
// for a file that is no program (a document), ERROR_ACCESS_DENIED when it
// cannot be run, ERROR_DIRECTORY when `currentDirectory` names no folder (a
// missing one, a UNC path), ERROR_INVALID_PARAMETER without a program or
// without `information`. Inheritance, creation flags, folder and start-up
// information are accepted (an environment block is refused); the child runs
// in the caller's current folder, or in `currentDirectory` when one is given;
// it has no window, so the show state of the start-up information changes
// nothing.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION information);

// STILL_ACTIVE while the child runs; then its exit code (the low 32 bits of
// what it returned), or 128 plus the signal's number when a signal ended it.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
