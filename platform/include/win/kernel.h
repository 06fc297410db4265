// Threads, kernel objects, waits and time: the part of the Windows kernel API
// that the system uses.
//
// Named mutexes and events are machine-wide: they live in the machine-state
// folder (platform/machine.h), so that separate processes share them, and an
// object disappears with the last handle of every process, a killed process
// included. "Global\" names form one namespace; "Local\" names and plain
// names form the other. Names are case-sensitive.
//
// Every wait, Sleep and tick count runs on the layer's clock (platform/clock.h).
#pragma once

#include <win/base.h>

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 is Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = WAIT_ABANDONED;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;

// Access rights: accepted and not enforced (one user, one session).
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

BOOL CloseHandle(HANDLE handle);

// Threads. The stack size and security attributes are accepted and ignored.
// A thread whose handle is closed runs on to its end.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);

// Waits. INFINITE waits for ever, 0 only looks.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Events and mutexes. A name that exists anywhere on the machine gives a
// handle to the same object with ERROR_ALREADY_EXISTS (and, for a mutex, no
// ownership); a name in use by the other kind fails with ERROR_INVALID_HANDLE;
// opening a missing name fails with ERROR_FILE_NOT_FOUND.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// The name of the user the process runs as, with its NUL, into `size`
// characters; *size receives the characters written with the NUL, or, with
// ERROR_INSUFFICIENT_BUFFER, the size needed.
constexpr DWORD UNLEN = 256;
constexpr DWORD ERROR_NONE_MAPPED = 1332;
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// Time, all on the layer's clock.
void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetLocalTime(LPSYSTEMTIME time);
