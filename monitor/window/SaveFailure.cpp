/*
 * Turns failed reads and saves into trace lines and exclamation boxes, giving the system's error
 * text as the reason. The save report goes through TraceFailedSave, so both share one trace
 * wording.
 */
#include "SaveFailure.h"

#include "ResourceText.h"
#include "resource.h"

#include <Src/LinkTrace.h>
#include <platform/ext.h>
#include <win/dialogs.h>

namespace {
CString reasonOf(DWORD error) { return CString(platform::ext::errorText(error).c_str()); }
}  // namespace

void TraceFailedSave(const CString& what, DWORD error) {
  TraceLine(L"Could not save " + what + L": " + reasonOf(error) + L"\r\n");
}

void ReportFailedRead(HWND owner, const CString& what, DWORD error) {
  // The trace is written before the modal box, so it is logged even while the box waits.
  TraceLine(L"Could not read " + what + L": " + reasonOf(error) + L"\r\n");
  ::MessageBoxW(owner,
                L"Could not read " + what +
                    L".\n\nIt is left as it is: a choice made now is used until the program ends, not stored.\n\n" +
                    reasonOf(error),
                LoadText(IDS_INFORMATION), MB_OK | MB_ICONEXCLAMATION);
}

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  TraceFailedSave(what, error);
  ::MessageBoxW(owner, L"Could not save " + what + L".\n\n" + reasonOf(error), LoadText(IDS_INFORMATION),
                MB_OK | MB_ICONEXCLAMATION);
}
