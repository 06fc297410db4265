// The status timer's watch over the status block: it notices the changes
// that the display must show and counts how long the device has been busy.
#pragma once

#include <win/base.h>

#include <array>
#include <span>

struct StatusWatch {
  std::array<BYTE, 64> lastStatusBlock{};  // LastStatusBlock
  int busyTicks = 0;                       // BusyTicks, at most 100

  // One tick of the status timer; true when the display must be refreshed.
  // Changes of byte 8 (busy) between non-zero values, and from 0 to non-zero,
  // do not count; a change to 0 does. The eleventh busy tick in a row counts.
  bool Tick(std::span<const BYTE, 64> normalUse);
};
