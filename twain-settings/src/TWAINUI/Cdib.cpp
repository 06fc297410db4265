/*
 * Reads bitmap files into the CDib layout and writes them back out. Read checks each header field
 * against the bytes present, then copies the header block (header, colour masks, colour table) and
 * the pixels into arrays of their own, allocating the adjusted buffer only while m_bKeepAdjusted
 * is set. It also builds a GDI palette from the colour table. Write rebuilds a file from the
 * header block and the source pixels only. Empty frees by the ownership fields, so Read, Fail and
 * the destructor can start from any state.
 */
#include "Cdib.h"

#include "../Trace.h"

#include <win/afxwin.h>
#include <win/shell.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr int32_t kMaxDimension = 1 << 16;  // no scanner preview comes near it
// A bitmap file is read up to this size: a 24-bit 600 dpi Legal page is half of it.
constexpr size_t kMaxBitmapFile = size_t{256} << 20;

// Gives the number of colour-table entries when biClrUsed is 0: one per value for 1-, 4- and 8-bit
// pixels, none for deeper ones.
int DefaultEntries(int bitCount, int entries) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    case 16:
    case 24:
    case 32:
      return 0;
    default:
      return entries;
  }
}

bool KnownBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Where the colour table begins in the header block: after the header,
// whatever its size, and after the three colour masks that follow a 40-byte
// header of a BI_BITFIELDS bitmap (a longer header holds its masks itself).
size_t ColourTableOffset(const BITMAPINFOHEADER& info) {
  // For example, a 40-byte BI_BITFIELDS header gives 52, while a 124-byte header gives 124.
  const bool masksFollow = info.biCompression == BI_BITFIELDS && info.biSize == kInfoHeaderSize;
  return info.biSize + (masksFollow ? 3 * sizeof(DWORD) : 0);
}

}  // namespace

CDib::CDib() { Empty(); }

CDib::~CDib() { Empty(); }

// The header block is freed according to m_nBmihAlloc and the pixels according to m_nImageAlloc.
// The adjusted buffer is freed only while the keep flag is set; otherwise its pointer is just
// cleared. Every owned field is reset, so a second call does nothing.
void CDib::Empty() {
  if (m_nBmihAlloc == kAllocated) {
    delete[] m_lpBMIH;
  } else if (m_nBmihAlloc == kGlobal && m_hGlobal) {
    GlobalUnlock(m_hGlobal);
    GlobalFree(m_hGlobal);
  }
  if (m_nImageAlloc == kAllocated) {
    delete[] m_lpSourceImage;
    delete[] m_lpWorkImage;
    if (m_bKeepAdjusted && m_lpImage) {
      WriteTrace(L"delete %p\n", static_cast<const void*>(m_lpImage));
      delete[] m_lpImage;
    }
  }
  if (m_hPalette) DeleteObject(m_hPalette);
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_lpvColorTable = nullptr;
  m_hBitmap = nullptr;
  m_lpSourceImage = m_lpImage = m_lpWorkImage = m_lpBMIH = nullptr;
  m_hGlobal = nullptr;
  m_nBmihAlloc = m_nImageAlloc = kNone;
  m_dwSizeImage = m_nStride = m_nColorTableEntries = 0;
  m_hPalette = nullptr;
}

SIZE CDib::GetDimensions() const {
  if (!m_lpBMIH) return SIZE{0, 0};
  return SIZE{Header()->biWidth, Header()->biHeight};
}

// Empties first so a rejected file leaves no half-read bitmap; returning 0 lets Read end with
// return Fail(...).
int CDib::Fail(const wchar_t* message) {
  Empty();
  AfxMessageBox(message, MB_OK);
  return 0;
}

