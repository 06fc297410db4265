/*
 * Turns the access level, busy ticks and device state into the sheet request; states 1, 5 and 15
 * count as available whatever the busy ticks.
 */
#include "HousekeepRules.h"

#include "AccessCode.h"

namespace {
constexpr int kBusyTicksForBusy = 30;
constexpr BYTE kNotAnswering = 0xFF;
}  // namespace

SheetDecision DecideSheetOpening(BYTE accessMode, int busyTicks, BYTE state) {
  const bool cancelled = accessMode == kAccessCancelled;
  const bool available =
      (busyTicks < kBusyTicksForBusy && state != kNotAnswering) || state == 1 || state == 5 || state == 15;
  if (available) return {cancelled ? kSheetCancelled : kSheetOpen, false};
  return {kSheetNoRequest, !cancelled};
}
