// The page request of SetParameters and what the scanner is asked for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pellam {

enum PixelType : int { kColour = 0, kGrey = 1, kBlackWhite = 2 };
enum Source : int { kGlass = 1, kAdf = 2, kSourceKeep = 3 };
enum OutputFormat : int { kPreview = 0, kFormatJpeg = 1, kFormatPdf = 4 };  // others: TIFF

// Family flags that change the job.
constexpr uint32_t kFamilyDuplexPerSide = 0x4;  // duplex source code 3, each side its own page
constexpr uint32_t kFamilyDuplexSpooled = 0x8;  // source code 4, both sides in one transfer

struct PageRequest {
  int left = 0, top = 0, width = 0, height = 0;
  int resolution = 0;
  int pixelType = kColour;
  int source = kGlass;
  bool duplex = false;
  int backOrientation = 0;
  int jpegTransfer = 0;
  int format = 0;
};

// What the scanner is asked for.
struct DeviceArea {
  int resolution = 0;
  int xOffset = 0, yOffset = 0;
  int width = 0, height = 0;
  bool grey = false;  // one byte per pixel on the wire (grey and black and white)

  size_t BytesPerLine() const { return static_cast<size_t>(width) * (grey ? 1 : 3); }
  size_t PageBytes() const { return BytesPerLine() * static_cast<size_t>(height); }
};

// sign(x) * trunc(|x| + 0.00001 + 0.5)
long long RoundHalfAway(double x);

int DeviceResolution(int pixelType, int requested);

// 0 or kScanBadArgument for a request the engine refuses (negative area,
// unknown source, a jpegTransfer other than 0 or 1, a resolution of 0 or less,
// or an area whose page would not fit in memory).
int ValidateRequest(const PageRequest& request);

DeviceArea DeriveDeviceArea(const PageRequest& request);

// The source code byte of the parameter block; `previous` is kept where the
// request has no code of its own.
uint8_t NextSourceCode(uint8_t previous, const PageRequest& request, uint32_t familyFlags);

using ParamBlock = std::array<uint8_t, 32>;
ParamBlock BuildParamBlock(uint8_t sourceCode, const DeviceArea& area, int jpegTransfer);

// The largest page the engine accepts, in bytes of the device's data.
constexpr size_t kMaxPageBytes = size_t{1} << 30;

}  // namespace pellam
