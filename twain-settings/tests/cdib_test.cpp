#include "TWAINUI/Cdib.h"
#include "Trace.h"
#include "quorra_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using platform::ui::AnsweredBoxes;
using quorra::test::TempFolder;

// A bitmap file: headers, `entries` colour-table entries, then the pixels.
std::vector<uint8_t> BitmapFile(int width, int height, int bitCount, int entries, uint32_t sizeImage = 0,
                                uint32_t clrUsed = 0) {
  const int stride = (bitCount * width + 31) / 32 * 4;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bitCount);
  info.biSizeImage = sizeImage;
  info.biClrUsed = clrUsed;
  file.bfType = 0x4D42;
  file.bfOffBits = static_cast<DWORD>(54 + 4 * entries);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::vector<uint8_t> out(sizeof file + sizeof info);
  std::memcpy(out.data(), &file, sizeof file);
  std::memcpy(out.data() + sizeof file, &info, sizeof info);
  for (int i = 0; i < entries; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  for (int i = 0; i < stride * height; ++i) out.push_back(static_cast<uint8_t>(i * 7));
  return out;
}

// Changes the info header of a bitmap file in place.
template <class Change>
void ChangeInfo(std::vector<uint8_t>& file, Change change) {
  BITMAPINFOHEADER info;
  std::memcpy(&info, file.data() + 14, sizeof info);
  change(info);
  std::memcpy(file.data() + 14, &info, sizeof info);
}

TEST(Dib, Reads24BitFilesAndWritesThemBack) {
  AnsweredBoxes boxes;
  CDib dib;
  const auto file = BitmapFile(5, 3, 24, 0);
  ASSERT_EQ(dib.Read(file), 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(dib.GetDimensions().cx, 5);
  EXPECT_EQ(dib.m_nStride, 16);
  EXPECT_EQ(dib.m_dwSizeImage, 48);
  EXPECT_EQ(dib.Header()->biSizeImage, 48u);  // computed and written back
  EXPECT_EQ(dib.m_nColorTableEntries, 0);
  EXPECT_EQ(dib.m_hPalette, nullptr);
  EXPECT_EQ(dib.m_lpSourceImage[47], static_cast<uint8_t>(47 * 7));
  EXPECT_EQ(dib.m_lpImage[0], 0xFF);  // the adjusted copy waits for its first tone pass
  EXPECT_EQ(dib.m_dGammaGreen, 1.0);
  auto written = dib.Write();
  auto expected = file;
  ChangeInfo(expected, [](BITMAPINFOHEADER& info) { info.biSizeImage = 48; });
  EXPECT_EQ(written, expected);
}

// A black and white chequer, 5 x 3 (rows padded), as an editor writes it: a
// header of `headerSize` bytes (the fields past the first 40 zero, but for
// the colour masks of BI_BITFIELDS, which follow a 40-byte header and lie
// within a longer one), the colour table, `gap` unused bytes and the pixels.
// Pixel (x, y), counted from the bottom row, is white when x + y is odd.
// Indexed pictures have black at 0 and white at 1; the 8-bit ones store just
// those two colours (biClrUsed 2), the others a full table.
struct Chequer {
  static constexpr int kWidth = 5, kHeight = 3;
  int headerSize;
  int bitCount;
  size_t gap;

  bool Fields() const { return bitCount == 16 || bitCount == 32; }
  int Entries() const { return bitCount == 8 ? 2 : bitCount < 8 ? 1 << bitCount : 0; }
  size_t TableOffset() const { return static_cast<size_t>(headerSize) + (Fields() && headerSize == 40 ? 12 : 0); }
  int Stride() const { return (bitCount * kWidth + 31) / 32 * 4; }

  std::vector<uint8_t> File() const {
    const DWORD masks[3] = {bitCount == 16 ? 0xF800u : 0xFF0000u, bitCount == 16 ? 0x07E0u : 0xFF00u,
                            bitCount == 16 ? 0x001Fu : 0xFFu};
    std::vector<uint8_t> header(TableOffset() + 4 * static_cast<size_t>(Entries()) + gap);
    BITMAPINFOHEADER info{};
    info.biSize = static_cast<DWORD>(headerSize);
    info.biWidth = kWidth;
    info.biHeight = kHeight;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitCount);
    info.biCompression = Fields() ? BI_BITFIELDS : BI_RGB;
    info.biClrUsed = bitCount == 8 ? 2 : 0;
    std::memcpy(header.data(), &info, sizeof info);
    if (Fields()) std::memcpy(header.data() + 40, masks, sizeof masks);
    for (int i = 0; i < Entries(); ++i) {
      const uint8_t level = i == 1 ? 255 : i == 0 ? 0 : static_cast<uint8_t>(i * 7);
      std::memset(header.data() + TableOffset() + 4 * static_cast<size_t>(i), level, 3);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(Stride() * kHeight));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if ((x + y) % 2 == 0) continue;  // black: index 0, or all bits clear
        uint8_t* row = pixels.data() + y * Stride();
        if (bitCount < 8) {
          const int bit = x * bitCount;
          row[bit / 8] |= static_cast<uint8_t>(1 << (8 - bitCount - bit % 8));  // index 1, leftmost first
        } else if (bitCount == 8) {
          row[x] = 1;
        } else {
          std::memset(row + x * bitCount / 8, 0xFF, static_cast<size_t>(bitCount / 8));
        }
      }
    }
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;
    fileHeader.bfOffBits = static_cast<DWORD>(14 + header.size());
    fileHeader.bfSize = static_cast<DWORD>(fileHeader.bfOffBits + pixels.size());
    std::vector<uint8_t> file(14);
    std::memcpy(file.data(), &fileHeader, 14);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};

