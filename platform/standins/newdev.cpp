// Stand-in for "newdev.dll": the driver update of Plug and Play on the
// layer's device tree (platform/pnp.h).
#include <platform/files.h>
#include <platform/pnp.h>
#include <win/newdev.h>
#include <win/setupapi.h>

extern "C" __attribute__((visibility("default"))) BOOL UpdateDriverForPlugAndPlayDevicesW(HWND, LPCWSTR hardwareId,
                                                                                          LPCWSTR fullInfPath,
                                                                                          DWORD installFlags,
                                                                                          BOOL* rebootRequired) {
  if (rebootRequired) *rebootRequired = FALSE;
  if (!hardwareId || !*hardwareId || !fullInfPath || !*fullInfPath || (installFlags & ~INSTALLFLAG_FORCE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto installed =
      platform::pnp::installDriver(hardwareId, platform::hostPath(fullInfPath), installFlags & INSTALLFLAG_FORCE);
  if (!installed) return FALSE;
  // Without the force flag, devices whose driver works keep it.
  if (*installed == 0) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  return TRUE;
}
