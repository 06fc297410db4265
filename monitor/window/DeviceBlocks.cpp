#include "DeviceBlocks.h"

#include <platform/text.h>
#include <win/text.h>

bool BlockWasRead(BlockBytes block, int number) {
  return block[0] == 'P' && block[1] == 'C' && block[2] == 'L' && block[4] == number;
}

CString BlockText(BlockBytes block, int first, int last) {
  return CString(platform::fromAnsiField(block.subspan(first, last - first + 1)));
}

unsigned BlockWord(BlockBytes block, int at) { return block[at] | (block[at + 1] << 8); }

unsigned BlockDword(BlockBytes block, int at) {
  return BlockWord(block, at) | (static_cast<unsigned>(BlockWord(block, at + 2)) << 16);
}