// Whether the pixel (x, y) of a read bitmap shows white: its colour-table
// entry, its three bytes, or its value under each colour mask of the header.
bool White(const CDib& dib, int x, int y) {
  const BITMAPINFOHEADER& info = *dib.Header();
  const uint8_t* row = dib.m_lpSourceImage + y * dib.m_nStride;
  if (info.biBitCount <= 8) {
    const int bit = x * info.biBitCount;
    const int index = row[bit / 8] >> (8 - info.biBitCount - bit % 8) & ((1 << info.biBitCount) - 1);
    if (index >= dib.m_nColorTableEntries) return false;
    const RGBQUAD colour = static_cast<const RGBQUAD*>(dib.m_lpvColorTable)[index];
    return colour.rgbRed == 255 && colour.rgbGreen == 255 && colour.rgbBlue == 255;
  }
  if (info.biBitCount == 24) return row[3 * x] == 255 && row[3 * x + 1] == 255 && row[3 * x + 2] == 255;
  DWORD value = 0;
  std::memcpy(&value, row + x * info.biBitCount / 8, static_cast<size_t>(info.biBitCount / 8));
  DWORD masks[3];
  std::memcpy(masks, dib.m_lpBMIH + 40, sizeof masks);
  return std::all_of(std::begin(masks), std::end(masks),
                     [&](DWORD mask) { return mask != 0 && (value & mask) == mask; });
}

