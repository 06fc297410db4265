/*
 * Works out which device and port objects the monitor watches and keeps one monitoring instance
 * per port. ResolveMonitoredPrinter binds by device address for the two marker names, and
 * otherwise through ResolveCurrentPrinter. ResolveCurrentPrinter sets the port, the address and
 * NetworkMode, then lets BindPortObjects name the channel, the mutex and the event.
 * CheckMonitoredPort resets the display when the channel or the address changes, and on a new
 * channel swaps the port mutex, closing this instance when another one holds it.
 */
#include "PrinterBinding.h"

#include "MonitorGlobals.h"
#include "PrinterQueues.h"
#include "PrinterResolution.h"
#include "SaveFailure.h"
#include "SavedPrinter.h"
#include "resource.h"

#include <Data/LinkState.h>

#include <Src/LinkTrace.h>
#include <win/user.h>

namespace {

CString deviceAddress() { return CString(GetDeviceAddress()); }

}  // namespace

void ResolveMonitoredPrinter() {
  const bool byAddress = CurrentPrinterName == NetworkPrinterMarker;
  // Only queue-based binding stores the zone-free address; on the two marker paths the stored
  // value is left as it was.
  if (!byAddress) SetCurrentAddressNoZone(AddressWithoutZone(deviceAddress()).GetString());
  if (byAddress || CurrentPrinterName == SelectionCancelledMarker) {
    // Both markers bind by the device address alone, and ExecEventName is left unchanged.
    const PortObjectNames names = AddressPortObjects(deviceAddress());
    SetChannelName(names.channel.GetString());
    MutexName = names.mutexName;
    return;
  }
  ResolveCurrentPrinter(CurrentPrinterName);
}

bool ResolveCurrentPrinter(const CString& printerName) {
  const auto port = FindQueuePort(printerName);
  // An unknown queue returns false before anything is changed.
  if (!port) return false;
  SetCurrentPortName(port->GetString());
  CString address = deviceAddress();
  const int network = ResolvePortAddress(*port, address);
  // Only a network port (result 1) keeps an address; any other result clears the address and sets
  // NetworkMode to 0.
  SetDeviceAddress(network == 1 ? address.GetString() : L"");
  NetworkMode = network == 1 ? 1 : 0;
  BindPortObjects();
  PrinterDisplayName = printerName;
  return true;
}

void BindPortObjects() {
  // When no prefix is found, the previous DriverFilePrefix is kept.
  if (const auto prefix = FindDriverFilePrefix(CurrentPrinterName)) DriverFilePrefix = *prefix;
  const PortObjectNames names = QueuePortObjects(DriverFilePrefix, CString(GetCurrentPortName()));
  SetChannelName(names.channel.GetString());
  MutexName = names.mutexName;
  ExecEventName = names.execEventName;
  CString trace;
  trace.Format(L"-------------m_strPCMShareMem=%s--------------\r\n", names.channel.GetString());
  TraceLine(trace);
  // Comes after the names are set, so the event opened is the one for the new port.
  SignalPortMonitor(ExecEventName, NetworkMode != 0);
}

bool IsMonitorMainWindow(HWND window) {
  // A monitor main window has no parent and has both the tab control and the Close button.
  return window && IsWindow(window) && !GetParent(window) && GetDlgItem(window, IDC_TABS) &&
         GetDlgItem(window, IDC_CLOSE);
}

void BringWindowForward(HWND window) {
  ShowWindow(window, SW_SHOWNORMAL);
  // Topmost and then not topmost raises the window above the others without leaving it always on
  // top.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  SetFocus(window);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool CheckMonitoredPort(HWND mainWindow, PortMutex& portMutex) {
  const CString channel(GetChannelName());
  const CString address = deviceAddress();
  const bool changed = channel != LastChannel || address != LastAddress;
  if (changed) {
    LastAddress = address;
    CurrentTab = 0;
    StatusChanged = 1;
    StatusCategory = 0;
  }
  // A change of address alone resets the display but keeps the mutex.
  if (channel == LastChannel) return changed;
  LastChannel = channel;
  // The old port's mutex is released before the new one is taken.
  portMutex.Release();
  // With an empty channel, no mutex is held.
  if (channel.IsEmpty()) return changed;

  const CString instanceFile = GetTmpIniPath(DriverFilePrefix);
  const CString port(GetCurrentPortName());
  if (!portMutex.Take(MutexName)) {
    // Another Tavrin monitors this port: it comes forward, this one ends.
    const HWND other = ReadInstanceWindow(instanceFile, port);
    // The check against mainWindow keeps this window from bringing itself forward before it
    // closes.
    if (other != mainWindow && IsMonitorMainWindow(other)) BringWindowForward(other);
    if (PrinterSelectWindow) PostMessageW(PrinterSelectWindow, WM_CLOSE, 0, 0);
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    return changed;
  }
  // MainWindowHandle is set only once this instance holds the port's mutex.
  MainWindowHandle = mainWindow;
  // Unregistered, this window is only not brought forward by a second start for the port.
  if (!WriteInstanceWindow(instanceFile, port, mainWindow))
    TraceFailedSave(L"the window's entry for its port", GetLastError());
  return changed;
}
