// Reading one 64-byte device block: two USB printing-class vendor requests on
// the opened printer interface (Formats/DeviceFormats.h), or a one-byte UDP
// query to port 49999.
#pragma once

#include "Formats/DeviceFormats.h"

#include <win/base.h>

// Queries `block` from `host` (ANSI text) on UDP port 49999. Returns 64 for a
// good reply, -2 for a 64-byte reply with another head or block number (left
// in out64), 0 when no reply came in three tries, -1 on any other failure.
// `waitMode` -1 waits without limit, 0 or more waits 3 seconds per try.
int QueryReverseData(const char* host, int waitMode, char block, BYTE* out64);
