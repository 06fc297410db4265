// Keeping the monitor bound to the right device on every housekeeping tick:
// the monitored queue resolved to its port, address and connection kind, the
// per-port names and objects, and one Tavrin per port.
#pragma once

#include "PortInstance.h"

#include <win/cstring.h>

// Resolves the monitored printer: a device given by address keeps its
// address as the channel; a queue is looked up in the spooler, so that a
// change of its port is followed within one tick.
void ResolveMonitoredPrinter();

// For a queue found among the local printers: its port, connection kind,
// device address, channel and object names, and the title's name. False,
// changing nothing, when there is no such queue.
bool ResolveCurrentPrinter(const CString& printerName);

// The channel and object names of the monitored queue, and the port
// monitor's event set for USB or reset for the network.
void BindPortObjects();

// Whether a window handle (read from the instance file) is a live main window
// of this program: a top-level window with the main window's tab control and
// Close button.
bool IsMonitorMainWindow(HWND window);

// Shows a window normally, in front of all others, with the focus.
void BringWindowForward(HWND window);

// The channel and address check of the housekeeping tick. On a new channel
// the per-port mutex is taken over; when another instance monitors the port,
// its window is brought forward and this instance closes (WM_CLOSE to its
// printer selection, if open, and to `mainWindow`). Returns true when the
// channel or the address changed.
bool CheckMonitoredPort(HWND mainWindow, PortMutex& portMutex);
