#include "output_files.h"

#include "job_parameters.h"
#include "page_bitmap.h"
#include "temp_files.h"
#include "test_support.h"

#include <devsim_scanner/scanner.h>
#include <scan_common/scan_codes.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace pellam {
namespace {

using test::DecodedJpeg;
using test::DecodeJpeg;
using test::RestartMarkers;
using test::TempFolder;

// The JPEG file as it is written.
std::vector<uint8_t> FileBytes(const EncodedJpeg& jpeg) {
  std::vector<uint8_t> file;
  for (const auto part : jpeg.Parts()) file.insert(file.end(), part.begin(), part.end());
  return file;
}

// A photograph's kind of content: gradients with noise, so that neighbouring
// pixels rarely repeat.
cv::Mat PhotoPage(int width, int height, int channels) {
  cv::Mat page(height, width, CV_8UC(channels));
  cv::randu(page, 0, 64);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.ptr<uint8_t>(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        row[x * channels + c] =
            static_cast<uint8_t>(row[x * channels + c] + (x * 97 / width + y * 61 / height + c * 40));
  }
  return page;
}

class OutputFiles : public ::testing::Test {
 protected:
  // A colour page as the engine holds it (blue, green, red): left half red,
  // right half blue, the top-left pixel green.
  void WriteColourPage(int width, int height) {
    page = cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 0, 0));
    page(cv::Rect(0, 0, width / 2, height)) = cv::Scalar(0, 0, 255);
    page.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 255, 0);
  }
  OutputInfo Info(int format, int width, int height, const std::string& output) {
    OutputInfo info;
    info.format = format;
    info.width = width;
    info.height = height;
    info.outputPath = dir.win(output);
    info.tempPdfPath = dir.win("TYVPDF.pdf");
    info.tempImagePath = dir.win(format == kFormatJpeg || format == kFormatPdf ? "TYVJPEG.jpg" : "TYVTIFF.tif");
    return info;
  }
  int Write(const OutputInfo& info, int resolution = 150, bool turn = false) {
    return WritePageOutput(page, info, resolution, turn, pdf);
  }
  cv::Mat Read(const std::string& name) const { return cv::imread((dir / name).string(), cv::IMREAD_UNCHANGED); }

  TempFolder dir;
  cv::Mat page;
  PdfDocument pdf;
};

TEST_F(OutputFiles, JpegCarriesTheRequestedDensity) {
  WriteColourPage(200, 100);
  ASSERT_EQ(Write(Info(kFormatJpeg, 100, 50, "out.jpg")), 0);
  FILE* file = std::fopen((dir / "out.jpg").c_str(), "rb");
  ASSERT_TRUE(file);
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  EXPECT_EQ(cinfo.image_width, 100u);
  EXPECT_EQ(cinfo.image_height, 50u);
  EXPECT_EQ(cinfo.density_unit, 1);
  EXPECT_EQ(cinfo.X_density, 150);
  EXPECT_EQ(cinfo.Y_density, 150);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  const cv::Mat out = cv::imread((dir / "out.jpg").string());
  EXPECT_GT(out.at<cv::Vec3b>(25, 20)[2], 230);  // red stays red
  EXPECT_LT(out.at<cv::Vec3b>(25, 20)[0], 30);
  EXPECT_GT(out.at<cv::Vec3b>(25, 80)[0], 230);
}