// Every header size a bitmap file carries, with each bit depth: the colour
// table and masks are found after the header, the pixels where the file
// header says, and the file written back keeps the header's size with its
// offsets consistent and reads back the same.
TEST(Dib, EveryHeaderSizeReadsAndWritesBackTheSamePicture) {
  for (const int headerSize : {40, 52, 56, 108, 124}) {
    for (const int bitCount : {1, 4, 8, 16, 24, 32}) {
      for (const size_t gap : {size_t{0}, size_t{6}}) {
        const Chequer picture{headerSize, bitCount, gap};
        const std::string what = std::to_string(headerSize) + "-byte header, " + std::to_string(bitCount) +
                                 " bits, gap " + std::to_string(gap);
        AnsweredBoxes boxes;
        CDib dib;
        ASSERT_EQ(dib.Read(picture.File()), 1) << what;
        EXPECT_EQ(dib.m_nColorTableEntries, picture.Entries()) << what;
        for (int y = 0; y < Chequer::kHeight; ++y)
          for (int x = 0; x < Chequer::kWidth; ++x) EXPECT_EQ(White(dib, x, y), (x + y) % 2 == 1) << what;

        const std::vector<uint8_t> written = dib.Write();
        BITMAPFILEHEADER fileHeader;
        BITMAPINFOHEADER info;
        ASSERT_GE(written.size(), 54u) << what;
        std::memcpy(&fileHeader, written.data(), 14);
        std::memcpy(&info, written.data() + 14, 40);
        EXPECT_EQ(info.biSize, static_cast<DWORD>(headerSize)) << what;
        const size_t offBits = fileHeader.bfOffBits, fileSize = fileHeader.bfSize;  // the header is packed
        EXPECT_EQ(offBits, 14 + picture.TableOffset() + 4 * static_cast<size_t>(picture.Entries())) << what;
        EXPECT_EQ(fileSize, written.size()) << what;
        EXPECT_EQ(written.size() - offBits, static_cast<size_t>(dib.m_dwSizeImage)) << what;
        CDib again;
        ASSERT_EQ(again.Read(written), 1) << what;
        ASSERT_EQ(again.m_dwSizeImage, dib.m_dwSizeImage) << what;
        EXPECT_EQ(std::memcmp(again.m_lpSourceImage, dib.m_lpSourceImage, static_cast<size_t>(dib.m_dwSizeImage)), 0)
            << what;
        for (int y = 0; y < Chequer::kHeight; ++y)
          for (int x = 0; x < Chequer::kWidth; ++x) EXPECT_EQ(White(again, x, y), (x + y) % 2 == 1) << what;
        EXPECT_TRUE(boxes.shown.empty()) << what;
      }
    }
  }
}

TEST(Dib, EightBitFilesGetAFullPalette) {
  AnsweredBoxes boxes;
  CDib dib;
  ASSERT_EQ(dib.Read(BitmapFile(4, 4, 8, 256)), 1);
  EXPECT_EQ(dib.m_nColorTableEntries, 256);
  EXPECT_NE(dib.m_hPalette, nullptr);
}

TEST(Dib, BadFilesAreRefusedWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const wchar_t* message;
  };
  auto shortData = BitmapFile(4, 4, 24, 0);
  shortData.pop_back();
  auto notBm = BitmapFile(4, 4, 24, 0);
  notBm[0] = 'X';
  auto smallOffset = BitmapFile(4, 4, 24, 0);
  smallOffset[10] = 20;
  auto hugeWidth = BitmapFile(4, 4, 24, 0);
  ChangeInfo(hugeWidth, [](BITMAPINFOHEADER& info) { info.biWidth = 0x7FFFFFFF; });
  auto tooSmallImage = BitmapFile(4, 4, 24, 0, 20);
  auto oddBits = BitmapFile(4, 4, 24, 0);
  ChangeInfo(oddBits, [](BITMAPINFOHEADER& info) { info.biBitCount = 7; });
  auto paletteOutside = BitmapFile(4, 4, 8, 16);  // 256 entries expected, 16 stored
  auto masksOnIndexes = Chequer{40, 8, 0}.File();
  ChangeInfo(masksOnIndexes, [](BITMAPINFOHEADER& info) { info.biCompression = BI_BITFIELDS; });
  auto masksOutside = Chequer{40, 16, 0}.File();
  masksOutside[10] = 54;  // the pixels where the masks belong
  const Case cases[] = {
      {"shorter than its header", {'B', 'M', 1, 2}, L"read error 1"},
      {"not a bitmap", notBm, L"Invalid bitmap file"},
      {"pixels before the header ends", smallOffset, L"Invalid bitmap file"},
      {"width that overflows", hugeWidth, L"Invalid bitmap file"},
      {"image size below its rows", tooSmallImage, L"Invalid bitmap file"},
      {"unknown bit count", oddBits, L"Invalid bitmap file"},
      {"colour table beyond the header", paletteOutside, L"Invalid bitmap file"},
      {"colour masks on an 8-bit bitmap", masksOnIndexes, L"Invalid bitmap file"},
      {"colour masks beyond the header", masksOutside, L"Invalid bitmap file"},
      {"pixels cut short", shortData, L"Read error 1"},
  };
  for (const Case& c : cases) {
    AnsweredBoxes boxes;
    CDib dib;
    EXPECT_EQ(dib.Read(c.file), 0) << c.what;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
    EXPECT_EQ(boxes.shown[0].text, c.message) << c.what;
    EXPECT_EQ(dib.m_lpBMIH, nullptr) << c.what;
    EXPECT_EQ(dib.m_lpSourceImage, nullptr) << c.what;
  }
}

