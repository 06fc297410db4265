// The scan sizes of the settings page and the typed-size limits.
#pragma once

#include <span>

struct PaperSize {
  int code;
  unsigned stringId;
  double width, height;  // inches
};

// The sizes a source offers, in list order (glass: 1 to 11 and the
// user-defined entry 99; ADF: 4 to 10 and 12).
std::span<const PaperSize> PaperSizesOf(int source);
// A standard size (1 to 12) by its code; nothing for another code.
const PaperSize* FindPaperSize(int code);
