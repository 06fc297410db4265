// What the user tools send and start: the list and test prints, the new
// access code, and the device string of the scan dialog.
#pragma once

#include <win/cstring.h>

#include <Src/PJLSetOptions.h>
#include <Src/UsbInterfaces.h>

#include <vector>

// The report list's entries (string ids) for a PDLMenu value: the
// configuration and test pages, then the PCL and PostScript lists that the
// device's printer languages offer.
std::vector<UINT> ReportEntryIds(int pdlMenu);

// The one-shot command that prints the report an entry names; false (and
// nothing built) when the entry is not one of the list for that PDLMenu.
bool BuildReportCommand(const CString& entryText, int pdlMenu, SetCommandText& command);

// The command that gives the device a new access code (at most 8 characters).
bool BuildAccessCodeCommand(const CString& code, SetCommandText& command);

// The still-image interface of the device whose printer interface serves
// `portName`: the first one with the device's hardware id whose path holds
// the 12 characters that name the composite device in the printer's path
// (any such interface when the printer's path is too short to hold them).
// Empty when none matches.
CString PairScannerInterface(const USBDeviceList& printers, const USBDeviceList& scanners, const CString& portName);

// Lists the interfaces and pairs them; 0 when no USB printer interface is
// present, else 1 with the device string (empty when no scanner matched).
int FindScannerInterface(const CString& portName, CString& deviceString);
