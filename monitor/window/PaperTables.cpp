#include "PaperTables.h"

#include "ResourceText.h"

#include <Src/KeywordConverters.h>

#include <Src/LinkTrace.h>
#include <win/user.h>

#include <span>

PaperDisplayElement PaperSizeTable[kPaperSizeElements];
PaperDisplayElement PaperTypeTable[kPaperTypeElements];

namespace {

struct PaperTypeName {
  UINT stringId;
  int code;
};

// Sizes take their codes from the rows of the device's paper size keywords;
// EXECUTIVE, FOLIO, FGL and the first B6 have no display name.
struct PaperSizeName {
  UINT stringId;
  int keywordRow;
};
constexpr PaperSizeName kSizeNames[] = {
    {505, 0},   // Letter (8.5" x 11")
    {506, 1},   // Legal (8.5" x 14")
    {499, 2},   // 5.5" x 8.5"
    {445, 4},   // A4 (210 x 297 mm)
    {446, 5},   // A5 (148 x 210 mm)
    {447, 6},   // B5 JIS (182 x 257 mm)
    {448, 7},   // 8.5" x 13"
    {500, 10},  // Com10 Envelope (4.125" x 9.5")
    {504, 11},  // DL Envelope (110 x 220 mm)
    {502, 12},  // C5 Envelope (162 x 229 mm)
    {503, 13},  // C6 Envelope (114 x 162 mm)
    {501, 15},  // Monarch Envelope (3.875" x 7.5")
    {451, 16},  // Postcard (100 x 148mm)
    {453, 17},  // Double Postcard (200 x 148 mm)
    {455, 18},  // A6 (105 x 148 mm)
    {953, 19},  // JPN Env #3 (120 x 235 mm)
    {954, 20},  // JPN Env #4 (90 x 205 mm)
    {959, 21},  // A5 (210 x 148mm)
    {952, 22},  // Double Postcard (148 x 200 mm)
    {955, 23},  // Yoh Chou #3 Env (120 x 235 mm)
    {498, 24},  // B6 JIS (128 x 182 mm)
    {956, 25},  // Yoh #4 Env (105 x 235 mm)
    {452, 26},  // 16K (195 x 267 mm)
    {957, 27},  // 8.5" x 13.4"
    {450, 28},  // 8.5" x 13.6"
    {958, 29},  // 8.11" x 13.3"
    {497, 30},  // Any Size
    {454, 31},  // Custom Paper Size
};

// Type code 11 has no display name.
constexpr PaperTypeName kTypeNames[] = {
    {517, 1},    // Plain Paper
    {518, 2},    // Recycled Paper
    {519, 3},    // Color Paper
    {520, 4},    // Letterhead
    {524, 5},    // Preprinted Paper
    {525, 6},    // Prepunched Paper
    {521, 7},    // Labels
    {526, 8},    // Bond Paper
    {527, 9},    // Cardstock
    {451, 10},   // Postcard (100 x 148mm)
    {522, 12},   // Thick Paper 1
    {533, 13},   // Thick Paper 2
    {532, 14},   // Envelope
    {530, 15},   // Thin Paper
    {794, 18},   // two spaces
    {528, 254},  // Any Type
};

void setElement(PaperDisplayElement& element, UINT stringId, int code) {
  element.strName = LoadText(stringId);
  element.nCode = code;
}

CString findByCode(std::span<const PaperDisplayElement> table, BYTE code, const wchar_t* missTrace) {
  for (const PaperDisplayElement& element : table) {
    if (element.nCode == code) return element.strName;
  }
  TraceLine(missTrace);
  return table[0].strName;
}

}  // namespace

void FillPaperSizeNames() {
  for (std::size_t i = 0; i < std::size(kSizeNames); ++i) {
    setElement(PaperSizeTable[i], kSizeNames[i].stringId, PaperSizeKeywordTable[kSizeNames[i].keywordRow].code);
  }
  for (std::size_t i = 0; i < std::size(kTypeNames); ++i) {
    setElement(PaperTypeTable[i], kTypeNames[i].stringId, kTypeNames[i].code);
  }
}

CString GetPaperSizeByID(BYTE code) {
  return findByCode(PaperSizeTable, code, L"--------------GetPaperSizeByID -------------\r\n");
}

CString GetPaperTypeByID(BYTE code) {
  return findByCode(PaperTypeTable, code, L"--------------GetPaperTypeByID -------------\r\n");
}
