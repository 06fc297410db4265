// CDib: one device-independent bitmap with the tone values and lookup tables
// of the preview. The TWAIN host creates the object and hands its address to
// uiFixSetting, so host and library share this layout member for member (in a
// 64-bit build the pointers and handles take 8 bytes; the order is the
// host's). Pixels are 24-bit, blue, green, red, in bottom-up rows `m_nStride`
// bytes apart.
#pragma once

#include <win/afx.h>
#include <win/gdi.h>

#include <cstdint>
#include <string>
#include <vector>

class CDib {
 public:
  enum Ownership : int32_t { kNone = 0, kAllocated = 1, kGlobal = 2 };

  CDib();
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Frees what the object owns; tone values, tables and the keep flag stay.
  void Empty();
  // Width and height from the header, (0, 0) without one.
  SIZE GetDimensions() const;
  // Reads a bitmap file's bytes; 1, or 0 after a message box ("read error 1",
  // "Invalid bitmap file", "Read error 1"), the object then empty.
  int Read(const std::vector<uint8_t>& file);
  // The bitmap file of the source pixels, its header as long as the one read;
  // nothing when there is no bitmap.
  std::vector<uint8_t> Write() const;
  // The same on a file: reading it (up to 256 MB) as above; writing it, 1 or
  // 0 after the message box "write error".
  int Read(CFile& file);
  int Write(CFile& file) const;
  // The archive's file read (loading) or written (storing) as a bitmap file.
  virtual void Serialize(CArchive& archive);
  // The logical palette of the colour table; 0 without colour-table entries.
  int MakePalette();

  BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(m_lpBMIH); }

  void* m_lpvColorTable = nullptr;  // in the header block, after the header (and its colour masks)
  HBITMAP m_hBitmap = nullptr;
  uint8_t* m_lpSourceImage = nullptr;  // as read
  uint8_t* m_lpImage = nullptr;        // adjusted: what the preview shows
  uint8_t* m_lpWorkImage = nullptr;
  uint8_t* m_lpBMIH = nullptr;  // BITMAPINFOHEADER and colour table
  int32_t m_nBrightness = 0;
  int32_t m_nContrast = 0;
  int32_t m_nReserved36 = 0;
  double m_dGammaRed = 1.0;
  double m_dGammaGreen = 1.0;
  double m_dGammaBlue = 1.0;
  uint8_t m_lutRed[256] = {};  // applied to byte 2 of each pixel
  uint8_t m_lutGreen[256] = {};
  uint8_t m_lutBlue[256] = {};  // byte 0
  HGLOBAL m_hGlobal = nullptr;
  int32_t m_nBmihAlloc = kNone;
  int32_t m_nImageAlloc = kNone;
  int32_t m_dwSizeImage = 0;
  int32_t m_nStride = 0;
  int32_t m_nColorTableEntries = 0;
  int32_t m_nReserved856[3] = {};
  HPALETTE m_hPalette = nullptr;
  uint8_t m_bKeepAdjusted = 1;

 private:
  int Fail(const wchar_t* message);
};
