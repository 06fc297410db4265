// A setting the program could not save (its settings file or the registry
// refused the write: another program holding it, a file the user may not
// write, a full disk): the user is told what was not saved and why, and the
// trace says so too.
#pragma once

#include <win/cstring.h>
#include <win/user.h>

// `what` names the setting ("the portal address"); `error` is the failed
// write's error: GetLastError() after a settings-file write, the result of a
// registry call.
void ReportFailedSave(HWND owner, const CString& what, DWORD error);
// A setting the program could not read (the machine folder refused for a
// moment): it is left as it is, and what the user chooses now is used until
// the program ends, not stored. `error` is the failed read's error.
void ReportFailedRead(HWND owner, const CString& what, DWORD error);
// The trace line alone, for what the program keeps for itself.
void TraceFailedSave(const CString& what, DWORD error);
