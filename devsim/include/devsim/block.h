// The device's unit of data: a numbered 64-byte block that begins with "PCL"
// and repeats its number in byte 4. Multi-byte numbers are little-endian,
// texts are 8-bit and zero-padded within their field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devsim {

inline constexpr std::size_t kBlockSize = 64;
using Block = std::array<std::uint8_t, kBlockSize>;

inline constexpr std::uint8_t kStatusBlock = 127;  // `NormalUse`
inline constexpr std::uint8_t kHighestBlock = 127;
inline constexpr std::uint16_t kCommandPort = 49999;  // block query, address setting, setting text
inline constexpr std::uint16_t kSearchPort = 53550;   // NETD search (and the scanner, later)

// First and second job blocks of job record i (0 to 19).
inline constexpr std::uint8_t kJobCount = 20;
inline constexpr std::uint8_t jobRecordBlock(unsigned i) { return static_cast<std::uint8_t>(16 + i); }
inline constexpr std::uint8_t jobNameBlock(unsigned i) { return static_cast<std::uint8_t>(46 + i); }

// A block with its head: "PCL" and the number; data bytes zero.
Block emptyBlock(std::uint8_t number);

// Little-endian number of `width` bytes (1 to 4) at `offset`.
void putNumber(Block& block, std::size_t offset, std::size_t width, std::uint32_t value);
std::uint32_t getNumber(const Block& block, std::size_t offset, std::size_t width);

// Text cut to `width` bytes and zero-padded; read back up to the first zero.
void putText(Block& block, std::size_t offset, std::size_t width, std::string_view text);
std::string getText(const Block& block, std::size_t offset, std::size_t width);

// Four address bytes, first field first, as a dotted text and back.
void putAddress(Block& block, std::size_t offset, const std::array<std::uint8_t, 4>& address);
std::string getAddress(const Block& block, std::size_t offset);

}  // namespace devsim
