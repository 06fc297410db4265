// Where the monitored printer is: a spooler port turned into the device's
// host or address, the per-port channel and kernel-object names, and the
// instance file that maps a port to the window that monitors it.
#pragma once

#include <win/cstring.h>

// The device's address as the program keeps it: at most this many characters.
constexpr int kDeviceAddressChars = 99;
// Port names take part in the channel name up to this many characters.
constexpr int kChannelPortChars = 50;

// Looks the port up under the ports of the Internet Print Provider, the
// Standard TCP/IP port monitor and the LPR port monitor, in this order. Returns
// 1 for a network port, with its host or address in `address` (read, for the
// two monitors, from the value that the system of `osCode` keeps: code 4
// "Server Name", code 8 "HostName", others "IPAddress" and then "HostName");
// 0 for any other port, leaving `address` as it was. A monitor port whose
// values cannot be read also gives 1 and leaves `address` as it was.
int ResolvePortAddress(const CString& portName, CString& address, int osCode);
// The same for the system the program runs on.
int ResolvePortAddress(const CString& portName, CString& address);

// The address without an IPv6 zone ("%" and what follows).
CString AddressWithoutZone(const CString& address);

// The names bound to the monitored port: the channel (m_strPCMShareMem), the
// per-port mutex and the port monitor's "ExecEvent" (empty for a device given
// by address, which has none).
struct PortObjectNames {
  CString channel;
  CString mutexName;
  CString execEventName;
};
// The driver-file prefix, "P" and the first 50 characters of the port.
CString BuildPrinterChannelName(const CString& driverFilePrefix, const CString& portName);
PortObjectNames QueuePortObjects(const CString& driverFilePrefix, const CString& portName);
PortObjectNames AddressPortObjects(const CString& deviceAddress);

// The driver-file prefix: the first five characters of the driver file's name.
CString DriverFilePrefixOf(const CString& driverPath);

// The instance file in the user's temporary folder, one per driver family.
CString GetTmpIniPath(const CString& driverFilePrefix);
// The window handle registered for a port, 0 when none.
HWND ReadInstanceWindow(const CString& iniPath, const CString& portName);
BOOL WriteInstanceWindow(const CString& iniPath, const CString& portName, HWND window);
