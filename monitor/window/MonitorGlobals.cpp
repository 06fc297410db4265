/*
 * Defines the monitor window's globals with their start values: the Status tab, no category, no
 * open windows, the Scan button allowed and base picture 201.
 */
#include "MonitorGlobals.h"

CString CurrentPrinterName;
CString PrinterDisplayName;
CString DriverFilePrefix;
CString MutexName;
CString ExecEventName;
CString LastChannel;
CString LastAddress;
BYTE AccessMode = 0;
HWND SheetWindowHandle = nullptr;
HWND PrinterSelectWindow = nullptr;
int StatusChanged = 0;
int CurrentTab = 0;
int StatusCategory = 0;
HWND LastForegroundWindow = nullptr;
WindowPlace SavedWindowRect{0, 0, 0, 0};
int JobLogRequested = 0;
int ScanSwitch = 1;
CString ModelDisplayName;
int ModelPictureId = 201;
