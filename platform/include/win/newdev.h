// The driver-update function of "newdev.dll", which programs bind by name
// (LoadLibraryW, GetProcAddress); the layer's stand-in library serves it on
// the device tree (platform/pnp.h).
#pragma once

#include <win/base.h>

constexpr DWORD INSTALLFLAG_FORCE = 0x00000001;

// Installs the driver that the INF offers for the hardware id on every
// present device that reports that id (whole ids, without regard to case);
// INSTALLFLAG_FORCE replaces a working driver too. FALSE with
// ERROR_FILE_NOT_FOUND (no INF), the INF's open error, ERROR_NO_DRIVER_SELECTED
// (the INF offers nothing for the id) or ERROR_NO_SUCH_DEVINST (no present
// device reports it). *rebootRequired, when given, is set to FALSE.
using UpdateDriverForPlugAndPlayDevicesW_t = BOOL (*)(HWND owner, LPCWSTR hardwareId, LPCWSTR fullInfPath,
                                                      DWORD installFlags, BOOL* rebootRequired);
