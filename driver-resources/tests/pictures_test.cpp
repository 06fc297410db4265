/*
 * Checks every bitmap and cursor of the library against expected sizes and colour depths.
 * expectedBitmaps groups bitmap numbers by width, height and bits per pixel. BitmapTable checks
 * the table itself. The Pictures tests check each resource's header, byte size and contents,
 * loading through GDI, identical bytes after a reload, and the cursor groups' directories and
 * images.
 */
#include "pommel_library.h"

namespace pommel_test {
namespace {

// ids come from inclusive ranges: {350, 352} gives 350, 351 and 352.
struct BitmapGroup {
  LONG width, height;
  WORD bitCount;
  std::set<int> ids;
};

const std::vector<BitmapGroup>& expectedBitmaps() {
  static const std::vector<BitmapGroup> groups = {
      {14, 14, 8, idsOf({{362, 363}})},
      {16, 16, 8, idsOf({{357, 358}, {360, 361}})},
      {20, 20, 8, idsOf({{387, 387}})},
      {32, 32, 8, idsOf({{349, 349}})},
      {56, 20, 8, idsOf({{359, 359}})},
      {40, 40, 8, idsOf({{350, 352}, {371, 371}, {374, 377}, {380, 382}, {384, 385}, {395, 445}, {610, 610}})},
      {40, 44, 8, idsOf({{353, 356}})},
      {43, 47, 8, idsOf({{364, 365}, {367, 367}})},
      {40, 60, 8, idsOf({{366, 366}, {369, 370}, {447, 448}})},
      {50, 50, 8, idsOf({{372, 373}, {378, 379}, {383, 383}})},
      {160, 120, 8, idsOf({{391, 394}, {449, 502}, {505, 528}, {538, 588}})},
      {279, 98, 8, idsOf({{616, 616}})},
      {232, 123, 8, idsOf({{368, 368}})},
      {240, 160, 24, idsOf({{389, 390}, {601, 609}, {613, 613}, {618, 619}})},
      {448, 224, 8, idsOf({{593, 593}, {599, 599}})},
      {448, 224, 24, idsOf({{595, 595}})},
  };
  return groups;
}

// Group 5 counts 3 + 1 + 4 + 3 + 2 + 51 + 1 = 65 and group 10 counts 4 + 54 + 24 + 51 = 133. Both
// checks depend on the groups keeping their order.
TEST(BitmapTable, CountsAsListed) {
  size_t total = 0;
  std::set<int> all;
  for (const BitmapGroup& g : expectedBitmaps()) {
    total += g.ids.size();
    all.insert(g.ids.begin(), g.ids.end());
  }
  EXPECT_EQ(total, 243u);
  // total counts repeats and the set does not, so equal counts prove that no number sits in two
  // groups.
  EXPECT_EQ(all.size(), 243u) << "no number in two groups";
  EXPECT_EQ(expectedBitmaps()[5].ids.size(), 65u);
  EXPECT_EQ(expectedBitmaps()[10].ids.size(), 133u);
}

class Pictures : public PommelLibrary {};

TEST_F(Pictures, EveryBitmapHasItsSizeAndDepth) {
  std::set<int> expected;
  for (const BitmapGroup& g : expectedBitmaps()) {
    expected.insert(g.ids.begin(), g.ids.end());
    for (int id : g.ids) {
      SCOPED_TRACE(id);
      auto bytes = resource(RT_BITMAP, id);
      ASSERT_TRUE(bytes);
      ASSERT_GE(bytes->size(), sizeof(BITMAPINFOHEADER));
      BITMAPINFOHEADER h;
      std::memcpy(&h, bytes->data(), sizeof h);
      // Only the plain 40-byte header is accepted.
      EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
      EXPECT_EQ(h.biWidth, g.width);
      EXPECT_EQ(h.biHeight, g.height) << "bottom-up rows";
      EXPECT_EQ(h.biPlanes, 1);
      EXPECT_EQ(h.biBitCount, g.bitCount);
      EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
      // Up to 8 bits per pixel there is a palette of biClrUsed entries, or 2 to the bit count when
      // biClrUsed is zero; 24-bit bitmaps have none.
      const size_t colours = g.bitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << g.bitCount) : 0;
      // Rows are padded to whole 32-bit words. Width 279 at 8 bits gives (2232 + 31) / 32 * 4 = 70
      // * 4 = 280 bytes a row.
      const size_t stride = (static_cast<size_t>(g.width) * g.bitCount + 31) / 32 * 4;
      // The resource must hold exactly header, palette and rows, with nothing after them.
      EXPECT_EQ(bytes->size(), sizeof h + colours * sizeof(RGBQUAD) + stride * static_cast<size_t>(g.height));
    }
  }
  // The library may hold no bitmap beyond the table.
  EXPECT_EQ(numbersOf(RT_BITMAP), expected);
}

// A picture, not a blank: its rows hold more than one value.
TEST_F(Pictures, BitmapsArePictures) {
  for (const BitmapGroup& g : expectedBitmaps())
    for (int id : g.ids) {
      auto bytes = resource(RT_BITMAP, id);
      ASSERT_TRUE(bytes);
      // Skips the header and, at 8 bits, a 256-entry palette, then needs more than two distinct
      // byte values in the remaining pixel data.
      const size_t colours = g.bitCount <= 8 ? 256 : 0;
      const std::set<BYTE> values(bytes->begin() + static_cast<long>(sizeof(BITMAPINFOHEADER) + colours * 4),
                                  bytes->end());
      EXPECT_GT(values.size(), 2u) << id;
    }
}

TEST_F(Pictures, BitmapsLoadAsGdiBitmaps) {
  // One bitmap each from the 32x32, 160x120, 448x224 24-bit and 279x98 groups; the bitmap GDI
  // loads must have the resource header's width and height.
  for (int id : {349, 391, 595, 616}) {
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr) << id;
    BITMAP info{};
    ASSERT_GT(GetObjectW(bitmap, sizeof info, &info), 0);
    auto bytes = resource(RT_BITMAP, id);
    BITMAPINFOHEADER h;
    std::memcpy(&h, bytes->data(), sizeof h);
    EXPECT_EQ(info.bmWidth, h.biWidth);
    EXPECT_EQ(info.bmHeight, h.biHeight);
    DeleteObject(bitmap);
  }
}

