/*
 * Both reports turn the error code into text through the platform layer, write a trace line for
 * the debugger, and show a modal message box over owner. A failed save gets an error icon and a
 * failed read gets a warning.
 */
#include "SaveFailure.h"

#include "Texts.h"
#include "res/resource.h"

#include <platform/ext.h>

namespace mirvo {

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  const CString reason(platform::ext::errorText(error).c_str());
  // The trace line is written before the modal box, so it appears even while the box waits for the
  // user.
  OutputDebugStringW(L"Mirvo: could not save " + what + L": " + reason + L"\n");
  MessageBoxW(owner, L"Could not save " + what + L".\n\n" + reason, LoadText(res::IDS_INFORMATION),
              MB_OK | MB_ICONERROR);
}

void ReportFailedRead(HWND owner, const CString& what, DWORD error) {
  const CString reason(platform::ext::errorText(error).c_str());
  OutputDebugStringW(L"Mirvo: could not read " + what + L": " + reason + L"\n");
  MessageBoxW(owner,
              L"Could not read " + what +
                  L".\n\nThey are left as they are: changes made to them now are not saved.\n\n" + reason,
              LoadText(res::IDS_INFORMATION), MB_OK | MB_ICONWARNING);
}

}  // namespace mirvo
