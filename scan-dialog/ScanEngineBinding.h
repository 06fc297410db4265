// The scan dialog's binding of the scan engine: the engine library loaded by
// the file name MFPCFG.INI gives, and its 14 entry points by name.
#pragma once

#include <win/base.h>

#include <cstdint>
#include <string>

namespace mirvo {

struct tagScanEngine {
  HMODULE module = nullptr;
  int (*SetPortName)(int ignored, const wchar_t* port) = nullptr;
  int (*OpenPort)() = nullptr;
  void (*ClosePort)() = nullptr;
  int (*SetParameters)(HWND notify, int left, int top, int width, int height, int resolution, int pixelType, int source,
                       int duplex, int backOrientation, int jpegTransfer, int format,
                       const wchar_t* outputPath) = nullptr;
  int (*StartScan)() = nullptr;
  int (*ScanFinish)() = nullptr;
  int (*CancelJob)() = nullptr;
  int (*GetStatusFromSpecialPort)(uint8_t* status80) = nullptr;
  int (*GetDeviceStatus)(uint8_t* status12) = nullptr;
  int (*CheckIPAddress)(const wchar_t* text) = nullptr;
  int (*GetUSBScannerDevice)(wchar_t* buffer, int cch) = nullptr;
  int (*GetIPv4ScannerDevice)(wchar_t* buffer, int cch) = nullptr;
  int (*GetIPv6ScannerDevice)(wchar_t* buffer, int cch) = nullptr;
  int (*QueryScannerStatus)(int* familyId, const wchar_t* address, uint8_t* status80) = nullptr;

  // Whether every entry point the dialog calls is bound.
  bool CanScan() const;
};

// Loads `enginePath`, a file name in `moduleFolder` (a no-op when already
// bound), and looks up the entry points; a missing library or name, or a
// path outside the folder, leaves nulls. Always 1.
int BindScanEngine(tagScanEngine& engine, const std::wstring& enginePath, const std::wstring& moduleFolder);
void UnbindScanEngine(tagScanEngine& engine);

}  // namespace mirvo
