// Rounding of sizes and resolutions for display.
#pragma once

// The value rounded to `decimals` decimals, halves away from zero. Zero
// gives +0, so that a zero size never shows as "-0.00".
double RoundHalfAwayFromZero(double value, int decimals);
