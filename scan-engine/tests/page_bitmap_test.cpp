/*
 * Checks the BMP helpers byte by byte: the headers and palettes for each pixel type, the grey tone
 * curve against GreyToneTable on every path the processor supports, and the packing of grey bytes
 * into one-bit rows. Field offsets follow the standard BMP layout: a 14-byte file header, then a
 * 40-byte info header.
 */
#include "page_bitmap.h"

#include "job_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pellam {
namespace {

// Reads the four bytes at at in the host's byte order, which is the BMP's little-endian order on a
// little-endian host; memcpy allows any offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

TEST(PageBitmap, HeadersByPixelType) {
  struct Case {
    int type;
    uint32_t offset, bits, colours;
  } cases[] = {{kColour, 54, 24, 0}, {kGrey, 1078, 8, 256}, {kBlackWhite, 62, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto h = BuildBmpHeader(c.type, 2552, 10, 150);
    ASSERT_EQ(h.size(), c.offset);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    // Rows are padded to whole 32-bit words: at 24 bits, 61248 bits are 1914 words, so 7656 bytes
    // a row; at 1 bit, (2552 + 31) / 32 = 80 words, so 320 bytes for 319 bytes of pixels.
    const uint32_t image = ((2552 * c.bits + 31) / 32) * 4 * 10;
    EXPECT_EQ(Le32(h, 2), c.offset + image);
    EXPECT_EQ(Le32(h, 10), c.offset);
    EXPECT_EQ(Le32(h, 14), 40u);
    EXPECT_EQ(Le32(h, 18), 2552u);
    // A negative height means the rows are stored top down.
    EXPECT_EQ(static_cast<int32_t>(Le32(h, 22)), -10);
    EXPECT_EQ(h[28], c.bits);
    EXPECT_EQ(Le32(h, 34), image);
    // 150 / 0.0254 is 5905.5, so 5906 pixels per metre.
    EXPECT_EQ(Le32(h, 38), 5906u);  // 150 dpi requested, not the device's 300
    EXPECT_EQ(Le32(h, 42), 5906u);
    EXPECT_EQ(Le32(h, 46), c.colours);
  }
  const auto grey = BuildBmpHeader(kGrey, 4, 1, 300);
  // Palette entry 100 is grey 100 in blue, green and red, with a zero fourth byte.
  EXPECT_EQ(Le32(grey, 54 + 4 * 100), 0x646464u);
  const auto bw = BuildBmpHeader(kBlackWhite, 4, 1, 300);
  EXPECT_EQ(Le32(bw, 54), 0u);
  EXPECT_EQ(Le32(bw, 58), 0xFFFFFFu);
}

TEST(PageBitmap, GreyToneCurve) {
  uint8_t values[] = {0, 8, 9, 100, 189, 190, 255};
  ApplyGreyTone(values, sizeof values);
  const uint8_t expected[] = {1, 1, 3, 178, 254, 255, 255};
  EXPECT_EQ(0, std::memcmp(values, expected, sizeof values));
}

// Every path the processor has against the table, byte by byte: a whole A4
// grey page at 300 dpi, and short runs at odd places, whose neighbours stay
// as they were.
TEST(PageBitmap, GreyTonePathsGiveTheTablesBytes) {
  std::vector<uint8_t> page(size_t{2480} * 3508);
  uint32_t state = 12345;
  for (auto& v : page) v = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
  // Every value from 0 to 255 sits at a multiple of 7, so each table entry is checked.
  for (int v = 0; v < 256; ++v) page[static_cast<size_t>(v) * 7] = static_cast<uint8_t>(v);
  std::vector<uint8_t> expected(page.size());
  for (size_t i = 0; i < page.size(); ++i) expected[i] = GreyToneTable[page[i]];
  for (const auto path : {GreyTonePath::kPortable, GreyTonePath::kAvx512}) {
    if (!GreyToneSupports(path)) continue;
    SCOPED_TRACE(path == GreyTonePath::kAvx512 ? "AVX-512" : "portable");
    std::vector<uint8_t> toned = page;
    ApplyGreyTone(path, toned.data(), toned.size());
    EXPECT_EQ(toned, expected);
    // Lengths around 64, the width of an AVX-512 register, reach both whole blocks and tails from
    // an odd start three bytes in.
    for (const size_t length : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{200}}) {
      SCOPED_TRACE(length);
      std::vector<uint8_t> run(page.begin(), page.begin() + 300);
      ApplyGreyTone(path, run.data() + 3, length);
      for (size_t i = 0; i < run.size(); ++i)
        ASSERT_EQ(run[i], i >= 3 && i < 3 + length ? expected[i] : page[i]) << "at " << i;
    }
  }
}

TEST(PageBitmap, BlackAndWhitePacking) {
  std::vector<uint8_t> grey(12, 200);
  grey[11] = 0;
  std::vector<uint8_t> packed;
  PackBlackAndWhite(grey.data(), 12, 1, packed);
  // 200 packs as 1 and 0 as 0: eleven set bits make 0xFF 0xE0, and zero bytes pad the row to four
  // bytes.
  EXPECT_EQ(packed, (std::vector<uint8_t>{0xFF, 0xE0, 0x00, 0x00}));

  const uint8_t edge[] = {128, 129, 128, 129, 0, 255, 0, 255, 129};
  PackBlackAndWhite(edge, 9, 1, packed);
  // 128 packs as 0 and 129 as 1, so the threshold lies between them: 01010101 is 0x55, and the
  // ninth pixel gives 0x80.
  EXPECT_EQ(packed, (std::vector<uint8_t>{0x55, 0x80, 0, 0}));
  EXPECT_EQ(PackedRowBytes(32), 4u);
  EXPECT_EQ(PackedRowBytes(33), 8u);
}

}  // namespace
}  // namespace pellam
