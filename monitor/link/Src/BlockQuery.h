// Reading one 64-byte device block: two USB printing-class vendor requests on
// the opened printer interface, or a one-byte UDP query to port 49999.
#pragma once

#include <win/base.h>

enum class UsbBlockOutcome {
  Read,  // both steps succeeded and both echoes matched
  FirstRequestFailed,
  FirstAnswerWrong,  // byte 0 of the first answer is not the block number
  SecondRequestFailed,
  SecondAnswerWrong,  // byte 4 of the second answer is not the block number
};

// Reads `block` into `out64` over USB. On a failed request, `error` (when
// given) receives the Win32 error code.
UsbBlockOutcome ReadDeviceBlockUsb(HANDLE printer, int block, BYTE* out64, DWORD* error = nullptr);

// Queries `block` from `host` (ANSI text) on UDP port 49999. Returns 64 for a
// good reply, -2 for a 64-byte reply with another head or block number (left
// in out64), 0 when no reply came in three tries, -1 on any other failure.
// `waitMode` -1 waits without limit, 0 or more waits 3 seconds per try.
int QueryReverseData(const char* host, int waitMode, char block, BYTE* out64);

constexpr int kDevicePort = 49999;
