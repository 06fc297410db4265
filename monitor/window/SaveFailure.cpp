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

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  TraceFailedSave(what, error);
  ::MessageBoxW(owner, L"Could not save " + what + L".\n\n" + reasonOf(error), LoadText(IDS_INFORMATION),
                MB_OK | MB_ICONEXCLAMATION);
}
