/*
 * Implements CImage over a 24-bit DIB section: creating, loading, drawing and freeing it. Load
 * reads the file through the platform's path mapping and tells BMP, JPEG and TIFF apart by their
 * first bytes. Each decoder fills a Picture of top-down BGR rows, and Create then makes the bitmap
 * the rows are copied into. SizeAllowed bounds every decoded and created size, which caps the
 * memory one picture can take.
 */
#include "../files/atomic.h"

#include <platform/files.h>
#include <win/atlimage.h>
#include <win/files.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace {

constexpr int kMaxSide = 20000;
constexpr long long kMaxPixels = 100'000'000;

bool SizeAllowed(long long width, long long height) {
  // The && stops at the first failed side check, so the product is formed only from sides of at
  // most 20000. For example, 20000 × 5000 passes and 20000 × 5001 fails.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// A decoded picture: rows top-down, blue, green, red.
struct Picture {
  // The bgr bytes hold width × height × 3 values with no row padding.
  int width = 0, height = 0;
  std::vector<BYTE> bgr;
};

bool DecodeBmp(std::span<const BYTE> file, Picture& out) {
  if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, file.data(), sizeof fh);
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + sizeof fh, sizeof h);
  // A biSize above 40 is accepted; the palette starts after biSize bytes. A negative height marks
  // rows stored top-down.
  if (fh.bfOffBits > file.size() || h.biSize < sizeof h ||
      !SizeAllowed(h.biWidth, h.biHeight < 0 ? -1LL * h.biHeight : h.biHeight))
    return false;
  // Only uncompressed pixels of 8, 24 or 32 bits.
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32 && h.biBitCount != 8)) return false;
  const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Rows are padded to 32 bits: a width of 5 at 24 bits is 120 bits, which gives (120 + 31) / 32 ×
  // 4 = 16 bytes.
  const size_t stride = (static_cast<size_t>(width) * h.biBitCount + 31) / 32 * 4;
  if (file.size() - fh.bfOffBits < stride * height) return false;
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(file.data() + sizeof fh + h.biSize);
  // A biClrUsed of 0 means a full 256-entry palette, which must end before the pixel data.
  const size_t colours = h.biClrUsed ? h.biClrUsed : 256;
  if (h.biBitCount == 8 && sizeof fh + h.biSize + colours * sizeof(RGBQUAD) > fh.bfOffBits) return false;
  out.width = width, out.height = height;
  out.bgr.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // A bottom-up file stores the last row of the picture first.
    const BYTE* row = file.data() + fh.bfOffBits + stride * (h.biHeight < 0 ? y : height - 1 - y);
    BYTE* target = out.bgr.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      if (h.biBitCount == 8) {
        const BYTE index = row[x];
        // An index beyond the palette gives black.
        const RGBQUAD c = index < colours ? palette[index] : RGBQUAD{};
        target[3 * x] = c.rgbBlue, target[3 * x + 1] = c.rgbGreen, target[3 * x + 2] = c.rgbRed;
      } else {
        // A 32-bit pixel gives its first three bytes, blue, green and red, and the fourth byte is
        // dropped.
        std::memcpy(target + 3 * x, row + x * (h.biBitCount / 8), 3);
      }
    }
  }
  return true;
}

