/*
 * Reads fields of a 64-byte device block at byte positions the caller gives.
 */
#include "DeviceBlocks.h"

#include <win/text.h>

#include <algorithm>

bool BlockWasRead(BlockBytes block, int number) {
  return block[0] == 'P' && block[1] == 'C' && block[2] == 'L' && block[4] == number;
}

CString BlockText(BlockBytes block, int first, int last) {
  const BYTE* begin = block.data() + first;
  // The text ends at the first zero byte or after byte last, whichever comes first, so a full
  // field needs no terminator.
  const BYTE* end = std::find(begin, block.data() + last + 1, BYTE{0});
  return CString(reinterpret_cast<const char*>(begin), static_cast<int>(end - begin));
}

unsigned BlockWord(BlockBytes block, int at) { return block[at] | (block[at + 1] << 8); }

unsigned BlockDword(BlockBytes block, int at) {
  return BlockWord(block, at) | (static_cast<unsigned>(BlockWord(block, at + 2)) << 16);
}
