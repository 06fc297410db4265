/*
 * Checks the job-parameter helpers without a scanner. ValidateRequest accepts or refuses a
 * PageRequest, DeriveDeviceArea turns an accepted one into the resolution, offsets and size the
 * device scans at, and BuildParamBlock packs that area into bytes. Each area case must pass
 * validation before it is derived.
 */
#include "job_parameters.h"

#include <scan_common/scan_codes.h>

#include <gtest/gtest.h>

namespace pellam {
namespace {

struct AreaCase {
  const char* name;
  int pixelType, resolution, left, top, width, height;
  int deviceResolution, xOffset, yOffset, deviceWidth, deviceHeight;
};

TEST(JobParameters, DeviceAreaFollowsTheResolutionTable) {
  // The device resolution comes from a table. Colour at 150 dpi scans at 300 with the area doubled
  // (1275 wide becomes 2550, padded to 2552). Grey at 1200 and colour at 2400 halve it. A 38 dpi
  // preview scales 444 rows by 300/38 to 3505.
  const AreaCase cases[] = {
      {"letter colour 150", kColour, 150, 0, 0, 1275, 1650, 300, 0, 0, 2552, 3300},
      {"grey 1200 halves", kGrey, 1200, 100, 200, 1000, 2000, 600, 50, 100, 500, 1000},
      {"colour 1200 keeps", kColour, 1200, 100, 200, 1000, 2000, 1200, 100, 200, 1000, 2000},
      {"colour 2400 halves", kColour, 2400, 100, 200, 1000, 2000, 1200, 50, 100, 500, 1000},
      {"preview", kColour, 38, 0, 0, 323, 444, 300, 0, 0, 2552, 3505},
      {"bw 600", kBlackWhite, 600, 1, 1, 5, 5, 600, 1, 1, 8, 5},
      {"zero width", kGrey, 300, 0, 0, 0, 10, 300, 0, 0, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRequest r;
    r.pixelType = c.pixelType;
    r.resolution = c.resolution;
    r.left = c.left, r.top = c.top, r.width = c.width, r.height = c.height;
    ASSERT_EQ(ValidateRequest(r), 0);
    const DeviceArea a = DeriveDeviceArea(r);
    EXPECT_EQ(a.resolution, c.deviceResolution);
    EXPECT_EQ(a.xOffset, c.xOffset);
    EXPECT_EQ(a.yOffset, c.yOffset);
    EXPECT_EQ(a.width, c.deviceWidth);
    EXPECT_EQ(a.height, c.deviceHeight);
    // Every type but colour, black-and-white included, scans grey.
    EXPECT_EQ(a.grey, c.pixelType != kColour);
  }
}

TEST(JobParameters, RefusesWhatCannotBeScanned) {
  // Starts from a request that passes and changes one field, so each refusal is due to that field
  // alone.
  auto with = [](auto change) {
    PageRequest r;
    r.resolution = 300;
    r.width = r.height = 100;
    change(r);
    return ValidateRequest(r);
  };
  EXPECT_EQ(with([](PageRequest&) {}), 0);
  EXPECT_EQ(with([](PageRequest& r) { r.height = -1; }), scan::kScanBadArgument);
  EXPECT_EQ(with([](PageRequest& r) { r.left = -1; }), scan::kScanBadArgument);
  // Sources 1 to 3 pass; 0 and 4 are refused.
  EXPECT_EQ(with([](PageRequest& r) { r.source = 0; }), scan::kScanBadArgument);
  EXPECT_EQ(with([](PageRequest& r) { r.source = 4; }), scan::kScanBadArgument);
  EXPECT_EQ(with([](PageRequest& r) { r.source = 3; }), 0);
  EXPECT_EQ(with([](PageRequest& r) { r.jpegTransfer = 2; }), scan::kScanBadArgument);
  // A resolution of 0 would divide by zero; an area this large overflows.
  EXPECT_EQ(with([](PageRequest& r) { r.resolution = 0; }), scan::kScanBadArgument);
  EXPECT_EQ(with([](PageRequest& r) { r.resolution = -300; }), scan::kScanBadArgument);
  EXPECT_EQ(with([](PageRequest& r) { r.width = r.height = 2000000000; }), scan::kScanBadArgument);
}

// A duplex feeder page takes its code from the third argument (7 gives 3, 8 gives 4), while 3
// returns the first argument, as kSourceKeep does.
TEST(JobParameters, SourceCodeByFamilyAndDuplex) {
  PageRequest r;
  r.source = kGlass;
  EXPECT_EQ(NextSourceCode(9, r, 7), 1);
  r.source = kAdf;
  EXPECT_EQ(NextSourceCode(9, r, 7), 2);
  r.duplex = true;
  EXPECT_EQ(NextSourceCode(9, r, 7), 3);
  EXPECT_EQ(NextSourceCode(9, r, 8), 4);
  EXPECT_EQ(NextSourceCode(9, r, 3), 9);
  r.source = kSourceKeep;
  EXPECT_EQ(NextSourceCode(2, r, 7), 2);
}

TEST(JobParameters, RoundHalfAwayFromZero) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(2.49999), 3);  // the 0.00001 nudge
  EXPECT_EQ(RoundHalfAway(2.4), 2);
  EXPECT_EQ(RoundHalfAway(5905.5118), 5906);
}

TEST(JobParameters, ParameterBlockBytes) {
  PageRequest r;
  r.resolution = 150;
  r.width = 1275;
  r.height = 1650;
  r.left = 10;
  r.top = 20;
  const ParamBlock block = BuildParamBlock(2, DeriveDeviceArea(r), 1);
  // After four bytes come little-endian 32-bit fields: 0x012C is 300 dpi twice, 0x09F8 the width
  // 2552, 0x0CE4 the height 3300, then offsets 10 and 20 doubled to 20 and 40.
  const ParamBlock expected = {2,    1,    2, 0, 0x2C, 1, 0, 0, 0x2C, 1, 0, 0, 0xF8, 9, 0, 0,
                               0xE4, 0x0C, 0, 0, 20,   0, 0, 0, 40,   0, 0, 0, 8,    0, 1, 0};
  EXPECT_EQ(block, expected);
  r.pixelType = kGrey;
  // Byte 2 is 2 for colour and 1 for grey.
  EXPECT_EQ(BuildParamBlock(1, DeriveDeviceArea(r), 0)[2], 1);
}

}  // namespace
}  // namespace pellam
