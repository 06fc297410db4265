/*
 * Builds the temporary page bitmap's header and applies the grey tone curve and the
 * black-and-white cut to its pixels. BuildBmpHeader writes the little-endian file header, the
 * 40-byte info header and the palette that the device's pixel type needs. ApplyGreyTone maps each
 * byte through GreyToneTable, either one byte at a time or 64 at a time with AVX-512 VBMI; the
 * path is chosen once per process. ThresholdBlackAndWhite and PackBlackAndWhite make the same cut
 * at 128, the first in place at 8 bits, the second into 1-bit rows padded to 4 bytes.
 */
#include "page_bitmap.h"

#include "cpu_features.h"
#include "job_parameters.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The vector path is compiled only for x86; whether it runs is still checked at run time.
#define PELLAM_VECTOR_TONE 1
#endif

namespace pellam {

const uint8_t GreyToneTable[256] = {
    1,   1,   1,   1,   1,   1,   1,   1,   1,   3,   6,   8,   11,  14,  16,  19,   //
    21,  24,  26,  29,  31,  34,  36,  39,  41,  44,  46,  49,  51,  54,  56,  59,   //
    61,  64,  66,  69,  71,  74,  76,  78,  81,  83,  85,  87,  89,  91,  94,  96,   //
    98,  100, 102, 103, 105, 107, 109, 111, 113, 114, 116, 118, 120, 121, 123, 125,  //
    126, 128, 130, 131, 133, 134, 136, 138, 139, 141, 142, 144, 145, 147, 148, 150,  //
    151, 152, 154, 155, 157, 158, 159, 161, 162, 163, 165, 166, 168, 169, 170, 171,  //
    173, 174, 175, 177, 178, 179, 180, 182, 183, 184, 185, 186, 188, 189, 190, 191,  //
    192, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 207, 208, 209,  //
    210, 211, 212, 213, 214, 215, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224,  //
    225, 226, 226, 227, 228, 229, 230, 231, 232, 232, 233, 234, 235, 236, 237, 237,  //
    238, 239, 240, 240, 241, 242, 243, 244, 244, 245, 246, 246, 247, 248, 248, 249,  //
    250, 250, 251, 251, 252, 252, 253, 253, 253, 254, 254, 254, 254, 254, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
};

namespace {

// Low byte first: 0x1234 is written as 0x34, 0x12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<uint8_t> BuildBmpHeader(int pixelType, int deviceWidth, int deviceHeight, int requestedResolution) {
  // Any pixel type other than kColour or kGrey is written as 1 bit per pixel with a two-entry
  // palette.
  const uint16_t bitsPerPixel = pixelType == kColour ? 24 : pixelType == kGrey ? 8 : 1;
  const uint32_t paletteEntries = pixelType == kColour ? 0 : pixelType == kGrey ? 256 : 2;
  // 14-byte file header plus 40-byte info header, then 4 bytes per palette entry: 1078 for grey,
  // 62 for black and white.
  const uint32_t headerSize = 54 + paletteEntries * 4;
  // Each row is rounded up to a whole number of 4-byte words: colour at width 100 gives (2400 +
  // 31) / 32 * 4 = 300 bytes.
  const uint64_t imageSize =
      ((static_cast<uint64_t>(deviceWidth) * bitsPerPixel + 31) / 32) * 4 * static_cast<uint64_t>(deviceHeight);
  // Dots per inch over 0.0254 metres per inch: 300 gives 11811.02, stored as 11811.
  const auto pixelsPerMetre = static_cast<uint32_t>(RoundHalfAway(requestedResolution * 10000.0 / 254));

