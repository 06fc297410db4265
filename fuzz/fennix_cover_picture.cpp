// The cover sheet's logo, a picture file the user names: loaded as the cover
// preview loads it (LoadImageW from the file, as a monochrome bitmap) and
// drawn onto the sheet. A loaded picture is a whole monochrome bitmap inside
// the layer's size bound; the sheet is drawn with or without it.
#include "fuzz_support.h"

#include <CoverPreview.h>

#include <win/gdi.h>
#include <win/resources.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring path = platform::windowsPath(fuzz::WriteInput("logo.bmp", data, size));
  if (HANDLE loaded = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_MONOCHROME)) {
    BITMAP picture{};
    if (GetObjectW(loaded, sizeof picture, &picture) != sizeof picture || picture.bmWidth <= 0 ||
        picture.bmHeight <= 0 || picture.bmBitsPixel != 1 || picture.bmWidth > 0x8000 || picture.bmHeight > 0x8000)
      __builtin_trap();
    DeleteObject(loaded);
  }

  // The sheet at its own size (scale 1), as the preview paints it.
  CCOVERPREVIEW preview;
  preview.m_Cover.m_strBitmapFile = path;
  CDC sheet;
  sheet.CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateCompatibleBitmap(sheet, 160, 215);
  HGDIOBJ old = sheet.SelectObject(surface);
  preview.DrawSheet(sheet, 1, {160, 215});
  sheet.SelectObject(old);
  DeleteObject(surface);
  return 0;
}
