// Reading the device's 64-byte blocks: the head that marks a block as read,
// texts in their fields and little-endian numbers.
#pragma once

#include <win/cstring.h>

#include <span>

using BlockBytes = std::span<const BYTE, 64>;

// A slot holds a block that was read: "PCL" at bytes 0 to 2 and the block's
// number at byte 4. A slot that a failed read cleared holds zeros.
bool BlockWasRead(BlockBytes block, int number);

// The ANSI text of bytes first to last (inclusive), up to its first zero byte.
CString BlockText(BlockBytes block, int first, int last);

// Little-endian unsigned numbers at a byte position.
unsigned BlockWord(BlockBytes block, int at);
unsigned BlockDword(BlockBytes block, int at);
