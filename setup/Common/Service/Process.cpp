/*
 * Starts other programs and waits for them, either directly or elevated through the shell, and
 * builds the quoted command lines and system folder paths they take. Also finds a module's folder
 * and the Windows major version.
 */
#include "Common/Service/Process.h"

#include "Common/CommonFunc.h"

#include <win/files.h>
#include <win/process.h>
#include <win/shell.h>
#include <win/user.h>
#include <win/version.h>

#include <cwchar>

CString QuoteArgument(const CString& value) {
  CString quoted = L"\"";
  int backslashes = 0;
  for (int i = 0; i < value.GetLength(); ++i) {
    const wchar_t c = value[i];
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    const int run = c == L'"' ? backslashes * 2 + 1 : backslashes;
    for (int k = 0; k < run; ++k) quoted += L'\\';
    quoted += c;
    backslashes = 0;
  }
  // Backslashes before the closing quote are doubled too.
  for (int k = 0; k < backslashes * 2; ++k) quoted += L'\\';
  return quoted + L"\"";
}

CString SystemProgramPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  // Zero means failure and a length of MAX_PATH or more means the folder did not fit, both giving
  // an empty path.
  if (length == 0 || length >= MAX_PATH) return {};
  return CString(folder) + L"\\System32\\" + name;
}

std::optional<DWORD> RunAndWait(const CString& program, const CString& commandLine, BOOL shown) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!shown) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy, not the
  // caller's text.
  CString line = commandLine;
  if (!CreateProcessW(program, line.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    TraceLine(L"CreateProcess error %u", GetLastError());
    return std::nullopt;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  // If GetExitCodeProcess fails, the exit code stays 0.
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return exitCode;
}

int RunProcess(const CString& program, const CString& commandLine, BOOL shown) {
  RunAndWait(program, commandLine, shown);
  return 1;
}

BOOL RunElevated(const CString& program, const CString& parameters) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = program;
  info.lpParameters = parameters;
  info.nShow = SW_HIDE;
  const BOOL started = ShellExecuteExW(&info);
  // hProcess is set only when the shell started a process and gave a handle; with none there is
  // nothing to wait for.
  if (info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  return started;
}

int GetModuleFolder(wchar_t* buffer, HMODULE module) {
  wchar_t file[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
  buffer[0] = L'\0';
  if (length == 0 || length >= MAX_PATH) return 0;
  const wchar_t* slash = std::wcsrchr(file, L'\\');
  if (!slash) return 0;
  // The length up to and including the last backslash: for C:\App\lib.dll it is 7, giving C:\App\.
  const std::size_t folderLength = static_cast<std::size_t>(slash - file) + 1;
  std::wmemcpy(buffer, file, folderLength);
  buffer[folderLength] = L'\0';
  return 1;
}

DWORD GetOSMajorVersion() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) ? version.dwMajorVersion : 0;
}