// Save and load through an archive: a bitmap file on disk and back.
TEST(Dib, ArchivesSaveAndLoadTheBitmap) {
  AnsweredBoxes boxes;
  TempFolder dir;
  CDib saved;
  ASSERT_EQ(saved.Read(BitmapFile(6, 4, 8, 256)), 1);
  {
    CFile file;
    ASSERT_TRUE(file.Open(dir.win("preview.bmp").c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    saved.Serialize(archive);
  }
  EXPECT_EQ(quorra::test::ReadBytes(dir / "preview.bmp"), saved.Write());
  CDib loaded;
  {
    CFile file;
    ASSERT_TRUE(file.Open(dir.win("preview.bmp").c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    loaded.Serialize(archive);
  }
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(loaded.GetDimensions().cx, 6);
  EXPECT_EQ(loaded.m_nColorTableEntries, 256);
  ASSERT_EQ(loaded.m_dwSizeImage, saved.m_dwSizeImage);
  EXPECT_EQ(std::memcmp(loaded.m_lpSourceImage, saved.m_lpSourceImage, static_cast<size_t>(saved.m_dwSizeImage)), 0);

  // A folder is no file to load from; an archive of an empty object writes
  // nothing and says so.
  CFile folder;
  EXPECT_FALSE(folder.Open(platform::windowsPath(dir.path()).c_str(), CFile::modeRead));
  CArchive fromFolder(&folder, CArchive::load);
  loaded.Serialize(fromFolder);
  EXPECT_EQ(loaded.GetDimensions().cx, 0);
  CArchive toFolder(&folder, CArchive::store);
  CDib().Serialize(toFolder);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, L"read error 1");
  EXPECT_EQ(boxes.shown[1].text, L"write error");
}

TEST(Trace, TheLogStartsWithOneByteOrderMarkAndIsOffByDefault) {
  TempFolder dir;
  const std::wstring log = dir.win("TWAIN_Debug.log");
  quorra::SetTrace(quorra::kTraceOff, log);
  WriteTrace(L"never %d\n", 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "TWAIN_Debug.log"));
  quorra::SetTrace(quorra::kTraceAppend, log);
  WriteTrace(L"Brightness =%d \n", 20);
  { TraceScope scope(L"CSettingBoxPage::SetFocusScanConfig"); }
  quorra::SetTrace(quorra::kTraceOff, L"");
  const std::u16string expected =
      u"\uFEFFBrightness =20 \nEnter: CSettingBoxPage::SetFocusScanConfig\r\nExit : "
      u"CSettingBoxPage::SetFocusScanConfig\r\n";
  const auto bytes = quorra::test::ReadBytes(dir / "TWAIN_Debug.log");
  ASSERT_EQ(bytes.size(), expected.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
}

TEST(Trace, ALinkPlantedAsTheLogIsNotFollowed) {
  TempFolder dir;
  { std::ofstream(dir / "other.txt") << "kept"; }
  std::filesystem::create_symlink(dir / "other.txt", dir / "TWAIN_Debug.log");
  quorra::SetTrace(quorra::kTraceAppend, dir.win("TWAIN_Debug.log"));
  WriteTrace(L"Brightness =%d \n", 20);
  quorra::SetTrace(quorra::kTraceOff, L"");
  EXPECT_EQ(quorra::test::ReadBytes(dir / "other.txt"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
}

}  // namespace
