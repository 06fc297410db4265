/*
 * Checks the block-to-slot layout of the device data, the sign extension of a byte, and the link's
 * start values.
 */
#include "Data/LinkState.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(LinkState, EveryBlockInUseHasItsOwnSlot) {
  tagTYVData data{};
  std::set<const BYTE*> slots;
  auto expectSlot = [&](int block) {
    BYTE* slot = BlockSlot(data, block);
    ASSERT_NE(slot, nullptr) << block;
    EXPECT_TRUE(slots.insert(slot).second) << block;
  };
  // Blocks 15, 40, 43, 66 and 67 have no slot, so the ranges step over them; every slot returned
  // must be distinct.
  for (int block = 1; block <= 14; ++block) expectSlot(block);
  for (int block = 16; block <= 39; ++block) expectSlot(block);
  for (int block : {41, 42, 44, 45}) expectSlot(block);
  for (int block = 46; block <= 65; ++block) expectSlot(block);
  for (int block = 68; block <= 104; ++block) expectSlot(block);
  expectSlot(kStatusBlock);
  for (int block : {0, 15, 40, 43, 66, 67, 105, 126, 128, -1}) EXPECT_EQ(BlockSlot(data, block), nullptr) << block;
  // Block 16 starts JobArrayA, and block 65 is JobArrayB's twentieth entry.
  EXPECT_EQ(BlockSlot(data, 16), data.JobArrayA[0]);
  EXPECT_EQ(BlockSlot(data, 65), data.JobArrayB[19]);
}

TEST(LinkState, SignExtendByte) {
  const std::pair<BYTE, int> cases[] = {{0x80, -128}, {0xFF, -1}, {0x7F, 127}, {0x00, 0}};
  for (auto [byte, expected] : cases) {
    // The seed 12345 shows that the value is written through the pointer as well as returned.
    int stored = 12345;
    EXPECT_EQ(SignExtendByte(byte, &stored), expected);
    EXPECT_EQ(stored, expected);
  }
}

TEST(LinkState, StartValues) {
  EXPECT_EQ(RequestID.load(), kRequestIdle);
  EXPECT_EQ(BrandCode.load(), 0xFF);
  EXPECT_EQ(ModelVariant.load(), 1);
}

}  // namespace
