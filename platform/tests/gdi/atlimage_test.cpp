// The image class: blank images, and pictures loaded by their content
// whatever their file name says, always handed over as 24-bit rows.
#include <platform/files.h>
#include <platform/resources.h>
#include <win/atlimage.h>
#include <win/files.h>
#include <win/resources.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A 40 x 30 picture: left half red, right half blue, white above (the top 8 rows).
DWORD Pixel(int x, int y) { return y < 8 ? 0xFFFFFF : x < 20 ? 0x0000FF : 0xFF0000; }

// Each test gets its own temporary directory and writers that store one picture, the one Pixel
// describes, as BMP, TIFF and JPEG. The loaded pixels can then be checked against that picture
// whatever format carried it.
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time from
    // sharing files.
    dir_ = std::filesystem::temp_directory_path() / ("atlimage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // remove_all also takes away the symbolic links and the folder made inside the directory.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::wstring Path(const char* name) { return platform::windowsPath(dir_ / name); }
  void WriteBmp(const char* name) {
    const auto dib = platform::res::makePackedDib(40, 30, 24, {}, Pixel);
    // The file size is the 14-byte file header plus the packed DIB. Pixels start after that header
    // and a 40-byte info header, with nothing between them at 24 bits.
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0, 14 + 40};
    std::ofstream out(dir_ / name, std::ios::binary);
    // Writing the struct as raw bytes relies on BITMAPFILEHEADER being exactly 14 bytes, which
    // gdi_test checks.
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dib.size()));
  }
  // Builds the picture top row first, three bytes a pixel, 120 bytes a row. The low byte of
  // Pixel's value is written first, so (5, 15), 0x0000FF, gives the bytes 255, 0, 0.
  std::vector<uint8_t> Rgb() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const DWORD c = Pixel(x, y);
        rgb.insert(rgb.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      }
    return rgb;
  }
  void WriteTiff(const char* name) {
    TIFF* tiff = TIFFOpen((dir_ / name).c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 30);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    auto rgb = Rgb();
    // Each scanline starts 120 bytes after the last: 40 pixels of 3 samples.
    for (uint32_t y = 0; y < 30; ++y) TIFFWriteScanline(tiff, rgb.data() + y * 120, y, 0);
    TIFFClose(tiff);
  }
  void WriteJpeg(const char* name) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = std::fopen((dir_ / name).c_str(), "wb");
    jpeg_stdio_dest(&info, file);
    // These fields are set before jpeg_set_defaults, which reads in_color_space when it picks its
    // defaults.
    info.image_width = 40, info.image_height = 30, info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // JPEG is lossy, so the tests compare colour channels against thresholds, not exact values.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    auto rgb = Rgb();
    while (info.next_scanline < 30) {
      JSAMPROW row = rgb.data() + info.next_scanline * 120;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
  }
  // Blue, green, red of (x, y), rows counted from the top.
  static std::array<int, 3> At(CImage& image, int x, int y) {
    // A negative pitch with GetBits at the top row makes y * pitch step downward. For the blank
    // 10-pixel image the pitch is -32, so row 2 lies 64 bytes before the bits pointer.
    const BYTE* p = static_cast<BYTE*>(image.GetBits()) + static_cast<ptrdiff_t>(y) * image.GetPitch() + 3 * x;
    return {p[0], p[1], p[2]};
  }
  std::filesystem::path dir_;
};

