/*
 * Turns a SetParameters page request into what the scanner is asked for. It checks the request,
 * picks a device resolution of 300, 600 or 1200, scales the area into device pixels with half-away
 * rounding, and packs the 32-byte little-endian parameter block. ValidateRequest repeats
 * DeriveDeviceArea's arithmetic, so an accepted request gives an area whose fields fit in int.
 */
#include "job_parameters.h"
#include "le_bytes.h"

#include <scan_common/scan_codes.h>

#include <cmath>
#include <cstring>

namespace pellam {

// The 0.00001 lifts values a hair below .5 by floating error, so 2.4999999 gives 3 and -2.5 gives
// -3.
long long RoundHalfAway(double x) {
  const double magnitude = std::trunc(std::fabs(x) + 0.00001 + 0.5);
  return static_cast<long long>(x < 0 ? -magnitude : magnitude);
}

// Above 600, only colour gets 1200; grey and black and white stay at 600.
int DeviceResolution(int pixelType, int requested) {
  if (requested <= 300) return 300;
  if (requested <= 600) return 600;
  return pixelType == kColour ? 1200 : 600;
}

namespace {

// Example: 850 requested units at 200 with device 300 gives 850 / 200 * 300 = 1275.
long long ToDevice(int value, int requested, int device) {
  return RoundHalfAway(static_cast<double>(value) / requested * device);
}

}  // namespace

int ValidateRequest(const PageRequest& r) {
  if (r.left < 0 || r.top < 0 || r.width < 0 || r.height < 0) return scan::kScanBadArgument;
  if (r.source < kGlass || r.source > kSourceKeep) return scan::kScanBadArgument;
  if (r.jpegTransfer != 0 && r.jpegTransfer != 1) return scan::kScanBadArgument;
  // A resolution of 0 or less would divide by zero; so large an area would
  // overflow the page buffer's arithmetic.
  if (r.resolution <= 0) return scan::kScanBadArgument;
  const int device = DeviceResolution(r.pixelType, r.resolution);
  // Width rounds up to a multiple of 4 (1275 to 1276), exactly as DeriveDeviceArea does, so the
  // checked size is the one later used.
  const long long width = (ToDevice(r.width, r.resolution, device) + 3) & ~3LL;
  const long long height = ToDevice(r.height, r.resolution, device);
  const long long left = ToDevice(r.left, r.resolution, device);
  const long long top = ToDevice(r.top, r.resolution, device);
  const long long channels = r.pixelType == kColour ? 3 : 1;
  if (width > INT32_MAX || height > INT32_MAX || left > INT32_MAX || top > INT32_MAX) return scan::kScanBadArgument;
  // The product is taken in double, so it cannot overflow before the comparison.
  if (static_cast<double>(width) * channels * static_cast<double>(height) > static_cast<double>(kMaxPageBytes))
    return scan::kScanBadArgument;
  return scan::kScanOk;
}

DeviceArea DeriveDeviceArea(const PageRequest& r) {
  DeviceArea area;
  area.resolution = DeviceResolution(r.pixelType, r.resolution);
  area.xOffset = static_cast<int>(ToDevice(r.left, r.resolution, area.resolution));
  area.yOffset = static_cast<int>(ToDevice(r.top, r.resolution, area.resolution));
  area.height = static_cast<int>(ToDevice(r.height, r.resolution, area.resolution));
  area.width = static_cast<int>((ToDevice(r.width, r.resolution, area.resolution) + 3) & ~3LL);
  area.grey = r.pixelType != kColour;
  return area;
}

// ADF duplex without either family flag, and kSourceKeep, fall through and keep `previous`.
uint8_t NextSourceCode(uint8_t previous, const PageRequest& r, uint32_t familyFlags) {
  if (r.source == kGlass) return 1;
  if (r.source == kAdf) {
    if (!r.duplex) return 2;
    if (familyFlags & kFamilyDuplexPerSide) return 3;
    if (familyFlags & kFamilyDuplexSpooled) return 4;
  }
  return previous;
}

// Value-initialised, so bytes 3, 29 and 31 stay zero; the resolution is written at both offsets 4
// and 8.
ParamBlock BuildParamBlock(uint8_t sourceCode, const DeviceArea& area, int jpegTransfer) {
  ParamBlock block{};
  block[0] = sourceCode;
  block[1] = 1;
  block[2] = area.grey ? 1 : 2;
  PutLe32(&block[4], static_cast<uint32_t>(area.resolution));
  PutLe32(&block[8], static_cast<uint32_t>(area.resolution));
  PutLe32(&block[12], static_cast<uint32_t>(area.width));
  PutLe32(&block[16], static_cast<uint32_t>(area.height));
  PutLe32(&block[20], static_cast<uint32_t>(area.xOffset));
  PutLe32(&block[24], static_cast<uint32_t>(area.yOffset));
  block[28] = 8;
  block[30] = static_cast<uint8_t>(jpegTransfer);
  return block;
}

}  // namespace pellam
