#include "TYVGDIPCL.h"

#include "AppSettings.h"
#include "PrinterSelect.h"
#include "TYVGDIPCLDlg.h"

#include <Src/NetPrnSearch.h>

#include <Src/LinkTrace.h>
#include <win/files.h>
#include <win/loader.h>

CString ProgramPathStem;
int m_bExecMode = 0;

BOOL CTYVGDIPCLApp::InitInstance() {
  AfxEnableControlContainer();
  wchar_t module[256] = {};
  // A name cut short, or none (a folder without a Windows name), gives no
  // settings or help file rather than ones in a wrong folder.
  const DWORD length = GetModuleFileNameW(nullptr, module, 256);
  ProgramPathStem = length > 0 && length < 256 ? ProgramPathStemOf(module) : CString();

  HMODULE ipHelper = LoadLibraryW(L"IPHLPAPI.DLL");
  if (ipHelper) {
    BoundGetAdaptersAddresses =
        reinterpret_cast<GetAdaptersAddressesFunction>(GetProcAddress(ipHelper, "GetAdaptersAddresses"));
  }
  SetNetworkPrinterSearch(RunNetworkPrinterSearch);
  CTYVGDIPCLDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  MainDialogObject = &dialog;
  m_bExecMode = ExecutionModeOf(m_lpCmdLine ? CString(m_lpCmdLine) : CString());
  CString trace;
  trace.Format(L"-----------m_bExecMode = %d----------------------\r\n", m_bExecMode);
  TraceLine(trace);
  if (m_bExecMode != 2) dialog.DoModal();
  if (ipHelper) {
    FreeLibrary(ipHelper);
    BoundGetAdaptersAddresses = nullptr;
  }
  MainDialogObject = nullptr;
  m_pMainWnd = nullptr;
  return FALSE;
}
