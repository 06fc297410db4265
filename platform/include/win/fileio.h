// Files: CreateFileW on the device path of a present device interface
// (win/setupapi.h) opens the interface; reads, writes and DeviceIoControl go
// to whatever serves it, and CloseHandle closes it. Any other path names a
// disk file (win/files.h maps it onto a real one): reads and writes at the
// handle's file pointer, GetFileSize and SetFilePointer; its share modes are
// accepted and not enforced. An open of an existing file for reading only
// (OPEN_EXISTING without GENERIC_WRITE) goes through links, as on Windows;
// every other open takes the file itself, never through a link that leaves
// its drive (win/files.h).
//
// Device interfaces, as on Windows:
// - a path that names no present interface fails with ERROR_FILE_NOT_FOUND
//   (device paths compare without regard to case);
// - share modes hold machine-wide, across processes: an open whose access the
//   other opens do not share, or whose share mode does not allow their access,
//   fails with ERROR_SHARING_VIOLATION (share mode 0 is exclusive);
// - on a handle opened with FILE_FLAG_OVERLAPPED, writes and I/O control
//   requests complete at once (TRUE, the OVERLAPPED filled and its event set);
//   a read completes at once when the device has data, else it fails with
//   ERROR_IO_PENDING and completes later by its event, until CancelIo;
// - without the flag every call waits for its result;
// - requests on one handle from several threads are served one at a time;
// - a request to a device that was unplugged fails with
//   ERROR_DEVICE_NOT_CONNECTED; one the device refuses (a stalled request),
//   with ERROR_GEN_FAILURE; a device that does not answer a request within
//   five seconds, with ERROR_SEM_TIMEOUT.
#pragma once

#include <win/files.h>  // the file attributes
#include <win/kernel.h>

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

constexpr DWORD ERROR_SEM_TIMEOUT = 121;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;

struct OVERLAPPED {
  ULONG_PTR Internal;      // the request's status: STATUS_PENDING while it runs, then its error code
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;  // set when the request completes (a manual-reset event, as a rule)
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr ULONG_PTR STATUS_PENDING = 0x103;
#define HasOverlappedIoCompleted(ov) ((ov)->Internal != STATUS_PENDING)

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

// A device path needs OPEN_EXISTING. A disk file takes every disposition:
// CREATE_NEW fails with ERROR_FILE_EXISTS on an existing file, OPEN_ALWAYS and
// CREATE_ALWAYS then set ERROR_ALREADY_EXISTS and succeed, OPEN_EXISTING and
// TRUNCATE_EXISTING fail with ERROR_FILE_NOT_FOUND on a missing one (and
// ERROR_PATH_NOT_FOUND when its folder is missing). `security` and
// `templateFile` are accepted and not used.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                     LPDWORD bytesReturned, LPOVERLAPPED overlapped);

// A disk file's size (the high half into `sizeHigh` when given);
// INVALID_FILE_SIZE with the error set on failure.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Moves a disk file's pointer by a signed distance (the high half through
// `distanceHigh` when given) from FILE_BEGIN, FILE_CURRENT or FILE_END, and
// answers the new position; INVALID_SET_FILE_POINTER with the error set on
// failure (a position before the start is ERROR_NEGATIVE_SEEK).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);

// The result of an overlapped request; with `wait` it waits for the end.
// ERROR_IO_INCOMPLETE while it runs and `wait` is FALSE.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
// Cancels every pending read of the handle: each completes with
// ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);