TEST_F(OutputFiles, TiffCarriesResolutionTags) {
  WriteColourPage(60, 40);
  ASSERT_EQ(Write(Info(2, 60, 40, "out.tif")), 0);
  const std::string info = test::RunCommand("tiffinfo " + (dir / "out.tif").string() + " 2>&1");
  EXPECT_NE(info.find("Resolution: 150, 150 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("LZW"), std::string::npos) << info;
  const cv::Mat out = cv::imread((dir / "out.tif").string(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(out.type(), CV_8UC3);
  EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(out.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(out.at<cv::Vec3b>(10, 50), cv::Vec3b(255, 0, 0));

  // The preview: TIFF data whatever the name says.
  OutputInfo preview = Info(kPreview, 60, 40, "preview.bmp");
  ASSERT_EQ(Write(preview), 0);
  const auto bytes = test::ReadBytes(dir / "preview.bmp");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 'I');
  EXPECT_EQ(bytes[2], 42);
}

TEST_F(OutputFiles, BackPagesTurnByExactlyHalfATurn) {
  WriteColourPage(8, 6);
  ASSERT_EQ(Write(Info(2, 8, 6, "turned.tif"), 300, true), 0);
  const cv::Mat out = cv::imread((dir / "turned.tif").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(out.at<cv::Vec3b>(5, 7), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));

  struct Case {
    bool duplex;
    int page;
    uint32_t flags;
    int orientation;
    bool turn;
  } cases[] = {{true, 2, 7, 3, true},   {true, 2, 7, 0, true}, {true, 2, 7, 1, false}, {true, 1, 7, 3, false},
               {false, 2, 7, 3, false}, {true, 2, 8, 1, true}, {true, 2, 8, 0, false}, {true, 4, 3, 3, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ShouldTurnPage(c.duplex, c.page, c.flags, c.orientation), c.turn)
        << c.page << " " << c.flags << " " << c.orientation;
}

TEST_F(OutputFiles, BlackAndWhiteScaledDownGainsGreyEdges) {
  const int width = 64, height = 8;
  std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grey[static_cast<size_t>(y) * width + x] = (x / 3) % 2 ? 255 : 0;
  ThresholdBlackAndWhite(grey.data(), grey.size());
  page = cv::Mat(height, width, CV_8UC1, grey.data());
  ASSERT_EQ(Write(Info(2, 32, 4, "bw.tif")), 0);
  const cv::Mat out = cv::imread((dir / "bw.tif").string(), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(out.type(), CV_8UC1);
  bool intermediate = false;
  for (int x = 0; x < out.cols; ++x) intermediate |= out.at<uint8_t>(1, x) > 0 && out.at<uint8_t>(1, x) < 255;
  EXPECT_TRUE(intermediate);
}

TEST_F(OutputFiles, NeverReplacesAnExistingFile) {
  WriteColourPage(12, 12);
  for (int format : {1, 2}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(WriteFileData(dir / "taken", "mine", 4));
    EXPECT_EQ(Write(Info(format, 10, 10, "taken")), scan::kScanMoveFailed);
    EXPECT_EQ(test::ReadBytes(dir / "taken"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  }
  EXPECT_EQ(Write(Info(kFormatJpeg, 10, 10, "missing-folder/out.jpg")), scan::kScanMoveFailed);
}

TEST_F(OutputFiles, FailuresAreReportedAndNeverDeliverAnOlderFile) {
  EXPECT_EQ(Write(Info(kFormatJpeg, 10, 10, "none.jpg")), scan::kScanBitmapUnreadable);

  // An earlier page's temporary file stands where the writer cannot write.
  WriteColourPage(12, 12);
  std::filesystem::create_directory(dir / "TYVTIFF.tif");
  ASSERT_TRUE(WriteFileData(dir / "TYVTIFF.tif" / "older", "x", 1));
  EXPECT_EQ(Write(Info(2, 10, 10, "new.tif")), scan::kScanMoveFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.tif"));
}

// The temporary files are removed through the layer's walk as they are
// written: a folder on the way that is a link leaving the drive (to the
// host's own files) is refused, and nothing there is removed.
TEST_F(OutputFiles, NothingIsRemovedThroughAFolderThatLeavesTheDrive) {
  const auto outside = dir / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, platform::hostPath(L"C:\\") / "spool");
  const std::vector<uint8_t> kept{'k', 'e', 'p', 't'};
  for (const char* name : {"TYVJPEG.jpg", "TYVTIFF.tif", "TYVPDF.pdf"}) test::WriteBytes(outside / name, kept);
  WriteColourPage(12, 12);
  for (int format : {int{kFormatJpeg}, 2, int{kFormatPdf}}) {
    OutputInfo info = Info(format, 10, 10, "out");
    info.tempPdfPath = L"C:\\spool\\TYVPDF.pdf";
    info.tempImagePath = format == 2 ? L"C:\\spool\\TYVTIFF.tif" : L"C:\\spool\\TYVJPEG.jpg";
    if (format == kFormatPdf) pdf.Ensure(info.tempPdfPath);
    EXPECT_EQ(Write(info), scan::kScanMoveFailed) << format;
    pdf.Release();
  }
  for (const char* name : {"TYVJPEG.jpg", "TYVTIFF.tif", "TYVPDF.pdf"})
    EXPECT_EQ(test::ReadBytes(outside / name), kept) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

// Rewriting overwrites in place: what an older, longer file held beyond the
// new contents must be gone, and appending still adds at the end.
TEST_F(OutputFiles, RewrittenFilesHoldOnlyTheNewContents) {
  const auto path = dir / "TYVBMP.bmp";
  const std::vector<uint8_t> header{'B', 'M'}, pixels{1, 2, 3};
  ASSERT_TRUE(WriteFileData(path, std::vector<uint8_t>(100, 9).data(), 100));
  ASSERT_TRUE(WriteFileParts(path, {header, pixels}));
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{'B', 'M', 1, 2, 3}));
  ASSERT_TRUE(WriteFileData(path, "x", 1));
  ASSERT_TRUE(WriteFileData(path, "y", 1, true));
  EXPECT_EQ(test::ReadBytes(path), (std::vector<uint8_t>{'x', 'y'}));
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(WriteFileParts(dir / "folder", {header}));
}

// A page's bitmap is written band by band as its bands are matched: in any
// order, from several threads, over an older and longer file, which keeps
// nothing beyond the new end; a failure to open is reported at the end.
TEST_F(OutputFiles, FilesWrittenInPlaceByPiecesFromSeveralThreads) {
  const auto path = dir / "TYVBMP.bmp";
  ASSERT_TRUE(WriteFileData(path, std::vector<uint8_t>(3 << 20, 9).data(), 3 << 20));
  std::vector<uint8_t> contents(2 << 20);
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<uint8_t>(i * 13 + i / 251);
  constexpr size_t kPiece = 100'003;  // pieces of odd sizes, the last one shorter
  {
    FileInPlace file(path);
    std::vector<std::thread> writers;
    for (size_t first = 0; first < 4; ++first)
      writers.emplace_back([&, first] {
        // Each thread its own pieces, from the end backwards.
        std::vector<size_t> mine;
        for (size_t at = first * kPiece; at < contents.size(); at += 4 * kPiece) mine.push_back(at);
        for (auto at = mine.rbegin(); at != mine.rend(); ++at)
          file.Write(*at, std::span(contents).subspan(*at, std::min(kPiece, contents.size() - *at)));
      });
    for (auto& w : writers) w.join();
    ASSERT_TRUE(file.Finish(contents.size()));
  }
  EXPECT_TRUE(test::ReadBytes(path) == contents);

  std::filesystem::create_directory(dir / "folder");
  FileInPlace folder(dir / "folder");
  folder.Write(0, contents);
  EXPECT_FALSE(folder.Finish(contents.size()));
  ASSERT_TRUE(WriteFileData(dir / "elsewhere", "mine", 4));
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link.bmp");
  FileInPlace link(dir / "link.bmp");
  link.Write(0, contents);
  EXPECT_FALSE(link.Finish(contents.size()));
  EXPECT_EQ(test::ReadBytes(dir / "elsewhere"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

// A writer that takes only a file name (the PDF library's) writes through a
// pipe into the file: more than a pipe holds, over a longer older file; its
// failure is reported; a link in the file's place is not followed.
TEST_F(OutputFiles, FilesWrittenThroughAPipeHoldOnlyWhatWasWritten) {
  const auto path = dir / "TYVPDF.pdf";
  ASSERT_TRUE(WriteFileData(path, std::vector<uint8_t>(1 << 20, 9).data(), 1 << 20));
  std::vector<uint8_t> contents(300'000);
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<uint8_t>(i * 7);
  auto writeAll = [&contents](const std::string& name) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool wrote = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    return std::fclose(file) == 0 && wrote;
  };
  ASSERT_TRUE(WriteFileThrough(path, writeAll));
  EXPECT_TRUE(test::ReadBytes(path) == contents);

  EXPECT_FALSE(WriteFileThrough(path, [&](const std::string& name) { return !writeAll(name); }));

  ASSERT_TRUE(WriteFileData(dir / "elsewhere", "mine", 4));
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link.pdf");
  EXPECT_FALSE(WriteFileThrough(dir / "link.pdf", writeAll));
  EXPECT_EQ(test::ReadBytes(dir / "elsewhere"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

TEST_F(OutputFiles, PdfPagesMeasurePixelsAt72PerInch) {
  WriteColourPage(100, 130);
  const OutputInfo info = Info(kFormatPdf, 1275, 1650, "job.pdf");
  pdf.Ensure(info.tempPdfPath);
  ASSERT_EQ(Write(info), 0);
  ASSERT_EQ(Write(info), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.pdf"));
  ASSERT_EQ(pdf.Finish(true, info), 0);
  const std::string text = test::RunCommand("pdfinfo " + (dir / "job.pdf").string() + " 2>&1");
  EXPECT_NE(text.find("Pages:           2"), std::string::npos) << text;
  EXPECT_NE(text.find("612 x 792 pts"), std::string::npos) << text;
}

TEST_F(OutputFiles, CancelledPdfIsNeverALaterJobs) {
  WriteColourPage(52, 52);
  OutputInfo info = Info(kFormatPdf, 50, 50, "cancelled.pdf");
  pdf.Ensure(info.tempPdfPath);
  ASSERT_EQ(Write(info), 0);
  EXPECT_EQ(pdf.Finish(false, info), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.pdf"));

  // The next job's only page cannot be made (a page beyond 14,400 points):
  // the failure is reported and the cancelled job's file is not delivered.
  info = Info(kFormatPdf, 400000, 50, "next.pdf");
  pdf.Ensure(info.tempPdfPath);
  EXPECT_EQ(Write(info, 20), scan::kScanMoveFailed);
  EXPECT_EQ(pdf.Finish(true, info), scan::kScanMoveFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "next.pdf"));
}

// Rows handed over from another thread while the encoder already runs give
// the bytes of the whole page encoded at once, scaled and turned alike; a
// page that never completes gives no JPEG at all.
TEST_F(OutputFiles, PagesEncodedAsTheirRowsArriveMatchWholePages) {
  WriteColourPage(301, 207);
  struct Case {
    const char* name;
    int width, height;
    bool turn;
  };
  const Case cases[] = {{"as it is", 301, 207, false},
                        {"scaled", 200, 150, false},
                        {"turned", 301, 207, true},
                        {"scaled and turned", 250, 180, true}};
  for (const auto& c : cases) {
    const OutputInfo info = Info(kFormatJpeg, c.width, c.height, "out.jpg");
    PreparedPage whole;
    ASSERT_EQ(PreparePageOutput(page, info, 150, c.turn, whole), 0);
    ASSERT_FALSE(whole.jpeg.empty());
    for (const int delivered : {207, 100, 0}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(delivered));
      cv::Mat arriving(page.rows, page.cols, CV_8UC3, cv::Scalar(7, 7, 7));
      PreparedPage prepared;
      JpegRowEncoder encoder(arriving, c.width, c.height, c.turn, 150);
      std::thread rows([&] {
        for (int y = 0; y < delivered; y += 10) {
          const int end = std::min(delivered, y + 10);
          page.rowRange(y, end).copyTo(arriving.rowRange(y, end));
          encoder.RowsReady(end);
        }
      });
      rows.join();
      encoder.Finish(prepared);
      EXPECT_EQ(FileBytes(prepared.jpeg), delivered == page.rows ? FileBytes(whole.jpeg) : std::vector<uint8_t>{});
      EXPECT_EQ(prepared.jpeg.empty(), delivered != page.rows);
      EXPECT_EQ(prepared.width, c.width);
      EXPECT_EQ(prepared.height, c.height);
    }
  }
  EXPECT_TRUE(EncodedWhileArriving(Info(kFormatJpeg, 301, 207, "out.jpg")));
  EXPECT_TRUE(EncodedWhileArriving(Info(kFormatPdf, 301, 207, "out.pdf")));
  EXPECT_FALSE(EncodedWhileArriving(Info(2, 301, 207, "out.tif")));
}

// A turned page is encoded in strips joined by restart markers, bottom strip
// first: it decodes, without a word from libjpeg, to the very pixels of the
// same page encoded at once, and OpenCV reads the file alike.
TEST_F(OutputFiles, TurnedPagesInStripsDecodeAsThePageEncodedAtOnce) {
  const auto a4 = devsim::scanner::Scanner::PatternPage(2480, 3508, true, true, devsim::scanner::PageContent::Photo);
  struct Case {
    const char* name;
    cv::Mat page;
    int width, height;  // of the file
    unsigned restartInterval;
    int strips;
  };
  const Case cases[] = {
      // 155 MCUs of 16 x 16 pixels per MCU row, 8 MCU rows per strip.
      {"A4 300 dpi photo", cv::Mat(3508, 2480, CV_8UC3, const_cast<uint8_t*>(a4.data())), 2480, 3508, 1240, 28},
      {"a height not of whole MCU rows", PhotoPage(301, 207, 3), 301, 207, 19 * 8, 2},
      {"one strip", PhotoPage(120, 90, 3), 120, 90, 8 * 8, 1},
      {"four channels", PhotoPage(77, 300, 4), 77, 300, 5 * 8, 3},
      {"grey", PhotoPage(1001, 333, 1), 1001, 333, 126 * 16, 3},
      // 5000 MCUs of 8 x 8 pixels per MCU row: 13 MCU rows fill a restart
      // interval of at most 65535 MCUs.
      {"grey wider than 16 MCU rows' interval", PhotoPage(40000, 250, 1), 40000, 250, 5000 * 13, 3},
      {"scaled and turned", PhotoPage(640, 480, 3), 333, 251, 21 * 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedPage strips, turned;
    const OutputInfo info = Info(kFormatJpeg, c.width, c.height, "strips.jpg");
    ASSERT_EQ(PreparePageOutput(c.page, info, 300, true, strips), 0);
    ASSERT_EQ(PreparePageOutput(c.page, Info(2, c.width, c.height, "turned.tif"), 300, true, turned), 0);
    const std::vector<uint8_t> file = FileBytes(strips.jpeg);
    std::vector<uint8_t> once;
    ASSERT_TRUE(JpegEncodeToMemory(once, turned.image, {{50, 1}, {51, 300}, {52, 300}}));
    EXPECT_EQ(RestartMarkers(once), 0);
    EXPECT_EQ(RestartMarkers(file), c.strips - 1);

    const DecodedJpeg fromStrips = DecodeJpeg(file), atOnce = DecodeJpeg(once);
    ASSERT_FALSE(fromStrips.image.empty());
    ASSERT_FALSE(atOnce.image.empty());
    EXPECT_EQ(fromStrips.warnings, 0);
    EXPECT_EQ(fromStrips.restartInterval, c.restartInterval);
    ASSERT_EQ(fromStrips.image.size(), cv::Size(c.width, c.height));
    EXPECT_EQ(cv::norm(fromStrips.image, atOnce.image, cv::NORM_INF), 0);

    ASSERT_EQ(StorePageOutput(strips, info, 300, pdf), 0);
    EXPECT_EQ(test::ReadBytes(dir / "strips.jpg"), file);
    const cv::Mat read = Read("strips.jpg");
    ASSERT_EQ(read.size(), atOnce.image.size());
    ASSERT_EQ(read.channels(), c.page.channels() == 1 ? 1 : 3);
    EXPECT_EQ(cv::norm(read, atOnce.image, cv::NORM_INF), 0);
    std::filesystem::remove(dir / "strips.jpg");
  }
}

// The PDF library takes the turned page's JPEG as it is: the document is sound
// and holds the very file.
TEST_F(OutputFiles, TurnedPagesInPdfDocuments) {
  page = PhotoPage(1240, 1754, 3);
  const OutputInfo info = Info(kFormatPdf, 1240, 1754, "turned.pdf");
  pdf.Ensure(info.tempPdfPath);
  ASSERT_EQ(Write(info, 150, true), 0);
  ASSERT_EQ(pdf.Finish(true, info), 0);
  const std::string pdfPath = (dir / "turned.pdf").string();
  const std::string text = test::RunCommand("pdfinfo '" + pdfPath + "' 2>&1");
  EXPECT_NE(text.find("Pages:           1"), std::string::npos) << text;
  const std::string images = test::RunCommand("pdfimages -list '" + pdfPath + "' 2>&1");
  EXPECT_NE(images.find("1240  1754  rgb     3   8  jpeg"), std::string::npos) << images;
  ASSERT_EQ(test::RunCommand("pdfimages -j '" + pdfPath + "' '" + (dir / "embedded").string() + "' 2>&1"), "");
  const auto embedded = test::ReadBytes(dir / "embedded-000.jpg");
  EXPECT_EQ(RestartMarkers(embedded), 13);
  EXPECT_EQ(embedded, test::ReadBytes(dir / "TYVJPEG.jpg"));
  // Drawn from the document without complaint, as the page is (smoothed alike:
  // the drawing softens the noise).
  EXPECT_EQ(test::RunCommand("pdftoppm -scale-to-x 1240 -scale-to-y 1754 -png '" + pdfPath + "' '" +
                             (dir / "drawn").string() + "' 2>&1"),
            "");
  const cv::Mat drawn = Read("drawn-1.png");
  const DecodedJpeg decoded = DecodeJpeg(embedded);
  ASSERT_EQ(drawn.size(), decoded.image.size());
  cv::Mat smallDrawn, smallDecoded, difference;
  cv::resize(drawn, smallDrawn, {155, 219}, 0, 0, cv::INTER_AREA);
  cv::resize(decoded.image, smallDecoded, {155, 219}, 0, 0, cv::INTER_AREA);
  cv::absdiff(smallDrawn, smallDecoded, difference);
  EXPECT_LT(cv::mean(difference.reshape(1))[0], 2.0);
}

TEST(TiffEncoderTest, DepthsAndChannels) {
  TempFolder dir;
  EXPECT_TRUE(TiffEncoder(dir / "a.tif", cv::Mat(4, 4, CV_16UC3, cv::Scalar(1000, 2000, 3000)), {}));
  const cv::Mat back = cv::imread((dir / "a.tif").string(), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(back.at<cv::Vec3w>(1, 1), cv::Vec3w(1000, 2000, 3000));
  EXPECT_TRUE(TiffEncoder(dir / "b.tif", cv::Mat(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4)), {}));
  EXPECT_FALSE(TiffEncoder(dir / "c.tif", cv::Mat(4, 4, CV_32FC1), {}));
  EXPECT_FALSE(JpegEncoder(dir / "d.jpg", cv::Mat(4, 4, CV_16UC1), {}));
  EXPECT_FALSE(JpegEncoder(dir / "no-folder" / "e.jpg", cv::Mat(4, 4, CV_8UC1), {}));
}

}  // namespace
}  // namespace pellam
