// The pages users scan most, on a photograph, through the whole engine: the
// file holds the device's page scaled to the size asked for (and a duplex
// back page turned), whatever the resolution.
#include "engine_fixture.h"

#include <scan_common/scan_codes.h>

#include <opencv2/imgproc.hpp>

namespace pellam::test {
namespace {

using devsim::scanner::PageContent;
using devsim::scanner::Scanner;
using devsim::scanner::ScannerProfile;

struct CommonPage {
  const char* name;
  int width, height, dpi;
  int format;
  bool backPage;  // the second side of a duplex sheet, turned
};

class CommonPages : public EngineTest {};

TEST_F(CommonPages, AreScaledAndTurnedAsAskedOnAPhotograph) {
  ScannerProfile profile;
  profile.content = PageContent::Photo;
  ASSERT_NO_FATAL_FAILURE(Start(profile));
  const CommonPage pages[] = {
      {"US Letter 300 dpi", 2550, 3300, 300, kFormatJpeg, false},
      {"A4 150 dpi", 1240, 1754, 150, kFormatJpeg, false},
      {"A4 200 dpi", 1654, 2339, 200, kFormatPdf, false},
      {"A4 300 dpi back page", 2480, 3508, 300, kFormatJpeg, true},
      {"A4 300 dpi back page in a PDF", 2480, 3508, 300, kFormatPdf, true},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    const std::string output = std::string(p.name) + (p.format == kFormatPdf ? ".pdf" : ".jpg");
    const int source = p.backPage ? kAdf : kGlass;
    ASSERT_EQ(engine->OpenPort(), 0);  // a job of its own: its first page is a front side
    if (p.backPage) {                  // the front side first
      ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, p.width, p.height, p.dpi, kColour, source, 1, 0, 1, p.format,
                                      dir.win("front.jpg").c_str()),
                0);
      ASSERT_EQ(engine->StartScan(), 0);
    }
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, p.width, p.height, p.dpi, kColour, source, p.backPage, 0, 1,
                                    p.format, dir.win(output).c_str()),
              0);
    ASSERT_EQ(engine->StartScan(), 0);
    ASSERT_EQ(engine->ScanFinish(), 0);
    engine->ClosePort();
    EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));

    // What the scanner sent, as the file should hold it.
    const auto commands = scanner->Commands();
    const auto parameters = std::find_if(commands.rbegin(), commands.rend(), [](auto& c) { return c.code == 3; });
    ASSERT_NE(parameters, commands.rend());
    const auto& block = parameters->payload;
    ASSERT_EQ(block.size(), 32u);
    const int deviceWidth = block[12] | block[13] << 8, deviceHeight = block[16] | block[17] << 8;
    const auto sent = Scanner::PatternPage(deviceWidth, deviceHeight, true, p.backPage, PageContent::Photo);
    cv::Mat devicePage, expected, difference;
    cv::cvtColor(cv::Mat(deviceHeight, deviceWidth, CV_8UC3, const_cast<uint8_t*>(sent.data())), devicePage,
                 cv::COLOR_RGB2BGR);
    // The page bitmap, written as the page's bands were matched, holds the
    // whole device page as the scanner's JPEG gives it (the colour table
    // keeps colours, give or take its rounding).
    const cv::Mat bitmap = Read("tmp/TYVBMP.bmp");
    const cv::Mat scannersPage =
        cv::imdecode(Scanner::EncodeJpeg(sent, deviceWidth, deviceHeight, true, profile.jpegQuality), cv::IMREAD_COLOR);
    ASSERT_EQ(bitmap.size(), scannersPage.size());
    cv::absdiff(bitmap, scannersPage, difference);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    EXPECT_LE(largest, 1);
    cv::resize(devicePage, expected, cv::Size(p.width, p.height), 0, 0, cv::INTER_AREA);
    if (p.backPage) cv::flip(expected, expected, -1);
    std::string jpeg = output;
    if (p.format == kFormatPdf) {
      char size[64];  // the page's pixels at 72 per inch
      std::snprintf(size, sizeof size, "%g x %g pts", p.width * 72.0 / p.dpi, p.height * 72.0 / p.dpi);
      const std::string info = RunCommand("pdfinfo '" + (dir / output).string() + "' 2>&1");
      EXPECT_NE(info.find(size), std::string::npos) << info;
      jpeg = "tmp/TYVJPEG.jpg";  // the page's image in the document
    }
    // A back page is encoded in strips of 128 rows (8 rows of 155 MCUs each)
    // as it arrives, joined by restart markers.
    const DecodedJpeg decoded = DecodeJpeg(ReadBytes(dir / jpeg));
    EXPECT_EQ(decoded.warnings, 0);
    EXPECT_EQ(decoded.restartInterval, p.backPage ? 155u * 8 : 0u);
    const cv::Mat& got = decoded.image;
    ASSERT_EQ(got.cols, p.width);
    ASSERT_EQ(got.rows, p.height);
    cv::absdiff(got, expected, difference);
    // JPEG twice and the colour table, nothing more (a page not turned or scaled
    // wrongly differs by tens of levels).
    EXPECT_LT(cv::mean(difference.reshape(1))[0], 5.0);
  }
}

}  // namespace
}  // namespace pellam::test
