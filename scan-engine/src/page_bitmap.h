// The temporary page bitmap: its header, the grey tone curve and the
// black-and-white threshold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellam {

// A top-down bitmap header (file header, info header, palette) for a page of
// the device's size; pixels per metre come from the requested resolution.
std::vector<uint8_t> BuildBmpHeader(int pixelType, int deviceWidth, int deviceHeight, int requestedResolution);

extern const uint8_t GreyToneTable[256];
// The ways to apply the tone, all giving the same bytes: a byte at a time
// through the table, or 64 at a time through byte permutes of the table held
// in four registers (AVX-512 VBMI). The fastest the processor has is used
// unless told otherwise.
enum class GreyTonePath { kPortable, kAvx512 };
bool GreyToneSupports(GreyTonePath path);
void ApplyGreyTone(uint8_t* pixels, size_t count);
void ApplyGreyTone(GreyTonePath path, uint8_t* pixels, size_t count);

// Rows of ((width + 31) / 32) * 4 bytes, leftmost pixel in the most
// significant bit, 1 (white) for values above 128, unused bits 0.
size_t PackedRowBytes(int width);
// The same threshold kept at 8 bits: 255 for values above 128, else 0.
void ThresholdBlackAndWhite(uint8_t* pixels, size_t count);
void PackBlackAndWhite(const uint8_t* grey, int width, int height, std::vector<uint8_t>& packed);

}  // namespace pellam