// Bitmap 601 must read back byte for byte the same after the library is freed and loaded again as
// a data file.
TEST_F(Pictures, DrawnTheSameAtEveryLoad) {
  auto first = resource(RT_BITMAP, 601);
  ASSERT_TRUE(first);
  const std::vector<BYTE> before(first->begin(), first->end());
  ASSERT_TRUE(FreeLibrary(module));
  module = LoadLibraryExW(L"Pommel.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  auto second = resource(RT_BITMAP, 601);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::vector<BYTE>(second->begin(), second->end()), before);
}

TEST_F(Pictures, CursorGroupsAndTheirImages) {
  struct Image {
    WORD id, hotX, hotY, bitCount;
  };
  struct Group {
    int id;
    Image colour, monochrome;
  };
  // Each group has a 4-bit colour image with hotspot 12, 3 and a 1-bit image with hotspot 0, 0.
  static constexpr Group kGroups[] = {{386, {1, 12, 3, 4}, {2, 0, 0, 1}}, {388, {3, 12, 3, 4}, {4, 0, 0, 1}}};
  for (const Group& g : kGroups) {
    SCOPED_TRACE(g.id);
    auto directory = resource(RT_GROUP_CURSOR, g.id);
    ASSERT_TRUE(directory);
    // A 6-byte header, then two entries of 14 bytes each.
    ASSERT_EQ(directory->size(), 6u + 2 * 14);
    EXPECT_EQ(word(*directory, 0), 0);
    EXPECT_EQ(word(*directory, 2), 2) << "a cursor directory";
    ASSERT_EQ(word(*directory, 4), 2);
    size_t entry = 6;
    for (const Image& image : {g.colour, g.monochrome}) {
      SCOPED_TRACE(image.id);
      // Each entry is 32 wide and 64 high because the image stacks colour and mask; the bit count
      // sits at offset 6, the byte size at 8 and the image number at 12.
      EXPECT_EQ(word(*directory, entry), 32);
      EXPECT_EQ(word(*directory, entry + 2), 64) << "colour and mask";
      EXPECT_EQ(word(*directory, entry + 6), image.bitCount);
      EXPECT_EQ(word(*directory, entry + 12), image.id);
      auto data = resource(RT_CURSOR, image.id);
      ASSERT_TRUE(data);
      EXPECT_EQ(dword(*directory, entry + 8), data->size());
      // Cursor data begins with the hotspot's x and y as words, and the bitmap header follows at
      // offset 4.
      EXPECT_EQ(word(*data, 0), image.hotX);
      EXPECT_EQ(word(*data, 2), image.hotY);
      BITMAPINFOHEADER h;
      ASSERT_GE(data->size(), 4 + sizeof h);
      std::memcpy(&h, data->data() + 4, sizeof h);
      EXPECT_EQ(h.biWidth, 32);
      EXPECT_EQ(h.biHeight, 64);
      EXPECT_EQ(h.biBitCount, image.bitCount);
      const size_t colours = size_t{1} << image.bitCount;
      // For the 4-bit image this gives 4 + 40 + 64 + 512 + 128 = 748 bytes; for the 1-bit image, 4
      // + 40 + 8 + 128 + 128 = 308.
      const size_t colourRows = (32 * image.bitCount + 31) / 32 * 4 * 32, maskRows = 4 * 32;
      EXPECT_EQ(data->size(), 4 + sizeof h + colours * 4 + colourRows + maskRows);
      entry += 14;
    }
    // The cursor is loaded by its group number.
    HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(g.id));
    EXPECT_NE(cursor, nullptr);
  }
}

}  // namespace
}  // namespace pommel_test
