// A setting the scan dialog could not save in its UI INI file (another
// program holding it, a file the user may not write, a full disk): the user
// is told what was not saved and why, and the debugger trace says so too.
#pragma once

#include <win/afxwin.h>

namespace mirvo {

// `what` names the settings ("the scan settings"); `error` is the failed
// write's GetLastError().
void ReportFailedSave(HWND owner, const CString& what, DWORD error);

}  // namespace mirvo
