// Picture files as the layer's CImage loads them for the scan dialog's
// preview and the settings pages (BMP with its DIB header, TIFF, JPEG; the
// format from the content): a loaded picture is a whole 24-bit DIB.
#include "fuzz_support.h"

#include <win/atlimage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring path = platform::windowsPath(fuzz::WriteInput("picture", data, size));
  CImage image;
  if (image.Load(path.c_str()) != S_OK) {
    if (!image.IsNull()) __builtin_trap();
    return 0;
  }
  if (image.IsNull() || image.GetBPP() != 24 || image.GetWidth() <= 0 || image.GetHeight() <= 0) __builtin_trap();
  // Every row is there: read the first and last byte of each.
  const auto* top = static_cast<const uint8_t*>(image.GetBits());
  unsigned sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = top + static_cast<ptrdiff_t>(y) * image.GetPitch();
    sum += row[0] + row[image.GetWidth() * 3 - 1];
  }
  return static_cast<int>(sum & 0);
}
