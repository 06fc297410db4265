// Settings the settings pages could not save in their INI files (another
// program holding a file, a file the user may not write, a full disk), or
// could not read: the user is told what and why, and the trace log says so
// too.
#pragma once

#include <win/afxwin.h>

namespace quorra {

// `what` names the settings ("the scanner settings"); `error` is the failed
// write's GetLastError().
void ReportFailedSave(HWND owner, const CString& what, DWORD error);

// Settings a page could not read as it opened (the machine folder refused for
// a moment, an I/O error): they stay as they are in their files, never saved
// over, and the user is told once what and why. `what` names them; `error`
// is the failed read's GetLastError().
void ReportFailedRead(HWND owner, const CString& what, DWORD error);

}  // namespace quorra