// The files' content and names disagree on purpose: a TIFF named .bmp and a JPEG named .dat. All
// five must load as 40 x 30, 24-bit and bottom-up.
TEST_F(Images, PicturesByTheirContent) {
  WriteBmp("bitmap.bmp");
  WriteTiff("tiff-under-bmp-name.bmp");
  WriteJpeg("photo.dat");
  // A link reads as the file it names.
  std::filesystem::create_symlink(dir_ / "bitmap.bmp", dir_ / "link-to-bitmap.bmp");
  // The relative target is resolved against the link's own directory.
  std::filesystem::create_symlink("tiff-under-bmp-name.bmp", dir_ / "link-to-tiff.tif");
  for (const char* name :
       {"bitmap.bmp", "tiff-under-bmp-name.bmp", "photo.dat", "link-to-bitmap.bmp", "link-to-tiff.tif"}) {
    SCOPED_TRACE(name);
    CImage image;
    ASSERT_EQ(image.Load(Path(name).c_str()), S_OK);
    EXPECT_EQ(image.GetWidth(), 40);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_EQ(image.GetBPP(), 24);
    EXPECT_LT(image.GetPitch(), 0);
    // (5, 2) lies in the white top rows, (5, 15) in the red left half and (35, 15) in the blue
    // right half. Index 2 is red and index 0 is blue.
    const auto white = At(image, 5, 2), red = At(image, 5, 15), blue = At(image, 35, 15);
    EXPECT_GT(white[0], 240);
    EXPECT_GT(red[2], 230);
    EXPECT_LT(red[0], 30);
    EXPECT_GT(blue[0], 230);
    EXPECT_LT(blue[2], 30);
  }
}

TEST_F(Images, WhatCannotBeReadLeavesAnEmptyImage) {
  std::ofstream(dir_ / "text.bmp") << "not a picture";
  std::ofstream(dir_ / "short.bmp") << "BM";
  WriteJpeg("cut.jpg");
  // At 200 bytes the headers survive but most of the compressed data is gone.
  std::filesystem::resize_file(dir_ / "cut.jpg", 200);
  // A TIFF header claiming a picture far too large.
  TIFF* tiff = TIFFOpen((dir_ / "huge.tif").c_str(), "w");
  // Only the first row of this 100000 x 100000 grey picture is written, so the file is small while
  // its header claims a huge image.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 100000);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 100000);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
  uint8_t row[100000] = {};
  TIFFWriteScanline(tiff, row, 0, 0);
  TIFFClose(tiff);
  std::filesystem::create_directory(dir_ / "folder.bmp");  // read, a folder would throw from a file stream
  for (const char* name : {"text.bmp", "short.bmp", "missing.bmp", "huge.tif", "folder.bmp"}) {
    CImage image;
    EXPECT_EQ(image.Load(Path(name).c_str()), E_FAIL) << name;
    EXPECT_TRUE(image.IsNull());
  }
  CImage cut;
  // Either outcome is accepted. Only a decoded image must still report the full width.
  cut.Load(Path("cut.jpg").c_str());  // a cut JPEG decodes what is there, or nothing
  if (!cut.IsNull()) {
    EXPECT_EQ(cut.GetWidth(), 40);
  }
}

TEST_F(Images, BlankImagesAndDrawing) {
  CImage image;
  EXPECT_FALSE(image.Create(10, 10, 8));
  ASSERT_TRUE(image.Create(10, 4, 24));
  // 10 pixels x 3 bytes = 30, padded to 32. The sign is negative because rows are stored
  // bottom-up.
  EXPECT_EQ(image.GetPitch(), -32);
  // Only the 30 pixel bytes are set, so the 2 padding bytes and all other rows stay as Create left
  // them, which the black check below relies on.
  std::memset(image.GetBits(), 0xFF, 30);  // the top row white
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 20, 8);
  HGDIOBJ old = SelectObject(dc, target);
  // 10 x 4 is stretched to 20 x 8. Destination row 0 comes from the white top row, and row 7 from
  // the untouched bottom row.
  ASSERT_TRUE(image.StretchBlt(dc, 0, 0, 20, 8));
  EXPECT_EQ(GetPixel(dc, 3, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 3, 7), 0u);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  image.Destroy();
  EXPECT_TRUE(image.IsNull());
  EXPECT_EQ(image.GetBits(), nullptr);
}

}  // namespace
