#include "SaveFailure.h"

#include "ModuleSettings.h"
#include "Trace.h"

#include <platform/ext.h>
#include <scan_common/module_config.h>

namespace quorra {

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  WriteTrace(L"Could not save %s: %s\r\n", what.GetString(), platform::ext::errorText(error).c_str());
  MessageBoxW(owner, scan::FailedSaveText(what.GetString(), error).c_str(), QuorraConfig().ProductName.c_str(),
              MB_OK | MB_ICONERROR);
}

void ReportFailedRead(HWND owner, const CString& what, DWORD error) {
  WriteTrace(L"Could not read %s: %s\r\n", what.GetString(), platform::ext::errorText(error).c_str());
  MessageBoxW(owner, scan::FailedReadText(what.GetString(), error).c_str(), QuorraConfig().ProductName.c_str(),
              MB_OK | MB_ICONWARNING);
}

}  // namespace quorra
