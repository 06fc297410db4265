// The eight grid converters a link can carry, chosen by the link's shape.
#pragma once

#include "tincal/tincal.h"

namespace tincal {

// Key: bit 0 lut16, bit 1 curves kept, bit 2 four inputs.
unsigned converterKey(const DLink& link);
KolrConvertProc converterFor(unsigned key);

}  // namespace tincal
