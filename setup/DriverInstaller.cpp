// Starting the driver installer, Halvard, for the Plug and Play work: hidden,
// from the setup library's own folder, with a keyword command line whose
// values are quoted entries; its exit code is the result.
#include "Common/CommonFunc.h"
#include "Common/Service/Process.h"
#include "DeviceHandle.h"
#include "ResultCodes.h"

#include <win/afxwin.h>
#include <win/files.h>
#include <win/version.h>

#include <optional>

namespace {

// "Halvard64.exe" on a 64-bit machine (x64 or Itanium), "Halvard.exe" on any other.
const wchar_t* InstallerProgramName() {
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const bool wide = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                    system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
  return wide ? L"Halvard64.exe" : L"Halvard.exe";
}

// Runs the installer hidden with `commandLine` (no program name: the
// keyword is its first entry) and waits for its exit code. Without the
// library's own folder nothing is started: a bare name would be found in the
// current folder, where anyone may have put a program of that name.
std::optional<int> RunInstaller(const CString& commandLine) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetModuleFolder(folder, AfxGetInstanceHandle())) {
    TraceLine(L"CreateProcess error %u", static_cast<unsigned>(ERROR_BAD_PATHNAME));
    return std::nullopt;
  }
  const auto exitCode = RunAndWait(CString(folder) + InstallerProgramName(), commandLine, FALSE);
  return exitCode ? std::optional<int>(static_cast<int>(*exitCode)) : std::nullopt;
}

}  // namespace

int PDeviceHandle::DoInstallUninstallScannerDriver(const CString& infPath, int mode) {
  TraceScope scope(L"DoInstallUninstallScannerDriver");
  const auto exitCode = RunInstaller(CString(mode == 0 ? L"Install " : L"Uninstall ") + QuoteArgument(infPath));
  if (!exitCode) return kStepFailed;
  TraceLine(L"Scanner driver exit code: %d", *exitCode);
  return *exitCode;
}

int PDeviceHandle::DoUpdatePrinterAirPrintDriver(const CString& infPath) {
  TraceScope scope(L"DoUpdatePrinterAirPrintDriver");
  const auto exitCode = RunInstaller(L"UpdateAPPDriver " + QuoteArgument(infPath));
  if (!exitCode) return kStepFailed;
  TraceLine(L"Air print driver exit code: %d", *exitCode);
  return *exitCode;
}

int PDeviceHandle::DoUpdatePrinterDriver(const CString& infPath, const CString& model) {
  TraceScope scope(L"DoUpdatePrinterDriver");
  const auto exitCode = RunInstaller(L"UpdatePrinterDriver " + QuoteArgument(infPath) + L" " + QuoteArgument(model));
  if (!exitCode) return kStepFailed;
  TraceLine(L"Printer driver exit code: %d", *exitCode);
  return *exitCode;
}