  std::vector<uint8_t> header;
  header.reserve(headerSize);
  header.push_back('B');
  header.push_back('M');
  // Whole file size, truncated to 32 bits.
  Put32(header, static_cast<uint32_t>(headerSize + imageSize));
  Put32(header, 0);
  Put32(header, headerSize);
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(deviceWidth));
  Put32(header, static_cast<uint32_t>(-deviceHeight));  // rows run top-down
  Put16(header, 1);
  Put16(header, bitsPerPixel);
  Put32(header, 0);
  Put32(header, static_cast<uint32_t>(imageSize));
  Put32(header, pixelsPerMetre);
  Put32(header, pixelsPerMetre);
  Put32(header, paletteEntries);
  Put32(header, 0);
  if (pixelType == kGrey) {
    // Blue, green and red are equal, so index 128 is 0x808080.
    for (uint32_t i = 0; i < 256; ++i) Put32(header, i * 0x010101u);
  } else if (pixelType == kBlackWhite) {
    // Index 0 black, index 1 white, matching the bits PackBlackAndWhite sets for values above 128.
    Put32(header, 0);
    Put32(header, 0xFFFFFF);
  }
  return header;
}

namespace {

#ifdef PELLAM_VECTOR_TONE
// Each byte's seven low bits pick its entry from either half of the table
// (two registers each), and its top bit picks the half; the last bytes go
// through masked loads and stores.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ToneBy64(uint8_t* pixels, size_t count) {
  // The table as four 64-byte quarters, two for each half.
  __m512i table[4];
  for (int q = 0; q < 4; ++q) table[q] = _mm512_loadu_si512(GreyToneTable + 64 * q);
  for (size_t i = 0; i < count; i += 64) {
    // Whole blocks use every lane; a tail of 10 bytes masks to the low 10 lanes, so nothing past
    // count is read or written.
    const __mmask64 within = count - i >= 64 ? ~__mmask64{0} : (__mmask64{1} << (count - i)) - 1;
    const __m512i in = _mm512_maskz_loadu_epi8(within, pixels + i);
    const __m512i low = _mm512_permutex2var_epi8(table[0], in, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], in, table[3]);
    // Each byte's top bit picks the result looked up in the upper half.
    _mm512_mask_storeu_epi8(pixels + i, within, _mm512_mask_blend_epi8(_mm512_movepi8_mask(in), low, high));
  }
}
#endif

}  // namespace

bool GreyToneSupports(GreyTonePath path) {
#ifdef PELLAM_VECTOR_TONE
  // The portable path is always available; AVX-512 only when it is compiled in and the processor
  // has VBMI.
  return path == GreyTonePath::kPortable || (path == GreyTonePath::kAvx512 && HasAvx512Vbmi());
#else
  return path == GreyTonePath::kPortable;
#endif
}

void ApplyGreyTone(GreyTonePath path, uint8_t* pixels, size_t count) {
#ifdef PELLAM_VECTOR_TONE
  // A requested AVX-512 path falls back to the byte loop when the processor lacks it.
  if (path == GreyTonePath::kAvx512 && GreyToneSupports(path)) return ToneBy64(pixels, count);
#endif
  for (size_t i = 0; i < count; ++i) pixels[i] = GreyToneTable[pixels[i]];
}

void ApplyGreyTone(uint8_t* pixels, size_t count) {
  // Chosen on the first call and kept for the rest of the process.
  static const GreyTonePath fastest =
      GreyToneSupports(GreyTonePath::kAvx512) ? GreyTonePath::kAvx512 : GreyTonePath::kPortable;
  ApplyGreyTone(fastest, pixels, count);
}

void ThresholdBlackAndWhite(uint8_t* pixels, size_t count) {
  // 128 itself becomes 0, 129 becomes 255.
  for (size_t i = 0; i < count; ++i) pixels[i] = pixels[i] > 128 ? 255 : 0;
}

size_t PackedRowBytes(int width) { return ((static_cast<size_t>(width) + 31) / 32) * 4; }

void PackBlackAndWhite(const uint8_t* grey, int width, int height, std::vector<uint8_t>& packed) {
  const size_t rowBytes = PackedRowBytes(width);
  // Zero-filled, so black pixels and padding bits stay 0 and only white bits are set.
  packed.assign(rowBytes * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    // Input rows are packed one after another, width bytes apart, with no padding.
    const uint8_t* in = grey + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint8_t* out = packed.data() + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // Pixel x = 10 sets mask 0x20 in byte 1.
      if (in[x] > 128) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
}

}  // namespace pellam
