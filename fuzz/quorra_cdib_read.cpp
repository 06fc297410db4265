// Quorra's bitmap holder, `CDib::Read`: a bitmap file's bytes, whatever they
// hold. A file it takes gives buffers of the image size its checked header
// names, and writing the bitmap back and reading that gives the same
// header size, colour table and pixels; a file it refuses leaves the object empty (after its message box,
// answered here).
#include "fuzz_support.h"

#include <TWAINUI/Cdib.h>

#include <platform/ui.h>
#include <win/dialogs.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ui::Hook answer(
      platform::ui::Match::messageBox(), [](HWND box) { platform::ui::answer(box, IDOK); },
      platform::ui::Times::Always);
  CDib dib;
  if (!dib.Read(std::vector<uint8_t>(data, data + size))) {
    if (dib.m_lpBMIH || dib.m_lpSourceImage || dib.GetDimensions().cx != 0) __builtin_trap();
    return 0;
  }
  const BITMAPINFOHEADER* header = dib.Header();
  const int64_t stride = (int64_t{header->biBitCount} * header->biWidth + 31) / 32 * 4;
  if (dib.m_nStride != stride || dib.m_dwSizeImage < stride * header->biHeight ||
      static_cast<size_t>(dib.m_dwSizeImage) > size)
    __builtin_trap();
  const std::vector<uint8_t> written = dib.Write();
  CDib again;
  if (!again.Read(written) || again.m_dwSizeImage != dib.m_dwSizeImage ||
      std::memcmp(again.m_lpSourceImage, dib.m_lpSourceImage, static_cast<size_t>(dib.m_dwSizeImage)) != 0)
    __builtin_trap();
  if (again.Header()->biSize != header->biSize || again.m_nColorTableEntries != dib.m_nColorTableEntries ||
      std::memcmp(again.m_lpvColorTable, dib.m_lpvColorTable, 4 * static_cast<size_t>(dib.m_nColorTableEntries)) != 0)
    __builtin_trap();
  return 0;
}