int CDib::Read(const std::vector<uint8_t>& file) {
  Empty();
  if (file.size() < kFileHeaderSize) return Fail(L"read error 1");
  BITMAPFILEHEADER fileHeader;
  std::memcpy(&fileHeader, file.data(), kFileHeaderSize);
  if (fileHeader.bfType != 0x4D42) return Fail(L"Invalid bitmap file");

  // Every header field is checked against the data before it is used.
  if (fileHeader.bfOffBits < kFileHeaderSize + kInfoHeaderSize) return Fail(L"Invalid bitmap file");
  // These are the bytes between the file header and the pixels: header, masks and colour table,
  // copied as one block.
  const size_t headerBlock = fileHeader.bfOffBits - kFileHeaderSize;
  if (file.size() < fileHeader.bfOffBits) return Fail(L"Read error 1");
  BITMAPINFOHEADER info;
  std::memcpy(&info, file.data() + kFileHeaderSize, kInfoHeaderSize);
  if (info.biSize < kInfoHeaderSize || info.biSize > headerBlock || info.biWidth <= 0 || info.biWidth > kMaxDimension ||
      info.biHeight <= 0 || info.biHeight > kMaxDimension || !KnownBitCount(info.biBitCount) || info.biPlanes != 1 ||
      (info.biCompression == BI_BITFIELDS && info.biBitCount != 16 && info.biBitCount != 32)) {
    return Fail(L"Invalid bitmap file");
  }
  // Rows are padded to 4 bytes: 24-bit pixels 101 wide give (2424 + 31) / 32 * 4 = 304 bytes, one
  // of them padding.
  const int64_t stride = (int64_t{info.biBitCount} * info.biWidth + 31) / 32 * 4;
  const int64_t needed = stride * info.biHeight;
  int64_t imageSize = info.biSizeImage != 0 ? int64_t{info.biSizeImage} : needed;
  // A biSizeImage larger than the rows need is kept. The upper bound leaves room for the two spare
  // rows allocated below and keeps m_dwSizeImage within int32.
  if (imageSize < needed || imageSize > std::numeric_limits<int32_t>::max() - 2 * stride) {
    return Fail(L"Invalid bitmap file");
  }
  // The cap also keeps the count within the WORD that MakePalette stores it in.
  int entries = info.biClrUsed != 0 ? static_cast<int>(std::min<DWORD>(info.biClrUsed, 0xFFFFu))
                                    : DefaultEntries(info.biBitCount, 0);
  const size_t colourTable = ColourTableOffset(info);
  if (colourTable + 4 * static_cast<size_t>(entries) > headerBlock) return Fail(L"Invalid bitmap file");
  // bfOffBits was checked to lie within the file, so this subtraction cannot wrap.
  if (file.size() - fileHeader.bfOffBits < static_cast<size_t>(imageSize)) return Fail(L"Read error 1");

  m_lpBMIH = new uint8_t[headerBlock];
  m_nBmihAlloc = kAllocated;
  std::memcpy(m_lpBMIH, file.data() + kFileHeaderSize, headerBlock);
  m_lpvColorTable = m_lpBMIH + colourTable;
  m_nStride = static_cast<int32_t>(stride);
  m_dwSizeImage = static_cast<int32_t>(imageSize);
  if (info.biSizeImage == 0) Header()->biSizeImage = static_cast<DWORD>(imageSize);

  // Each pixel buffer holds two rows more than the image: a 304-byte stride and 100 rows give
  // 30400 image bytes and 31008 allocated.
  const size_t bufferSize = static_cast<size_t>(imageSize + 2 * stride);
  m_lpSourceImage = new uint8_t[bufferSize];
  std::memset(m_lpSourceImage, 0xFF, static_cast<size_t>(imageSize));
  if (m_bKeepAdjusted) {
    m_lpImage = new uint8_t[bufferSize];
    std::memset(m_lpImage, 0xFF, bufferSize);
    WriteTrace(L"New %p\n", static_cast<const void*>(m_lpImage));
  }
  m_lpWorkImage = new uint8_t[static_cast<size_t>(imageSize)];
  m_nImageAlloc = kAllocated;
  std::memcpy(m_lpSourceImage, file.data() + fileHeader.bfOffBits, static_cast<size_t>(imageSize));

  m_nColorTableEntries = entries;
  MakePalette();
  // A new image starts unadjusted; the lookup tables keep their old values until rebuilt.
  m_nBrightness = m_nContrast = 0;
  m_dGammaRed = m_dGammaGreen = m_dGammaBlue = 1.0;
  return 1;
}

std::vector<uint8_t> CDib::Write() const {
  if (!m_lpBMIH || !m_lpSourceImage) return {};
  // The header as read, whatever its size, then its masks and colour table;
  // the pixels follow at once.
  const size_t headerBytes = ColourTableOffset(*Header()) + 4 * static_cast<size_t>(m_nColorTableEntries);
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;
  fileHeader.bfOffBits = static_cast<DWORD>(kFileHeaderSize + headerBytes);
  fileHeader.bfSize = static_cast<DWORD>(fileHeader.bfOffBits + static_cast<size_t>(m_dwSizeImage));
  std::vector<uint8_t> out(kFileHeaderSize);
  std::memcpy(out.data(), &fileHeader, kFileHeaderSize);
  out.insert(out.end(), m_lpBMIH, m_lpBMIH + headerBytes);
  out.insert(out.end(), m_lpSourceImage, m_lpSourceImage + m_dwSizeImage);
  return out;
}

int CDib::Read(CFile& file) {
  // At most 256 MB is read and a longer file is cut there; a short read shrinks the vector to what
  // arrived.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<ULONGLONG>(file.GetLength(), kMaxBitmapFile)));
  bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
  return Read(bytes);
}

int CDib::Write(CFile& file) const {
  const std::vector<uint8_t> bytes = Write();
  if (bytes.empty() || !file.Write(bytes.data(), static_cast<UINT>(bytes.size()))) {
    AfxMessageBox(L"write error", MB_OK);
    return 0;
  }
  return 1;
}

void CDib::Serialize(CArchive& archive) {
  // Flushes the archive's buffer before its file is read or written directly.
  archive.Flush();
  if (archive.IsLoading()) {
    Read(*archive.GetFile());
  } else {
    Write(*archive.GetFile());
  }
}

int CDib::MakePalette() {
  // Without entries, an existing palette is left as it is.
  if (m_nColorTableEntries == 0) return 0;
  if (m_hPalette) DeleteObject(m_hPalette);
  m_hPalette = nullptr;
  WriteTrace(L"CDib::MakePalette -- m_nColorTableEntries = %d\n", m_nColorTableEntries);
  std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(m_nColorTableEntries));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(m_nColorTableEntries);
  const auto* colours = static_cast<const RGBQUAD*>(m_lpvColorTable);
  for (int i = 0; i < m_nColorTableEntries; ++i) {
    palette->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  }
  m_hPalette = CreatePalette(palette);
  return 1;
}