struct JpegErrors {
  // Kept first, so that common->err can be cast back to the whole JpegErrors.
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

bool DecodeJpeg(std::span<const BYTE> file, Picture& out) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  // libjpeg's default error exit ends the process; this one jumps back to the setjmp below
  // instead.
  errors.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->escape, 1);
  };
  errors.manager.output_message = [](j_common_ptr) {};
  // Nonzero only after a longjmp from a decoding error; the decompressor is then freed and the
  // load fails.
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  if (!SizeAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asks for RGB output, so that grayscale and YCbCr files convert to three channels.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width), out.height = static_cast<int>(info.output_height);
  // The output size is known only after jpeg_start_decompress.
  out.bgr.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  while (info.output_scanline < info.output_height) {
    BYTE* row = out.bgr.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
    // libjpeg writes red first; the swap gives the BGR order of Picture.
    for (int x = 0; x < out.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodeTiff(const std::filesystem::path& path, Picture& out) {
  // Null handlers silence libtiff's messages.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  bool ok = SizeAllowed(width, height);
  std::vector<uint32_t> raster;
  if (ok) {
    raster.resize(static_cast<size_t>(width) * height);
    // The top-left orientation yields top-down rows; the call returns 1 on success.
    ok = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
  }
  // Closed on both paths, before the result is checked.
  TIFFClose(tiff);
  if (!ok) return false;
  out.width = static_cast<int>(width), out.height = static_cast<int>(height);
  out.bgr.resize(raster.size() * 3);
  for (size_t i = 0; i < raster.size(); ++i) {
    out.bgr[3 * i] = static_cast<BYTE>(TIFFGetB(raster[i]));
    out.bgr[3 * i + 1] = static_cast<BYTE>(TIFFGetG(raster[i]));
    out.bgr[3 * i + 2] = static_cast<BYTE>(TIFFGetR(raster[i]));
  }
  return true;
}

}  // namespace

BOOL CImage::Create(int width, int height, int bitsPerPixel) {
  // Destroy runs first, so every failure leaves an empty image.
  Destroy();
  if (bitsPerPixel != 24 || !SizeAllowed(width, height)) return FALSE;
  BITMAPINFO info{};
  // A positive height makes the DIB section bottom-up.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) return FALSE;
  bits_ = static_cast<BYTE*>(bits);
  width_ = width, height_ = height, bpp_ = 24;
  // For a width of 5: 15 bytes rounded up to 16.
  stride_ = (width * 3 + 3) / 4 * 4;
  return TRUE;
}

HRESULT CImage::Load(LPCWSTR path) {
  Destroy();
  const std::filesystem::path host = platform::hostPath(path ? path : L"");
  std::string bytes;
  // The read follows links and is capped at kMaxPictureBytes; an empty or unmapped path fails.
  if (host.empty() || platform::detail::readRegularFile(host, bytes, platform::detail::kMaxPictureBytes,
                                                        platform::detail::Link::Followed) != 0)
    return E_FAIL;
  const std::span file(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  Picture picture;
  bool decoded = false;
  try {
    // The first bytes select the format: "BM", FF D8 FF, or "II*\0" and "MM\0*" for TIFF. Any
    // other file leaves `decoded` false.
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
      decoded = DecodeBmp(file, picture);
    } else if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) {
      decoded = DecodeJpeg(file, picture);
    } else if (file.size() >= 4 && ((file[0] == 'I' && file[1] == 'I' && file[2] == 42 && file[3] == 0) ||
                                    (file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 42))) {
      // libtiff reopens the file by its path instead of using the bytes already read.
      decoded = DecodeTiff(host, picture);
    }
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  if (!decoded || !Create(picture.width, picture.height, 24)) return E_FAIL;
  // Packed Picture rows are copied into the bitmap at GetPitch spacing.
  for (int y = 0; y < height_; ++y)
    std::memcpy(static_cast<BYTE*>(GetBits()) + static_cast<ptrdiff_t>(y) * GetPitch(),
                picture.bgr.data() + static_cast<size_t>(y) * width_ * 3, static_cast<size_t>(width_) * 3);
  return S_OK;
}

void CImage::Destroy() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  // On an empty image only the fields are reset.
  width_ = height_ = bpp_ = stride_ = 0;
}

BOOL CImage::StretchBlt(HDC dc, int x, int y, int width, int height, DWORD rop) const {
  if (!bitmap_) return FALSE;
  HDC source = CreateCompatibleDC(dc);
  // The old object is put back before the memory DC is deleted.
  HGDIOBJ old = SelectObject(source, bitmap_);
  // Stretches the whole image to the given rectangle.
  const BOOL done = ::StretchBlt(dc, x, y, width, height, source, 0, 0, width_, height_, rop);
  SelectObject(source, old);
  DeleteDC(source);
  return done;
}
