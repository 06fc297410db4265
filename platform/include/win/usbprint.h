// I/O control requests of the USB printing class driver and of the parallel
// port class it imitates, for DeviceIoControl on a USB printer interface.
#pragma once

#include <win/base.h>

// Vendor control requests. Input: byte 0 the request code, bytes 1 and 2 the
// request's value (byte 1 the high half); a SET carries its data from byte 3.
// A GET answers into the output buffer, as many bytes as it holds.
constexpr DWORD IOCTL_USBPRINT_VENDOR_SET_COMMAND = 0x220038;
constexpr DWORD IOCTL_USBPRINT_VENDOR_GET_COMMAND = 0x22003C;

// The device's IEEE 1284 device ID text ("MFG:...;MDL:...;"), without its
// length prefix and not terminated; cut to the output buffer's size.
constexpr DWORD IOCTL_PAR_QUERY_DEVICE_ID = 0x16000C;
