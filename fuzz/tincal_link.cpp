// Tincal's link loader: a device-link profile file as a printer driver hands
// its path over, loaded, used on pixels of every object type, and released.
#include "fuzz_support.h"

#include <tincal/tincal.h>

#include <array>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("link.icc", data, size);

  DLink link{};
  const uint16_t status = kolr_CreateInstantFromDLink(&link, path.c_str());
  if (status > 2) return 0;

  TransferContext context{};
  context.link = &link;
  context.inkLimit = 280;
  // A run of pixels through every tag and value corner (four bytes each, as
  // many as a CMYK link takes; an RGB link reads three).
  constexpr std::array<uint8_t, 5> kValues{0, 1, 128, 254, 255};
  std::vector<uint8_t> src, tags;
  for (uint8_t a : kValues)
    for (uint8_t b : kValues) {
      src.insert(src.end(), {a, b, static_cast<uint8_t>(a ^ b), b});
      tags.push_back(static_cast<uint8_t>((a & 0x0F) | (b & 1 ? KOLR_TAG_DIRECT : 0)));
    }
  const int32_t count = static_cast<int32_t>(tags.size());
  std::vector<uint8_t> dst(src.size());
  kolr_ColorTransferProc(&context, 0, count, src.data(), dst.data(), tags.data());
  kolr_ColorTransferProc(&context, 0, count, src.data(), dst.data(), nullptr);
  kolr_ColorTransferProc(&context, KOLR_INPUT_XYZ, count, src.data(), dst.data(), nullptr);
  kolr_DLinkDestroy(&link);
  return 0;
}
