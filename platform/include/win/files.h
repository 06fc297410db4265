// Files and folders under their Windows names.
//
// The programs build Windows paths ("C:\Spool\J1Ticket.ini", the temporary
// folder + a name, the module folder + "MFPCFG.INI") and cuts them at
// backslashes, so the layer hands out Windows paths and maps every path it is
// given onto a real one:
//   Z:\...        the real file system ("/..."); the module, a folder given by
//                 the environment and anything else real is named this way;
//   C:\ (A: to Y:) a folder per drive in the machine-state folder, holding the
//                 Windows folder, ProgramData and the user's profile; the layer
//                 alone makes a drive's folder, a real folder: no drive maps a
//                 host folder (Z: is the host), and a link put in a drive's
//                 place is refused as one on the way (below);
//   \...          the root of the current folder's drive;
//   relative      against the current folder, on its drive, and "X:name" from
//                 the current folder when it lies on X:, else from X:'s root.
// The current folder is the process's own (chdir); its Windows path is that
// of its real path ("C:\app" below drive C's folder, "Z:\..." elsewhere), and
// a relative path is joined to its real names as they are: the rules for
// names below apply to what a caller typed, never to the layer's own folders.
// While it is removed, a path that counts from it names no file
// (ERROR_PATH_NOT_FOUND). Backslash and slash both separate; "." and ".."
// are resolved by name and never climb above a drive's root, whichever way
// the path counts. Names are taken as Windows takes them: trailing dots and
// spaces are dropped from every part; a part holding a control character or
// < > : " | ? *, or naming a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
// also with an extension: "NUL.txt"), makes the path ERROR_INVALID_NAME for
// every call, so that no such file is made and no name compare is fooled. A
// component that does not exist in the exact case is looked up without regard
// to case (a program upper-cases its own module path); a folder whose names
// cannot be read for that (descriptors exhausted, a folder its user may not
// read, an I/O error) fails the call with why (ERROR_ACCESS_DENIED...), never
// as a missing file that a write would then make beside the one in another
// spelling. UNC and device paths ("\\server\...", "\\.\...") name no file here.
//
// Nothing outside the machine-state folder is written but through Z:. Every
// call that makes, writes, moves or deletes a file (CreateFileW but an open
// of an existing file for reading only, CFile, CreateDirectoryW,
// SHCreateDirectoryExW, RemoveDirectoryW, DeleteFileW, MoveFileW, MoveFileExW,
// SetFileAttributesW, WritePrivateProfileStringW, platform::ext::openNoFollow)
// reaches a file on a drive folder by folder from the drive's folder and acts
// on the last folder it reached, so that a link swapped in on the way
// afterwards changes nothing: a link on the way is followed only while its
// target stays on the drive (ERROR_ACCESS_DENIED when it leaves it), and a
// link in the last part is never followed (the link itself is moved or
// deleted) but by WritePrivateProfileStringW, which replaces the file a link
// on the same drive names. Reading goes through links, as on Windows: an
// installed file may be one, and reading it is no danger.
#pragma once

#include <win/base.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;

// Known folders (SHGetSpecialFolderPathW).
constexpr int CSIDL_PERSONAL = 0x0005;  // Documents
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The folder queries below give out a path only when it names the same file
// given back: a path with a name that has no Windows form of its own (a
// trailing dot or space, a character refused above, bytes that are not
// UTF-8) is not given out (ERROR_INVALID_NAME).

// The file of a module: NULL names the program; otherwise the handle that
// loading the library gave, or any address inside the library; its file's
// path, and once the file is removed or replaced the path it had. Returns the
// characters copied; a path that does not fit is cut to nSize - 1
// characters, and the result is then nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD nSize);

// The user's private temporary folder, ending in a backslash: the layer's
// setting (PLATFORM_TEMP_DIR), else the profile's AppData\Local\Temp, else
// C:\Windows\Temp, the first that is a private folder not reached through a
// link leaving its drive. Returns its length, or the size needed (terminator
// included) when it does not fit; 0 (ERROR_ACCESS_DENIED) when there is none.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR buffer);
// "C:\Windows"; same size rules as GetTempPathW.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT nSize);
// A known folder into MAX_PATH characters; the folder always exists.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// Creates a folder with its parents. ERROR_SUCCESS, ERROR_ALREADY_EXISTS,
// ERROR_FILE_EXISTS (a file stands there), ERROR_BAD_PATHNAME (relative path)
// or another error.
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const void* security);

BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL DeleteFileW(LPCWSTR path);
// Never replaces an existing target (ERROR_ALREADY_EXISTS), also across
// file systems; a full disk gives ERROR_DISK_FULL and leaves no partial target.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// MOVEFILE_REPLACE_EXISTING allows replacing; MOVEFILE_COPY_ALLOWED a move
// across file systems; MOVEFILE_DELAY_UNTIL_REBOOT only records the request
// (platform/files.h lists them).
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// Attributes: DIRECTORY, READONLY (no write permission), HIDDEN (a name
// starting with '.'), ARCHIVE for every regular file, as a file system
// that keeps no archive bit must report it (a file may have changed), and
// REPARSE_POINT for a symbolic link (the other attributes are its target's).
DWORD GetFileAttributesW(LPCWSTR path);
// READONLY clears or restores the owner's write permission; the others are
// accepted and not kept. A link's own mode is not kept either: a link in the
// last part is refused (ERROR_ACCESS_DENIED), never its target changed.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// Wildcard search in one folder: '*' and '?' in the last component, compared
// without regard to case, in at most name x pattern steps (a name pattern of
// more than 255 characters, or a pattern of more than 32,767, is
// ERROR_INVALID_NAME); "." and ".." are listed as Windows lists them. A
// symbolic link is listed as itself (REPARSE_POINT), never as its target. A
// name that Windows would not take as it stands (holding '\', a character
// refused above, a trailing dot or space, a device name, bytes that are not
// UTF-8) is left out, not listed under another spelling: the folder + a
// listed name names the listed file and no other, as callers that delete
// what they list rely on, and a substitute could name another file.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

// Space of the file system that holds `directory` (NULL: the current
// folder): free to this user, total, and free in all. Each output may be NULL.
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);

// C run-time path splitting: each part may be NULL; the drive is "X:" or
// empty, the directory keeps its closing separator, the extension its dot.
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;
void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);
