/*
 * Reads and writes fixed-width fields inside a Block: little-endian unsigned numbers, zero-padded
 * text and four-byte IPv4 addresses. It can also stamp a new block with its header and number. The
 * number and text helpers clip each field at kBlockSize, so a field that runs past the end is
 * shortened, not extended.
 */
#include <devsim/block.h>

#include <algorithm>
#include <cstdio>

namespace devsim {

// Starts all zero, then writes 'P', 'C', 'L' into bytes 0 to 2 and the block number into byte 4;
// byte 3 stays zero.
Block emptyBlock(std::uint8_t number) {
  Block block{};
  block[0] = 'P';
  block[1] = 'C';
  block[2] = 'L';
  block[4] = number;
  return block;
}

// Least significant byte first: value 0x01020304 with width 4 at offset 10 puts 04 03 02 01 into
// bytes 10 to 13. Bytes that would fall past the block's end are dropped.
void putNumber(Block& block, std::size_t offset, std::size_t width, std::uint32_t value) {
  for (std::size_t i = 0; i < width && offset + i < kBlockSize; ++i)
    block[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Mirror of putNumber; when the field is clipped by the block's end, only the bytes inside the
// block make up the value.
std::uint32_t getNumber(const Block& block, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width && offset + i < kBlockSize; ++i)
    value |= static_cast<std::uint32_t>(block[offset + i]) << (8 * i);
  return value;
}

void putText(Block& block, std::size_t offset, std::size_t width, std::string_view text) {
  // Clips the field to the bytes left in the block; an offset at or past the end leaves width 0,
  // so nothing is written.
  width = std::min(width, kBlockSize - std::min(offset, kBlockSize));
  // Shorter text is padded with zero bytes; longer text is cut at width and then has no
  // terminating zero.
  for (std::size_t i = 0; i < width; ++i) block[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

std::string getText(const Block& block, std::size_t offset, std::size_t width) {
  std::string text;
  // Stops at the first zero byte, at width, or at the block's end; a leading zero gives an empty
  // string.
  for (std::size_t i = offset; i < offset + width && i < kBlockSize && block[i] != 0; ++i)
    text.push_back(static_cast<char>(block[i]));
  return text;
}

void putAddress(Block& block, std::size_t offset, const std::array<std::uint8_t, 4>& address) {
  std::copy(address.begin(), address.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string getAddress(const Block& block, std::size_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", block[offset], block[offset + 1], block[offset + 2],
                block[offset + 3]);
  return text;
}

}  // namespace devsim
