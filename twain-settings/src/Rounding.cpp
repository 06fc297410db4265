/*
 * Rounds for display by adding half a unit of the last decimal, truncating the scaled magnitude
 * and restoring the sign.
 */
#include "Rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

double RoundHalfAwayFromZero(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = (std::fabs(value) + 0.5 / scale) * scale;
  // Values beyond 32 bits after scaling saturate (callers stay well inside).
  const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
  const double whole = std::isnan(scaled) ? 0.0 : std::trunc(std::fmin(scaled, limit));
  const double magnitude = whole / scale;
  // -0.001 to two decimals scales to 0.6, truncates to 0 and returns +0; -1.25 to one decimal
  // gives -1.3.
  if (magnitude == 0.0) return 0.0;
  return value > 0 ? magnitude : -magnitude;
}
