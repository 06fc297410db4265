// The commonest jobs, A4 and US Letter pages at 300 dpi in colour with JPEG
// transfer into a JPEG or PDF file, failing or cancelled partway: the page is
// encoded for its file (the Letter page scaled, a duplex back page turned, in
// strips) while it still arrives, and that encoding is abandoned.
#include "engine_fixture.h"

#include <devsim/testing.h>
#include <scan_common/scan_codes.h>

namespace pellam::test {
namespace {

using devsim::scanner::PageContent;
using devsim::scanner::ScanFaults;
using devsim::scanner::ScannerProfile;

struct PageSize {
  int width, height;
};
constexpr PageSize kA4{2480, 3508}, kLetter{2550, 3300};  // 300 dpi
constexpr long kAboutOneMegabyte = 1'000'000;

class FailedPages : public EngineTest {
 protected:
  // Through ASSERT_NO_FATAL_FAILURE, as Start.
  void StartPhotoScanner() {
    ScannerProfile profile;
    profile.content = PageContent::Photo;
    profile.adfSheets = 100;
    ASSERT_NO_FATAL_FAILURE(Start(profile));
    // The engine's 2-second reads and 3-second drain take a fifth of that.
    platform::clock::setSpeed(ClockSpeedUpTo(5));
  }
  // A back page is the second side of a duplex sheet from the feeder.
  int SetPage(PageSize size, int format, const std::string& output, bool duplex = false) {
    return engine->SetParameters(kWindow, 0, 0, size.width, size.height, 300, kColour, duplex ? kAdf : kGlass, duplex,
                                 0, 1, format, dir.win(output).c_str());
  }
  int LastProgress() {
    std::lock_guard lock(noticeMutex);
    for (auto n = notices.rbegin(); n != notices.rend(); ++n)
      if (n->what == scan::kNotifyProgress) return static_cast<int>(n->value);
    return -1;
  }
};

struct FailureCase {
  const char* name;
  PageSize size;
  ScanFaults faults;
  bool cancel;  // by the user, once part of the page is in
  int expected;
  WPARAM notice;
  bool backPage = false;  // after its sheet's front side, which arrives whole
};

TEST_F(FailedPages, ColourJpegPagesThatFailOrAreCancelledPartway) {
  ASSERT_NO_FATAL_FAILURE(StartPhotoScanner());
  ScanFaults jam, drop, stall;
  jam.jamAfterBytes = kAboutOneMegabyte;
  drop.dropAfterBytes = kAboutOneMegabyte;
  stall.stallAfterBytes = kAboutOneMegabyte;
  const FailureCase cases[] = {
      {"jam", kA4, jam, false, scan::kScanDeviceError, scan::kNotifyPageFailed},
      {"dropped connection", kA4, drop, false, scan::kScanChannel, scan::kNotifyPageFailed},
      {"cancelled", kA4, stall, true, scan::kScanOk, scan::kNotifyPageDone},
      {"letter dropped", kLetter, drop, false, scan::kScanChannel, scan::kNotifyPageFailed},
      {"letter cancelled", kLetter, stall, true, scan::kScanOk, scan::kNotifyPageDone},
      {"back page jam", kA4, jam, false, scan::kScanDeviceError, scan::kNotifyPageFailed, true},
      {"back page dropped", kA4, drop, false, scan::kScanChannel, scan::kNotifyPageFailed, true},
      {"back page cancelled", kA4, stall, true, scan::kScanOk, scan::kNotifyPageDone, true},
  };
  for (const int format : {int{kFormatJpeg}, int{kFormatPdf}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == kFormatPdf ? " pdf" : " jpeg"));
      const std::string output = std::string(c.name) + (format == kFormatPdf ? ".pdf" : ".jpg");
      ASSERT_EQ(engine->SetPortName(-1, scannerAddress.c_str()), 0);
      ASSERT_EQ(engine->OpenPort(), 0);
      if (c.backPage) {
        scanner->SetFaults({});
        ASSERT_EQ(SetPage(c.size, format, std::string("front of ") + output, true), 0);
        ASSERT_EQ(engine->StartScan(), 0);
        TakeNotices();
      }
      scanner->SetFaults(c.faults);
      ASSERT_EQ(SetPage(c.size, format, output, c.backPage), 0);
      int result = 1;
      std::thread worker([&] { result = engine->StartScan(); });
      if (c.cancel) {
        // A quarter of the page or so is in when the scanner stops sending.
        EXPECT_TRUE(devsim::testing::eventually([&] { return LastProgress() >= 10; }));
        EXPECT_EQ(engine->CancelJob(), 0);
      }
      worker.join();
      EXPECT_EQ(result, c.expected);
      const auto notices = TakeNotices();
      ASSERT_FALSE(notices.empty());
      EXPECT_EQ(notices.back(), (Notice{c.notice, c.expected}));
      EXPECT_EQ(engine->ScanFinish(), 0);
      engine->ClosePort();
      if (c.backPage && format == kFormatPdf && !c.cancel) {
        // The job's document keeps the sheet's front side, and only that.
        const std::string info = RunCommand("pdfinfo '" + (dir / output).string() + "' 2>&1");
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir / output));
      }
    }
  }
  // The same page whole, through the same path, is delivered.
  scanner->SetFaults({});
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(SetPage(kA4, kFormatJpeg, "whole.jpg"), 0);
  ASSERT_EQ(engine->StartScan(), 0);
  EXPECT_EQ(engine->ScanFinish(), 0);
  const cv::Mat page = Read("whole.jpg");
  EXPECT_EQ(page.cols, kA4.width);
  EXPECT_EQ(page.rows, kA4.height);
}

}  // namespace
}  // namespace pellam::test
