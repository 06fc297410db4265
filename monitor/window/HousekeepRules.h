// The housekeeping's decision once the configuration data has arrived and,
// for a protected device, the access-code dialog has given its access level.
#pragma once

#include <win/base.h>

// SheetOpenRequest values.
constexpr int kSheetNoRequest = 0;
constexpr int kSheetOpen = 1;
constexpr int kSheetCancelled = 2;  // re-enable the Printer Configuration button

struct SheetDecision {
  int sheetOpenRequest;
  bool showBusyMessage;  // "Printer is in use. Try again after Printer becomes ready."
};

// A protected device: the sheet opens while the device is not busy for long
// (fewer than 30 busy ticks and answering) or is ready or saving energy
// (states 1, 5, 15), unless the dialog was cancelled; a busy device gets the
// busy message unless the dialog was cancelled.
SheetDecision DecideSheetOpening(BYTE accessMode, int busyTicks, BYTE state);
