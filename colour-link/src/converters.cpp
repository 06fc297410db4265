/*
 * Turns a link's precision, curve flags and input count into a three-bit key, and the key into one
 * of eight convertPixel forms; the table's order follows the key's bits.
 */
#include "converters.h"

#include "interpolation.h"

namespace tincal {

unsigned converterKey(const DLink& link) {
  unsigned key = 0;
  if (!(link.flags & KOLR_FLAG_LUT8)) key |= 1;
  if (link.flags & (KOLR_FLAG_IN_CURVES | KOLR_FLAG_OUT_CURVES)) key |= 2;
  if (link.inChannels == 4) key |= 4;
  return key;
}

KolrConvertProc converterFor(unsigned key) {
  static constexpr KolrConvertProc converters[8] = {
      convertPixel<false, 3, false>, convertPixel<true, 3, false>,  convertPixel<false, 3, true>,
      convertPixel<true, 3, true>,   convertPixel<false, 4, false>, convertPixel<true, 4, false>,
      convertPixel<false, 4, true>,  convertPixel<true, 4, true>,
  };
  // For example, a four-input lut16 link with any curve flag set gives key 1 + 2 + 4 = 7, which
  // selects convertPixel<true, 4, true>.
  return converters[key & 7];
}

}  // namespace tincal
