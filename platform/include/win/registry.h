// The registry, kept in the machine-state folder: one file per root key,
// read and replaced whole under a lock, so that every process of the machine
// sees each change at once and no change is lost.
//
// As on Windows: key names compare without regard to case and keep the case
// they were created with; subkeys enumerate in name order, values in the order
// they were created; results are returned (not set as the last error);
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_KEY_DELETED for a
// handle whose key another caller deleted. Key paths are names, never file
// paths: "..", "/" and the like are ordinary characters of a key name.
//
// A root's file that cannot be read fails every call on that root with why
// (ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES, ERROR_BADDB for anything
// but a regular file within the machine state's store bound) and is never
// written over; only a missing file is an empty root. A file that is not a
// root's (another store's, garbage) or holds more than 250,000 records reads
// as empty, and one with keys nested too deep reads without them: neither
// is ever written over (a change fails with ERROR_BADDB). Keys nest at most
// 512 levels below their root (ERROR_INVALID_PARAMETER past that), and a
// change that would take a root past the store bound or past 250,000
// records fails with ERROR_NOT_ENOUGH_QUOTA.
//
// Data sizes count bytes of the data as it lies in memory: a REG_SZ of n
// characters with its terminator takes (n + 1) * sizeof(WCHAR) bytes.
#pragma once

#include <win/base.h>

#include <optional>
#include <string>
#include <string_view>

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key; a NULL or empty subKey opens `key` itself again.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens or creates a key with every missing parent; `disposition` tells which.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const void* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);

// NULL or empty names mean the key's default value. With `data` NULL only the
// type and size are given; a buffer that is too small gives ERROR_MORE_DATA
// with the size needed in *size.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).

// The subkey at `index` (name order); *nameLength is the buffer's size in
// characters and receives the name's length. ERROR_NO_MORE_ITEMS past the end.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime);
// The value at `index` (creation order), with the same name rules and the
// data rules of RegQueryValueExW.
