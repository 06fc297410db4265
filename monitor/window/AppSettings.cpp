/*
 * Start-up values and the program's INI settings file, which is named from the program path. The
 * mode and the path stem come from strings alone. The profile readers fall back to defaults when
 * the file or key is missing. EnsureSettingsFile creates the file, with the default portal, only
 * when it is plainly absent.
 */
#include "AppSettings.h"

#include "SaveFailure.h"

#include <platform/ext.h>
#include <win/fileio.h>
#include <win/files.h>
#include <win/profile.h>
#include <win/text.h>

#include <string>
#include <vector>

int ExecutionModeOf(const CString& commandLine) {
  if (commandLine.IsEmpty()) return 0;
  // "0" or "05" gives 1; "x" gives 2.
  return commandLine[0] == L'0' ? 1 : 2;
}

CString ProgramPathStemOf(const CString& modulePath) {
  CString stem = modulePath;
  stem.MakeUpper();
  const int nameStart = stem.ReverseFind(L'\\') + 1;
  const int dot = stem.ReverseFind(L'.');
  // The dot must lie in the file name. C:\A\TOOL.EXE (13 characters, dot at 9) keeps C:\A\TOOL.,
  // while C:\A.B\TOOL gains a dot.
  const bool threeLetterExtension = dot >= nameStart && stem.GetLength() - dot == 4;
  return threeLetterExtension ? stem.Left(stem.GetLength() - 3) : stem + L".";
}

CString SettingsFileOf(const CString& stem) { return stem.IsEmpty() ? CString() : stem + L"INI"; }

int ReadScanSwitch(const CString& settingsPath) {
  return static_cast<int>(GetPrivateProfileIntW(L"TYV", L"tyvscan", 1, settingsPath));
}

void EnsureSettingsFile(const CString& settingsPath) {
  // A successful attribute read means a file is there, and that file is left alone.
  if (settingsPath.IsEmpty() || GetFileAttributesW(settingsPath) != INVALID_FILE_ATTRIBUTES) return;
  // Only a missing file: one that could not be looked at (the machine folder
  // refused for a moment) may hold the user's own portal, which the default
  // would replace.
  if (platform::ext::isReadFailure(GetLastError())) return;
  // Nothing of the user's is lost: the default reads as well from no file.
  if (!CreateDefaultSettingsFile(settingsPath) && GetLastError() != ERROR_FILE_EXISTS)
    TraceFailedSave(L"the settings file", GetLastError());
}

bool CreateDefaultSettingsFile(const CString& settingsPath) {
  // Create-only: a portal saved since the file was found missing stays.
  const CString line = CString(L"[URL]\r\nnetORVAN=") + kDefaultPortalAddress + L"\r\n";
  char text[512];
  // The line is converted to the ANSI code page; a text too long for 512 bytes fails here, before
  // any file is made.
  const int size = WideCharToMultiByte(CP_ACP, 0, line, line.GetLength(), text, sizeof text, nullptr, nullptr);
  if (size <= 0) return false;
  // CREATE_NEW fails with ERROR_FILE_EXISTS when a file has appeared meanwhile.
  HANDLE file = CreateFileW(settingsPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr) && written == DWORD(size);
  // The error is kept across CloseHandle, so the caller sees the error of the write.
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

CString ReadPortalAddress(const CString& settingsPath) {
  // 1,024 characters hold a value of 1,023 plus its terminator; a longer value is cut.
  std::vector<wchar_t> address(1024);
  GetPrivateProfileStringW(L"URL", L"netORVAN", kDefaultPortalAddress, address.data(),
                           static_cast<DWORD>(address.size()), settingsPath);
  return CString(address.data());
}

bool WritePortalAddress(const CString& settingsPath, const CString& address) {
  if (settingsPath.IsEmpty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return WritePrivateProfileStringW(L"URL", L"netORVAN", address, settingsPath) != FALSE;
}

bool IsWebAddress(const CString& address) {
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    const int length = static_cast<int>(std::wstring_view(scheme).size());
    if (address.Left(length).CompareNoCase(scheme) == 0) {
      const CString host = address.Mid(length).SpanExcluding(L"/?#");
      return !host.IsEmpty() && host.FindOneOf(L" \t\"<>\\") < 0;
    }
  }
  return false;
}
