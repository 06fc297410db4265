// The paper display tables: the names under which the device's paper size and
// paper type codes are shown.
#pragma once

#include <win/cstring.h>

struct PaperDisplayElement {
  CString strName;
  int nCode = 0;
};

constexpr int kPaperSizeElements = 35;
constexpr int kPaperTypeElements = 20;

// Empty (no name, code 0) until FillPaperSizeNames fills their leading
// elements; the rest stay empty.
extern PaperDisplayElement PaperSizeTable[kPaperSizeElements];
extern PaperDisplayElement PaperTypeTable[kPaperTypeElements];

// Loads the names from the string table and sets the codes: size elements 0
// to 27 and type elements 0 to 15. Calling it again gives the same contents.
void FillPaperSizeNames();

// The name of the first element with the code; element 0's name when none
// has it (and a trace line).
CString GetPaperSizeByID(BYTE code);
CString GetPaperTypeByID(BYTE code);
