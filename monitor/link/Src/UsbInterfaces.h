// Lists the USB printing-class and still-image interfaces that are present,
// with the spooler port name of each printer interface.
#pragma once

#include <win/cstring.h>

#include <vector>

struct tagUSBDevice {
  CString strDevicePath;       // printer interface: the path CreateFileW opens
  CString strPortDescription;  // its "Port Description", at most 127 characters
  CString strPortName;         // "USB" and its "Port Number" in three or more digits
  CString strReserved1;
  CString strReserved2;
  CString strReserved3;
  CString strImagePath;  // still-image interface: its device path
};

using USBDeviceList = std::vector<tagUSBDevice>;

// Empties the list and lists the present printer interfaces whose port is
// known. Returns the number of interfaces looked at; 0 when the class cannot
// be listed.
int EnumUsbPrinterInterfaces(USBDeviceList& list);

// Empties the list and lists the present still-image interfaces.
int EnumUsbScannerInterfaces(USBDeviceList& list);

// Fills strPortName (and, except on code 5 systems, strPortDescription) from
// the interface's device parameters in the registry. Returns 1 on success.
int GetUsbPortDescription(tagUSBDevice& device);

// The operating-system code 0 to 8 (8: NT 6 and later). Returns 0 when the
// version cannot be read, leaving `code` unwritten.
int GetOSVersionCode(int* code);
