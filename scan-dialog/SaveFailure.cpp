#include "SaveFailure.h"

#include "Texts.h"
#include "res/resource.h"

#include <platform/ext.h>
#include <scan_common/module_config.h>

namespace mirvo {

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  OutputDebugStringW(L"Mirvo: could not save " + what + L": " + platform::ext::errorText(error).c_str() + L"\n");
  MessageBoxW(owner, scan::FailedSaveText(what.GetString(), error).c_str(), LoadText(res::IDS_INFORMATION),
              MB_OK | MB_ICONERROR);
}

void ReportFailedRead(HWND owner, const CString& what, DWORD error) {
  OutputDebugStringW(L"Mirvo: could not read " + what + L": " + platform::ext::errorText(error).c_str() + L"\n");
  MessageBoxW(owner, scan::FailedReadText(what.GetString(), error).c_str(), LoadText(res::IDS_INFORMATION),
              MB_OK | MB_ICONWARNING);
}

}  // namespace mirvo
