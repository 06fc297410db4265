// Private-profile (INI) files, read and written on real files with Windows'
// rules.
//
// - A file name without a folder lies in the Windows folder
//   (GetWindowsDirectoryW); any other name is a Windows path (win/files.h).
// - A file beginning with the UTF-16LE byte-order mark is read and written as
//   UTF-16LE and keeps its mark; any other file is text in the ANSI code page
//   (Windows-1252), and a new file is created so.
// - Section and key names compare without regard to case; blanks around
//   names and values are ignored; one pair of matching quotes (" or ')
//   around a value is removed; lines starting with ';' are comments. The
//   first of duplicate sections or keys counts.
// - Every write replaces the file in one step (readers see the old or the new
//   file) and waits for writers in other processes, so that concurrent
//   updates of different keys are all kept.
// - Every read sets the last error: ERROR_SUCCESS when the file was read
//   (whether or not it holds the section or key), ERROR_FILE_NOT_FOUND when it
//   or a folder on its way is missing, and why otherwise, when the file could
//   not be read (ERROR_ACCESS_DENIED while the machine folder is refused or
//   for a file the user may not read, the error of a failure that passes, an
//   I/O error or descriptors exhausted, ERROR_NOT_ENOUGH_MEMORY past 4 MB).
//   Such a read answers as a missing file does; a caller writes nothing back
//   from it (platform::ext::isReadFailure). A write that cannot reach the file
//   fails with the same codes.
#pragma once

#include <win/base.h>

// Reads one value, or (key NULL) the key names of a section, or (section
// NULL) the section names, into `buffer` of `size` characters:
// - a value is copied up to size - 1 characters and terminated; the result is
//   the characters copied (size - 1 when it was cut);
// - a list holds each name NUL-terminated plus a final NUL; the result counts
//   all but the final NUL, or is size - 2 when the list was cut (the buffer
//   then still ends in two NULs);
// - a missing file, section or key gives `defaultValue` (NULL meaning empty)
//   without its trailing blanks; a key with an empty value gives "".
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);

// The key lines of a section, each "key=value" (names and values as the file
// spells them, blanks around them removed) and NUL-terminated, plus a final
// NUL, into `buffer` of `size` characters, from one read of the file; the
// result counts as GetPrivateProfileStringW's lists do (size - 2 when cut).
// A missing file or section gives an empty list.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);

// The decimal value of a key (optional sign, up to the first other
// character; no digit gives 0); a missing key or an empty value gives
// `defaultValue`.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);

// Sets a key (creating the file and the section when missing; a new key goes
// after the section's last line); a NULL value deletes the key, a NULL key the
// whole section. Only the bytes of the lines concerned change. FALSE with the
// last error when the file cannot be written (ERROR_FILE_TOO_LARGE, the file
// left as it was, when it would grow past the 4 MB an INI file may have).
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// Makes `lines` ("key=value" strings, each NUL-terminated, plus a final NUL)
// the whole content of the section, in one write of the file: a failure
// leaves the section as it was. The section is created when missing. FALSE
// with the last error as WritePrivateProfileStringW's.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);
