// The monitor window's program-lifetime values, kept on the UI thread. What
// the reader threads read (the channel, the port, the device's address, the
// connection kind, the request protocol) lives with the device link
// (Data/LinkState.h).
#pragma once

#include <win/cstring.h>

// The monitored printer queue's name, or one of the two marker names.
extern CString CurrentPrinterName;
// The name the title shows after " - ".
extern CString PrinterDisplayName;
// The first five characters of the monitored queue's driver file name.
extern CString DriverFilePrefix;
// The per-port mutex's and the port monitor event's names.
extern CString MutexName;
extern CString ExecEventName;
// The channel and the address as the last housekeeping tick saw them.
extern CString LastChannel;
extern CString LastAddress;
// The device's address without an IPv6 zone; the network printer search
// marks the monitored device by it.

// The access level of one opening of the configuration sheet.
extern BYTE AccessMode;
// The open configuration sheet and printer selection, 0 when none.
extern HWND SheetWindowHandle;
extern HWND PrinterSelectWindow;

// The display must be refreshed at the next housekeeping tick.
extern int StatusChanged;
// The tab shown: 0 Status, 1 Job Log, 2 User Tools.
extern int CurrentTab;
// The status panel's category: 0 none, 1 to 6 as its tree lists them.
extern int StatusCategory;

// The foreground window at the last housekeeping tick, and the main window's
// place and size at the first.
extern HWND LastForegroundWindow;
struct WindowPlace {
  int left, top, width, height;
};
extern WindowPlace SavedWindowRect;
// The Job Log tab's selection has just asked for the job list.
extern int JobLogRequested;

// [TYV] "tyvscan" of the settings file: 1 lets the Scan button show.
extern int ScanSwitch;
// The model's display name (title, status panel, scan dialog) and its base
// picture.
extern CString ModelDisplayName;
extern int ModelPictureId;
