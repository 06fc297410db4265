/*
 * Reports a settings file that could not be written or read: a trace line and a message box titled
 * with the product name, each carrying the system's text for the error.
 */
#include "SaveFailure.h"

#include "ModuleSettings.h"
#include "Trace.h"

#include <platform/ext.h>

namespace quorra {

void ReportFailedSave(HWND owner, const CString& what, DWORD error) {
  const std::wstring reason = platform::ext::errorText(error);
  WriteTrace(L"Could not save %s: %s\r\n", what.GetString(), reason.c_str());
  // The message is built as a CString from the fixed wording, `what` and that error text; a failed
  // save shows as an error, a failed read as a warning.
  MessageBoxW(owner, L"Could not save " + what + L".\n\n" + reason.c_str(), QuorraConfig().ProductName.c_str(),
              MB_OK | MB_ICONERROR);
}

void ReportFailedRead(HWND owner, const CString& what, DWORD error) {
  const std::wstring reason = platform::ext::errorText(error);
  WriteTrace(L"Could not read %s: %s\r\n", what.GetString(), reason.c_str());
  MessageBoxW(owner,
              L"Could not read " + what +
                  L".\n\nThey are left as they are: changes made to them now are not saved.\n\n" + reason.c_str(),
              QuorraConfig().ProductName.c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace quorra
