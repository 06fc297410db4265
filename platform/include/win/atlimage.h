// The framework's image class as far as the programs use it: a DIB section
// that is created blank or loaded from a file, and drawn stretched.
//
// Load takes the format from the file's content, whatever its name says:
// BMP, TIFF and JPEG. Every picture is handed over as a 24-bit bottom-up DIB
// (blue, green, red), so that code working on the bytes sees one layout;
// pictures larger than 20,000 pixels a side or 100 megapixels are refused.
#pragma once

#include <win/gdi.h>

constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

class CImage {
 public:
  CImage() = default;
  ~CImage() { Destroy(); }
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // A new bottom-up DIB, black; only 24 bits per pixel are offered.
  BOOL Create(int width, int height, int bitsPerPixel);
  HRESULT Load(LPCWSTR path);
  void Destroy();
  bool IsNull() const { return bitmap_ == nullptr; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBPP() const { return bpp_; }
  // The distance from one row to the next below it (negative: bottom-up),
  // and the address of the top row.
  int GetPitch() const { return -stride_; }
  void* GetBits() { return bits_ ? bits_ + static_cast<size_t>(height_ - 1) * stride_ : nullptr; }
  const void* GetBits() const { return const_cast<CImage*>(this)->GetBits(); }
  operator HBITMAP() const { return bitmap_; }
  // Draws the whole image into the rectangle of `dc` with `rop`.
  BOOL StretchBlt(HDC dc, int x, int y, int width, int height, DWORD rop = SRCCOPY) const;

 private:
  HBITMAP bitmap_ = nullptr;
  BYTE* bits_ = nullptr;
  int width_ = 0, height_ = 0, bpp_ = 0, stride_ = 0;
};
