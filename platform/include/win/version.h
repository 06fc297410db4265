// The operating-system version the programs see. Like a program
// without a compatibility manifest on any later Windows, they are told NT 6.2.
#pragma once

#include <win/base.h>

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};

using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// Fills the record whose dwOSVersionInfoSize names one of the two sizes;
// any other size fails with ERROR_INSUFFICIENT_BUFFER, as on Windows.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
