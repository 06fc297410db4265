/*
 * Builds the lookup tables a loaded link carries into the grid's own allocation. attachTables
 * enlarges that allocation with realloc and places a LinkTables after the grid, at a 64-byte
 * boundary. For lut16 links, one 65536-byte output table follows it for each kept output curve.
 * tablesOf finds the tables again by recomputing the same offset, so the grid, gridStride,
 * gridPoints and flags must not change between the two calls.
 */
#include "link_tables.h"

#include <cstdlib>
#include <new>

namespace tincal {
namespace {

constexpr size_t kAlign = 64;
constexpr size_t kWideOutTable = 65536;

bool isWide(const DLink& link) { return !(link.flags & KOLR_FLAG_LUT8); }

// Where the tables start in the grid's allocation.
size_t tablesOffset(const DLink& link) {
  // The last stride times the grid points counts the whole grid's entries. Rounding then gives,
  // for example, 1000 bytes → (1000 + 63) / 64 × 64 = 1024.
  const size_t entries = size_t(link.gridStride[link.inChannels - 1]) * link.gridPoints;
  const size_t bytes = entries * (isWide(link) ? 2 : 1);
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

template <bool Wide, int Inputs>
void placeInputs(const DLink& link, LinkTables& tables) {
  for (int c = 0; c < Inputs; ++c)
    for (uint32_t b = 0; b < 256; ++b) {
      // In lut16 the byte is scaled by 257, so 255 reaches 65535.
      const uint16_t v = throughInCurve<Wide, true>(link, c, static_cast<uint16_t>(Wide ? b * 257 : b));
      tables.in[c][b] = placeInput<Wide, Inputs>(link, c, v);
    }
}

}  // namespace

uint16_t attachTables(DLink& link) {
  const bool wide = isWide(link);
  int wideOutTables = 0;
  for (int k = 0; k < kOutputs; ++k) wideOutTables += wide && keepsOutCurve(link, k);
  const size_t offset = tablesOffset(link);
  const size_t size = offset + sizeof(LinkTables) + wideOutTables * kWideOutTable;
  void* block = std::realloc(link.grid, size);
  // The old block is still held by link.grid, so the link is unchanged.
  if (!block) return KOLR_NO_MEMORY;
  link.grid = block;

  // Placed only after link.grid is updated, since realloc may have moved the grid.
  auto* tables = new (static_cast<uint8_t*>(block) + offset) LinkTables{};
  if (link.inChannels == 4)
    wide ? placeInputs<true, 4>(link, *tables) : placeInputs<false, 4>(link, *tables);
  else
    wide ? placeInputs<true, 3>(link, *tables) : placeInputs<false, 3>(link, *tables);

  auto* next = reinterpret_cast<uint8_t*>(tables + 1);
  for (int k = 0; k < kOutputs; ++k) {
    if (!keepsOutCurve(link, k)) continue;
    if (!wide) {
      // A lut8 output curve already maps each byte to a byte, so it is used in place.
      tables->out[k] = static_cast<const uint8_t*>(link.outCurve[k]);
      continue;
    }
    const auto* curve = static_cast<const uint16_t*>(link.outCurve[k]);
    for (uint32_t v = 0; v < kWideOutTable; ++v)
      next[v] = static_cast<uint8_t>(lookupCurve16(curve, link.outCurveLength[k], static_cast<uint16_t>(v)) >> 8);
    tables->out[k] = next;
    next += kWideOutTable;
  }
  return KOLR_LINK_LOADED;
}

const LinkTables& tablesOf(const DLink& link) {
  return *reinterpret_cast<const LinkTables*>(static_cast<const uint8_t*>(link.grid) + tablesOffset(link));
}

}  // namespace tincal
