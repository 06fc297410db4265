// The still-image driver's control request, for DeviceIoControl on a
// still-image interface (the scanner's side channel).
#pragma once

#include <win/base.h>

constexpr DWORD IOCTL_SEND_USB_REQUEST = 0x80002024;

// One control request, in the driver's published layout (pointer included:
// an in-memory record). The layer sends it as a vendor request.
struct IO_BLOCK_EX {
  unsigned uOffset;           // the request's value
  unsigned uLength;           // bytes to send, or most bytes to receive
  BYTE* pbyData;              // the data sent, or the buffer that receives
  unsigned uIndex;            // the request's index
  BYTE bRequest;              // the request code
  BYTE bmRequestType;         // accepted as given; every request goes as a vendor request
  BYTE fTransferDirectionIn;  // not 0: device to host
};
using PIO_BLOCK_EX = IO_BLOCK_EX*;
