// Settings the settings pages could not save in their INI files (another
// program holding a file, a file the user may not write, a full disk): the
// user is told what was not saved and why, and the trace log says so too.
#pragma once

#include <win/afxwin.h>

namespace quorra {

// `what` names the settings ("the scanner settings"); `error` is the failed
// write's GetLastError().
void ReportFailedSave(HWND owner, const CString& what, DWORD error);

}  // namespace quorra
