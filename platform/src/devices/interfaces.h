// The published interfaces' records, for SetupDi* and the device files.
//
// One file per interface in the machine state's "devices" folder, named by
// its publication number, so that a listing in name order is the order of
// publication. The publishing process holds a read lock on byte 0 of the file
// for as long as the interface is plugged in; the device files' share modes
// are read locks on bytes 2 to 5 (see device_file.cpp).
#pragma once

#include <platform/usb.h>

#include <optional>

namespace platform::usb::detail {

// A present interface with an open descriptor on its record, which tells
// later whether it is still present (see stillPresent).
struct OpenRecord {
  PresentInterface interface;
  int fd = -1;
};

// The present interface of `devicePath` (any case), or nothing.
std::optional<OpenRecord> openPresent(std::wstring_view devicePath);

// Whether the record behind `fd` is still published and held.
bool stillPresent(int fd);

// The interface's "Device Parameters" registry key, under HKEY_LOCAL_MACHINE.
std::wstring parametersKey(InterfaceClass kind, std::wstring_view devicePath);

// The interface number in a device path or hardware id ("MI_01" gives 1; 0 without).
unsigned interfaceNumber(std::wstring_view text);

}  // namespace platform::usb::detail
