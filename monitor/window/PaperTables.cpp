#include "PaperTables.h"

#include "ResourceText.h"

#include <win/user.h>

#include <span>

PaperDisplayElement PaperSizeTable[kPaperSizeElements];
PaperDisplayElement PaperTypeTable[kPaperTypeElements];

namespace {

struct PaperName {
  UINT stringId;
  int code;
};

// Size codes as the device's paper size keywords have them; EXECUTIVE (7),
// FOLIO (15), FGL (16) and the first B6 (35) have no display name.
constexpr PaperName kSizeNames[] = {
    {505, 1},  // Letter (8.5" x 11")
    {506, 5},  // Legal (8.5" x 14")
    {499, 6},  // 5.5" x 8.5"
    {445, 9},  // A4 (210 x 297 mm)
    {446, 11},  // A5 (148 x 210 mm)
    {447, 13},  // B5 JIS (182 x 257 mm)
    {448, 14},  // 8.5" x 13"
    {500, 20},  // Com10 Envelope (4.125" x 9.5")
    {504, 27},  // DL Envelope (110 x 220 mm)
    {502, 28},  // C5 Envelope (162 x 229 mm)
    {503, 31},  // C6 Envelope (114 x 162 mm)
    {501, 37},  // Monarch Envelope (3.875" x 7.5")
    {451, 43},  // Postcard (100 x 148mm)
    {453, 69},  // Double Postcard (200 x 148 mm)
    {455, 70},  // A6 (105 x 148 mm)
    {953, 73},  // JPN Env #3 (120 x 235 mm)
    {954, 74},  // JPN Env #4 (90 x 205 mm)
    {959, 78},  // A5 (210 x 148mm)
    {952, 82},  // Double Postcard (148 x 200 mm)
    {955, 86},  // Yoh Chou #3 Env (120 x 235 mm)
    {498, 88},  // B6 JIS (128 x 182 mm)
    {956, 91},  // Yoh #4 Env (105 x 235 mm)
    {452, 93},  // 16K (195 x 267 mm)
    {957, 124},  // 8.5" x 13.4"
    {450, 126},  // 8.5" x 13.6"
    {958, 127},  // 8.11" x 13.3"
    {497, 254},  // Any Size
    {454, 255},  // Custom Paper Size
};

// Type code 11 has no display name.
constexpr PaperName kTypeNames[] = {
    {517, 1},  // Plain Paper
    {518, 2},  // Recycled Paper
    {519, 3},  // Color Paper
    {520, 4},  // Letterhead
    {524, 5},  // Preprinted Paper
    {525, 6},  // Prepunched Paper
    {521, 7},  // Labels
    {526, 8},  // Bond Paper
    {527, 9},  // Cardstock
    {451, 10},  // Postcard (100 x 148mm)
    {522, 12},  // Thick Paper 1
    {533, 13},  // Thick Paper 2
    {532, 14},  // Envelope
    {530, 15},  // Thin Paper
    {794, 18},  // two spaces
    {528, 254},  // Any Type
};

void fill(std::span<PaperDisplayElement> table, std::span<const PaperName> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    table[i].strName = LoadText(names[i].stringId);
    table[i].nCode = names[i].code;
  }
}

CString findByCode(std::span<const PaperDisplayElement> table, BYTE code, const wchar_t* missTrace) {
  for (const PaperDisplayElement& element : table) {
    if (element.nCode == code) return element.strName;
  }
  OutputDebugStringW(missTrace);
  return table[0].strName;
}

}  // namespace

void FillPaperSizeNames() {
  fill(PaperSizeTable, kSizeNames);
  fill(PaperTypeTable, kTypeNames);
}

CString GetPaperSizeByID(BYTE code) {
  return findByCode(PaperSizeTable, code, L"--------------GetPaperSizeByID -------------\r\n");
}

CString GetPaperTypeByID(BYTE code) {
  return findByCode(PaperTypeTable, code, L"--------------GetPaperTypeByID -------------\r\n");
}
