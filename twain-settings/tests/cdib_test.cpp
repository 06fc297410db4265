#include "TWAINUI/Cdib.h"
#include "Trace.h"
#include "quorra_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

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
  const Case cases[] = {
      {"shorter than its header", {'B', 'M', 1, 2}, L"read error 1"},
      {"not a bitmap", notBm, L"Invalid bitmap file"},
      {"pixels before the header ends", smallOffset, L"Invalid bitmap file"},
      {"width that overflows", hugeWidth, L"Invalid bitmap file"},
      {"image size below its rows", tooSmallImage, L"Invalid bitmap file"},
      {"unknown bit count", oddBits, L"Invalid bitmap file"},
      {"colour table beyond the header", paletteOutside, L"Invalid bitmap file"},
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
