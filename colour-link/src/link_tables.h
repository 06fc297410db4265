// Tables a loaded link carries for the pixel transfer, derived at load from
// its curves. A transfer's input is a byte b (b x 257 in lut16), so each
// channel's 256 placements can hold the input curve already applied; and
// each output channel's final byte for every interpolated value holds the
// output curve and, in lut16, the reduction to the high byte. A pixel then
// costs table lookups and one interpolation, with the same results as the
// converter's curve steps.
#pragma once

#include "interpolation.h"

namespace tincal {

struct LinkTables {
  Place in[4][256];
  // Per output channel: the byte written for each interpolated value, or
  // null where the value itself (lut8) or its high byte (lut16) is written.
  const uint8_t* out[4];
};

// Builds the tables of a loaded link (grid and curves read) into its grid's
// allocation, after the grid. KOLR_LINK_LOADED, or KOLR_NO_MEMORY with the
// link as it was.
uint16_t attachTables(DLink& link);

const LinkTables& tablesOf(const DLink& link);

}  // namespace tincal
