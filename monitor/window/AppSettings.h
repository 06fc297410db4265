// Start-up values: the execution mode from the command line, the program's
// path stem with the settings and help files named from it, and the settings
// the main window reads.
#pragma once

#include <win/cstring.h>

// 0 for an empty command line, 1 when it begins with '0', 2 otherwise (the
// program then ends at once).
int ExecutionModeOf(const CString& commandLine);

// The program's path upper-cased, ending in the "." before the settings and
// help files' extensions: C:\A\TOOL. for C:\a\Tool.exe, and likewise for a
// program file without an extension.
CString ProgramPathStemOf(const CString& modulePath);

// The settings file named from a path stem; none (empty) without a stem, as
// when the program's own name could not be had: the settings then read as
// their defaults and are not written.
CString SettingsFileOf(const CString& stem);

// The maker's portal, the default of [URL] "netORVAN".
constexpr const wchar_t* kDefaultPortalAddress = L"https://www.orvan.example/";

// [TYV] "tyvscan", 1 when missing: 1 lets the Scan button show.
int ReadScanSwitch(const CString& settingsPath);

// Creates a settings file that is missing, holding the default portal
// address; a failure is traced. One that could not be looked at is left
// alone.
void EnsureSettingsFile(const CString& settingsPath);
// Makes the settings file with the default portal address only where no file
// is: one another program made meanwhile (with the user's portal) is left as
// it is, FALSE with ERROR_FILE_EXISTS. The file is as the profile functions
// write the key into a new one.
bool CreateDefaultSettingsFile(const CString& settingsPath);

// [URL] "netORVAN" (at most 1,023 characters), the default when missing.
CString ReadPortalAddress(const CString& settingsPath);
// False with the last error when it was not written (ERROR_PATH_NOT_FOUND
// without a settings file).
bool WritePortalAddress(const CString& settingsPath, const CString& address);

// The portal button opens only web addresses: "http://" or "https://" and a
// host.
bool IsWebAddress(const CString& address);
