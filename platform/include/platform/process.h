// The layer's side of child processes (win/process.h has the Win32 calls):
// which real program a Windows program path names, and how a command line
// splits into an argument vector.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The real program file behind a Windows program path; empty when there is
// none, and for anything but a full path ("C:\..."): a relative name is never
// looked for in the current folder. Only a name that ends in ".exe" or ".com"
// is a program. A Windows program name that the layer's table knows
// ("Halvard64.exe", "rundll32.exe") names a project program: in the Windows
// system folder (C:\Windows\System32, however spelt: the real folders are
// compared) only the one in the layer's system folder (platform/loader.h),
// elsewhere a file of that name in the folder, else the one of the table in
// the same folder. Any other name is the file itself, when it can be run.
std::filesystem::path programFile(std::wstring_view windowsPath);

// A command line as the Windows run-time library splits it (win/process.h).
std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine);

}  // namespace platform
