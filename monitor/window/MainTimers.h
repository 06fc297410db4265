// The main window's timers and the one shared data time-out.
//
// A window that waits for device data asks through AskForData: the request
// is stored for the serving reader, marked pending, and timer 110 started on
// the main window. Its data-ready handler first calls DataArrived with its
// own request: only the request still awaited ends the wait, so a late
// answer to an earlier asker does not clear the wait of the window that asks
// now.
#pragma once

#include "StatusWatch.h"

#include <win/base.h>

constexpr UINT_PTR IDT_STATUS = 102;
constexpr UINT_PTR IDT_TIMEOUT = 110;
constexpr UINT_PTR IDT_HOUSEKEEP = 111;
constexpr UINT_PTR IDT_COMMAND_TIMEOUT = 116;
constexpr UINT_PTR IDT_REMOTE_TIMEOUT = 119;
constexpr UINT kDataTimeoutMs = 15000;
constexpr UINT kCommandTimeoutMs = 15000;
constexpr UINT kRemoteTimeoutMs = 420000;
constexpr UINT kFirstRefreshMs = 3000;

// WM_HOUSEKEEP's wParam.
constexpr WPARAM kHousekeepTick = 0;
constexpr WPARAM kHousekeepConfigArrived = 1;
constexpr WPARAM kHousekeepDataTimedOut = 2;

void AskForData(HWND mainWindow, int requestId);
bool DataArrived(HWND mainWindow, int requestId);
// The request whose data is awaited, 0 when none.
int AwaitedRequest();

// Timer 110: the awaited data did not come; the housekeeping reports it.
void OnDataTimeout(HWND mainWindow);
// Timer 116: a one-shot command's result did not come (SP Mode 1 is told).
void OnCommandTimeout(HWND mainWindow);
// Timer 119: a remote-service action's result did not come; the page that
// shows SP Mode 4 or the remote-service page is told, and the request ends.
void OnRemoteTimeout(HWND mainWindow);

// Timer 102: compares the status block with the last one seen and keeps the
// model values that the device reports; true when the display must be
// refreshed.
bool OnStatusTimer(StatusWatch& watch);
