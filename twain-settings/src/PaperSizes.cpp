/*
 * Holds the glass and ADF size tables and answers lookups over them. Each entry pairs a code with
 * a string ID and its width and height in inches. The user-defined entry, present only on the
 * glass list, has no size.
 */
#include "PaperSizes.h"

#include "ScanSettingRecord.h"

namespace {

constexpr PaperSize kGlass[] = {
    {1, 10200, 5, 3},       {2, 10201, 6, 4},          {3, 10202, 7, 5},         {4, 10203, 8.5, 11},
    {5, 10209, 8.5, 5.5},   {6, 10204, 8.268, 11.693}, {7, 10208, 8.268, 5.827}, {8, 10205, 7.165, 10.118},
    {9, 10218, 7.25, 10.5}, {10, 10228, 7.68, 10.51},  {11, 10206, 3.5, 2},      {kUserPaperSize, 10207, 0, 0},
};
constexpr PaperSize kAdf[] = {
    {4, 10203, 8.5, 11},       {5, 10209, 8.5, 5.5},   {6, 10204, 8.268, 11.693}, {7, 10208, 8.268, 5.827},
    {8, 10205, 7.165, 10.118}, {9, 10218, 7.25, 10.5}, {10, 10228, 7.68, 10.51},  {12, 10217, 8.5, 14},
};

}  // namespace

std::span<const PaperSize> PaperSizesOf(int source) {
  // Any source other than kSourceAdf gets the glass list.
  if (source == kSourceAdf) return kAdf;
  return kGlass;
}

const PaperSize* FindPaperSize(int code) {
  // The glass list is searched first. Codes 4 to 10 appear in both lists with equal sizes, so
  // either hit gives the same answer. kUserPaperSize is never found.
  for (std::span<const PaperSize> list : {std::span<const PaperSize>(kGlass), std::span<const PaperSize>(kAdf)})
    for (const PaperSize& size : list)
      if (size.code == code && code != kUserPaperSize) return &size;
  return nullptr;
}
