/*
 * Compares each status-timer block with the last one kept, hiding byte 8 while it is non-zero, and
 * counts consecutive busy ticks up to a cap.
 */
#include "StatusWatch.h"

#include <algorithm>

namespace {
constexpr int kBusyByte = 8;
constexpr int kBusyTicksLimit = 100;
constexpr int kBusyTicksShown = 11;
}  // namespace

bool StatusWatch::Tick(std::span<const BYTE, 64> normalUse) {
  bool changed = false;
  // Copying a non-zero busy byte in first keeps its change out of the comparison below.
  if (normalUse[kBusyByte] != 0) lastStatusBlock[kBusyByte] = normalUse[kBusyByte];
  if (!std::equal(normalUse.begin(), normalUse.end(), lastStatusBlock.begin())) {
    changed = true;
    std::copy(normalUse.begin(), normalUse.end(), lastStatusBlock.begin());
  }
  if (normalUse[kBusyByte] != 0) {
    if (busyTicks < kBusyTicksLimit) ++busyTicks;
    if (busyTicks == kBusyTicksShown) changed = true;
  } else {
    busyTicks = 0;
  }
  return changed;
}
