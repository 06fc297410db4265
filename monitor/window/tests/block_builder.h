// Device blocks for tests: "PCL", the block number and chosen bytes.
#pragma once

#include <win/base.h>

#include <algorithm>
#include <array>
#include <string_view>

using TestBlock = std::array<BYTE, 64>;

// Byte 3 stays zero. The block number is cut to one byte, so 300 is stored as 44.
inline TestBlock readBlock(int number) {
  TestBlock block{};
  block[0] = 'P';
  block[1] = 'C';
  block[2] = 'L';
  block[4] = static_cast<BYTE>(number);
  return block;
}

inline void putText(TestBlock& block, int at, std::string_view text) {
  std::copy(text.begin(), text.end(), block.begin() + at);
}

// Little-endian order: 0x1234 at 10 gives block[10] = 0x34 and block[11] = 0x12. `at + 1` must be
// below 64.
inline void putWord(TestBlock& block, int at, unsigned value) {
  block[at] = value & 0xFF;
  block[at + 1] = (value >> 8) & 0xFF;
}

// The low word goes first, so `value` occupies four bytes, least significant first.
inline void putDword(TestBlock& block, int at, unsigned value) {
  putWord(block, at, value & 0xFFFF);
  putWord(block, at + 2, value >> 16);
}
