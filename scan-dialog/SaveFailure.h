// A setting the scan dialog could not save in its UI INI file (another
// program holding it, a file the user may not write, a full disk), or could
// not read: the user is told what and why, and the debugger trace says so
// too.
#pragma once

#include <win/afxwin.h>

namespace mirvo {

// `what` names the settings ("the scan settings"); `error` is the failed
// write's GetLastError().
void ReportFailedSave(HWND owner, const CString& what, DWORD error);

// Settings the dialog could not read as it opened (the machine folder refused
// for a moment, an I/O error): they stay as they are in the file, never saved
// over, and the user is told once what and why. `error` is the failed read's
// GetLastError().
void ReportFailedRead(HWND owner, const CString& what, DWORD error);

}  // namespace mirvo
