// Running other programs, for the setup library and the driver installer:
// always a program named by its absolute path with an argument vector, so
// that no value (a path, a model or printer name) can change what is run.
#pragma once

#include <win/cstring.h>
#include <win/kernel.h>

#include <optional>

// One value as a command-line entry: in double quotes, with the backslashes
// and quotes inside escaped by the run-time library's rules, so that the
// program receives exactly `value` as one argument.
CString QuoteArgument(const CString& value);

// A program of the Windows system folder: "C:\Windows\System32\<name>".
CString SystemProgramPath(const wchar_t* name);

// Runs `program` with `commandLine` (its entries joined by blanks, each
// value through QuoteArgument), hidden when `shown` is 0, and waits for it
// without a time limit. Its exit code; nothing when it cannot be started
// (traced as "CreateProcess error %u").
std::optional<DWORD> RunAndWait(const CString& program, const CString& commandLine, BOOL shown);

// RunAndWait for a command whose outcome the caller does not look at (the
// program's name first in the command line): 1 in every case.
int RunProcess(const CString& program, const CString& commandLine, BOOL shown);

// Runs `program` through the shell with the verb "runas", hidden, and waits
// for it; the shell's success flag.
BOOL RunElevated(const CString& program, const CString& parameters);

// The drive and folder of `module`'s file with its closing backslash into a
// buffer of MAX_PATH characters; 0 (and an empty buffer) when it does not fit.
int GetModuleFolder(wchar_t* buffer, HMODULE module);

// The Windows major version (5 for XP, 6 and above for Vista and later).
DWORD GetOSMajorVersion();
