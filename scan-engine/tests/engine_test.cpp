#include "engine_fixture.h"

#include <scan_common/scan_codes.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <tuple>

namespace pellam::test {
namespace {

using devsim::scanner::ScanFaults;
using devsim::scanner::ScannerProfile;

// The pattern's colour at (x, y) of an image as read back: one letter.
char ColourAt(const cv::Mat& image, int x, int y) {
  auto level = [](int v) { return v > 190 ? 1 : v < 60 ? 0 : -1; };
  if (image.channels() == 1) {
    const int v = level(image.at<uint8_t>(y, x));
    return v == 1 ? 'W' : v == 0 ? 'K' : '?';
  }
  const cv::Vec3b p = image.at<cv::Vec3b>(y, x);
  const int b = level(p[0]), g = level(p[1]), r = level(p[2]);
  if (r < 0 || g < 0 || b < 0) return '?';
  static const char names[2][2][2] = {{{'K', 'B'}, {'G', 'C'}}, {{'R', 'M'}, {'Y', 'W'}}};
  return names[r][g][b];
}

// Front pages: white block top left, then red, green, blue bands (black on the
// left, white on the right for grey); turned pages the other way round.
std::string Layout(const cv::Mat& image) {
  const int w = image.cols, h = image.rows;
  return {ColourAt(image, w / 20, h / 20), ColourAt(image, w / 6, h / 2), ColourAt(image, w * 5 / 12, h / 2),
          ColourAt(image, w * 5 / 6, h / 2), ColourAt(image, w - 1 - w / 20, h - 1 - h / 20)};
}

class ScanJobs : public EngineTest {};

TEST_F(ScanJobs, ColourJpegPageEndToEnd) {
  ASSERT_NO_FATAL_FAILURE(Start());
  uint8_t portStatus[80] = {};
  ASSERT_EQ(engine->GetStatusFromSpecialPort(portStatus), 1);
  EXPECT_EQ(portStatus[12], 0x86);
  ASSERT_EQ(engine->OpenPort(), 0);
  uint8_t status[12] = {};
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[3], 1);
  ASSERT_EQ(Page(kColour, kGlass, 1, kFormatJpeg, "page.jpg"), 0);
  ASSERT_EQ(engine->ScanFinish(), 0);
  engine->ClosePort();

  EXPECT_EQ(CommandCodes(6), (std::vector<int32_t>{1, 2, 3, 4, 30, 13}));
  const auto block = scanner->Commands()[2].payload;
  EXPECT_EQ(block[0], 1);   // glass
  EXPECT_EQ(block[2], 2);   // colour
  EXPECT_EQ(block[30], 1);  // JPEG chunks
  const cv::Mat page = Read("page.jpg");
  ASSERT_EQ(page.cols, 300);
  ASSERT_EQ(page.rows, 200);
  EXPECT_EQ(Layout(page), "WRGBB");

  // Progress rises without repeats, then exactly one page-written message.
  const auto notices = TakeNotices();
  ASSERT_GE(notices.size(), 2u);
  EXPECT_EQ(notices.back(), (Notice{scan::kNotifyPageDone, 0}));
  int last = -1;
  for (size_t i = 0; i + 1 < notices.size(); ++i) {
    EXPECT_EQ(notices[i].what, scan::kNotifyProgress);
    EXPECT_GT(notices[i].value, last);
    last = static_cast<int>(notices[i].value);
  }
  EXPECT_EQ(last, 100);
}

struct JobCase {
  const char* name;
  int pixelType, source, jpeg, format;
  const char* output;
  const char* layout;
};

TEST_F(ScanJobs, EveryModeSourceTransferAndFormat) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(engine->OpenPort(), 0);
  scanner->SetAdfSheets(100);
  const JobCase cases[] = {
      {"colour raw glass tiff", kColour, kGlass, 0, 2, "a.tif", "WRGBB"},
      {"colour raw adf jpeg", kColour, kAdf, 0, kFormatJpeg, "b.jpg", "WRGBB"},
      {"colour jpeg adf tiff", kColour, kAdf, 1, 2, "c.tif", "WRGBB"},
      {"grey raw glass tiff", kGrey, kGlass, 0, 2, "d.tif", "WKKWW"},
      {"grey jpeg adf jpeg", kGrey, kAdf, 1, kFormatJpeg, "e.jpg", "WKKWW"},
      {"bw raw glass tiff", kBlackWhite, kGlass, 0, 2, "f.tif", "WKKWW"},
      {"bw jpeg glass jpeg", kBlackWhite, kGlass, 1, kFormatJpeg, "g.jpg", "WKKWW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Page(c.pixelType, c.source, c.jpeg, c.format, c.output), 0);
    const cv::Mat image = Read(c.output);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.cols, 300);
    EXPECT_EQ(image.rows, 200);
    EXPECT_EQ(image.channels(), c.pixelType == kColour ? 3 : 1);
    EXPECT_EQ(Layout(image), c.layout);
    EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  }
  EXPECT_EQ(engine->ScanFinish(), 0);
  const std::string info = RunCommand("tiffinfo " + (dir / "a.tif").string() + " 2>&1");
  EXPECT_NE(info.find("Resolution: 100, 100 pixels/inch"), std::string::npos) << info;
  // One job: one open-job command for all pages.
  const auto codes = CommandCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 4), 7);
}

TEST_F(ScanJobs, PdfJobOfTwoPages) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kColour, kGlass, 1, kFormatPdf, "job.pdf", 0, 0, 850, 1100, 100), 0);
  ASSERT_EQ(Page(kGrey, kGlass, 1, kFormatPdf, "job.pdf", 0, 0, 850, 1100, 100), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.pdf"));
  ASSERT_EQ(engine->ScanFinish(), 0);
  const std::string info = RunCommand("pdfinfo " + (dir / "job.pdf").string() + " 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
}

TEST_F(ScanJobs, DuplexBackPagesComeTurned) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "front.tif", 1, 0), 0);
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "back.tif", 1, 0), 0);
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "front2.tif", 1, 1), 0);
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "back2.tif", 1, 1), 0);
  EXPECT_EQ(engine->ScanFinish(), 0);
  EXPECT_EQ(scanner->Commands()[0].payload[4], 3);  // source code 3: each side its own page
  EXPECT_EQ(Layout(Read("front.tif")), "WRGBB");
  EXPECT_EQ(Layout(Read("back.tif")), "YYMCW");  // back pattern, half a turn
  EXPECT_EQ(Layout(Read("front2.tif")), "WRGBB");
  EXPECT_EQ(Layout(Read("back2.tif")), "WCMYY");  // orientation 1: not turned
}

TEST_F(ScanJobs, SpooledDuplexFamilyGetsTheBackPageWithoutCommands) {
  ScannerProfile profile;
  profile.duplexInOneTransfer = true;
  ASSERT_NO_FATAL_FAILURE(Start(profile, Family(8, 2)));
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "front.tif", 1, 1), 0);
  EXPECT_EQ(scanner->Commands()[0].payload[4], 4);  // both sides in one transfer
  EXPECT_TRUE(std::filesystem::exists(dir / "tmp" / "_JpegPage.jpg"));
  uint8_t status[12] = {};
  scanner->SetAdfSheets(0);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[6], 1) << "a back page is waiting";
  const size_t commandsBefore = scanner->Commands().size();  // the status reply came after them all
  ASSERT_EQ(Page(kColour, kAdf, 1, 2, "back.tif", 1, 1), 0);
  EXPECT_EQ(scanner->Commands().size(), commandsBefore) << "no command for the spooled side";
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp" / "_JpegPage.jpg"));
  EXPECT_EQ(Layout(Read("front.tif")), "WRGBB");
  EXPECT_EQ(Layout(Read("back.tif")), "YYMCW");  // flags bit 3 turns orientation 1
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[6], 0);
  EXPECT_EQ(engine->ScanFinish(), 0);
}

TEST_F(ScanJobs, OpenJobVariantOneUsesShortHeaders) {
  ScannerProfile profile;
  profile.openJobVariant = 1;
  ASSERT_NO_FATAL_FAILURE(Start(profile, Family(7, 1)));
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kGrey, kGlass, 1, kFormatJpeg, "short.jpg"), 0);
  EXPECT_TRUE(scanner->Commands()[0].payload.empty());
  EXPECT_EQ(Layout(Read("short.jpg")), "WKKWW");
  EXPECT_EQ(engine->ScanFinish(), 0);
}

TEST_F(ScanJobs, CancelMidPageDrainsAndWritesNothing) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;  // whole chunks reach the decoder
  ASSERT_NO_FATAL_FAILURE(Start(profile));
  platform::clock::setSpeed(kFastestClock);
  ASSERT_EQ(engine->OpenPort(), 0);
  // The scanner stops partway through the page and stays well: once the
  // engine has told of the page's first rows, the page is mid-transfer until
  // the cancel.
  for (const auto& [jpeg, stallAfterBytes] : {std::pair{1, 6000L}, std::pair{0, 300'000L}}) {
    SCOPED_TRACE(jpeg);
    ScanFaults stall;
    stall.stallAfterBytes = stallAfterBytes;
    scanner->SetFaults(stall);
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, jpeg, kFormatPdf,
                                    dir.win("cancelled.pdf").c_str()),
              0);
    int result = 1;
    std::thread worker([&] { result = engine->StartScan(); });
    EXPECT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
    EXPECT_EQ(engine->CancelJob(), 0);
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  }
  EXPECT_EQ(engine->ScanFinish(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.pdf"));
  const auto codes = CommandCodes(8);  // open, then twice parameters, start, cancel; end of job
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 12), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 30), 0) << "no end page after a cancel";
}

TEST_F(ScanJobs, CancelWithoutAJob) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob);
  ASSERT_EQ(engine->OpenPort(), 0);
  EXPECT_EQ(engine->OpenPort(), scan::kScanChannel) << "already open";
  // SetParameters clears the flag: the next page is scanned.
  ASSERT_EQ(Page(kGrey, kGlass, 0, 2, "after.tif"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "after.tif"));
}

// The user's cancel given from two threads at once, again and again, while
// the page ends, the job is finished and the port is closed: each job ends
// as cancelled without a file, the next one opens, and 50 such jobs leave
// the process no more threads or descriptors than the first one left.
TEST_F(ScanJobs, CancelsFromTwoThreadsRacingTheJobsEndLeaveNothingBehind) {
  ScannerProfile profile;
  profile.chunkBytes = 2000;
  ASSERT_NO_FATAL_FAILURE(Start(profile));
  platform::clock::setSpeed(kFastestClock);
  // A page slow enough to be cancelled, whose end comes at once after the cancel.
  ScanFaults slow;
  slow.chunkDelayMs = 200;
  slow.afterCancel = devsim::scanner::AfterCancel::EndsPage;
  scanner->SetFaults(slow);
  auto entries = [](const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  std::ptrdiff_t threads = 0, descriptors = 0;
  constexpr int kJobs = 51;  // the first one starts what stays
  for (int job = 0; job < kJobs; ++job) {
    SCOPED_TRACE(job);
    ASSERT_EQ(engine->OpenPort(), 0);
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, 1, kFormatJpeg,
                                    dir.win("cancelled.jpg").c_str()),
              0);
    TakeNotices();
    int result = 1;
    std::thread worker([&] { result = engine->StartScan(); });
    EXPECT_TRUE(devsim::testing::eventually([&] { return ProgressShown(); }));
    std::atomic<bool> closed{false};
    auto cancelling = [&] {
      do {
        engine->CancelJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the pace of a user's hands, and faster
      } while (!closed);
    };
    std::thread first(cancelling), second(cancelling);
    worker.join();
    const int finished = engine->ScanFinish();
    engine->ClosePort();
    closed = true;
    first.join();
    second.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(finished, 0);
    const auto notices = TakeNotices();
    EXPECT_TRUE(!notices.empty() && notices.back() == (Notice{scan::kNotifyPageDone, 0}));
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.jpg"));
    if (job == 0) threads = entries("/proc/self/task"), descriptors = entries("/proc/self/fd");
  }
  // The scanner's side of the last connection may be closing still.
  EXPECT_TRUE(devsim::testing::eventually([&] {
    return entries("/proc/self/task") <= threads && entries("/proc/self/fd") <= descriptors;
  })) << entries("/proc/self/task")
      << " threads, " << entries("/proc/self/fd") << " descriptors; after the first job " << threads << " and "
      << descriptors;
}

struct FaultCase {
  const char* name;
  ScanFaults faults;
  int expected;
};

TEST_F(ScanJobs, DeviceFaultsGiveTheirCodes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  platform::clock::setSpeed(kFastestClock);
  auto faults = [](auto change) {
    ScanFaults f;
    change(f);
    return f;
  };
  const FaultCase cases[] = {
      {"jam", faults([](ScanFaults& f) { f.jamAfterBytes = 5000; }), scan::kScanDeviceError},
      {"dropped connection", faults([](ScanFaults& f) { f.dropAfterBytes = 5000; }), scan::kScanChannel},
      {"stalled data", faults([](ScanFaults& f) { f.stallAfterBytes = 5000; }), scan::kScanTimeout},
      {"stalled and silent", faults([](ScanFaults& f) { f.stallAfterBytes = 5000, f.silentStatus = true; }),
       scan::kScanChannel},
      {"refused job", faults([](ScanFaults& f) { f.refuseJob = true; }), scan::kScanJobRefused},
      {"bad chunk length", faults([](ScanFaults& f) { f.badChunkLength = true; }), scan::kScanChannel},
      {"garbage image", faults([](ScanFaults& f) { f.garbage = true; }), kScanPageUndecodable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanner->SetFaults(c.faults);
    ASSERT_EQ(engine->SetPortName(-1, scannerAddress.c_str()), 0);
    ASSERT_EQ(engine->OpenPort(), 0);
    EXPECT_EQ(Page(kColour, kGlass, 1, kFormatJpeg, std::string(c.name) + ".jpg"), c.expected);
    const auto notices = TakeNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), (Notice{scan::kNotifyPageFailed, c.expected}));
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(c.name) + ".jpg")));
    engine->ScanFinish();
    engine->ClosePort();
  }
}

TEST_F(ScanJobs, StatusFaults) {
  ASSERT_NO_FATAL_FAILURE(Start());
  platform::clock::setSpeed(kFastestClock);
  ASSERT_EQ(engine->OpenPort(), 0);
  uint8_t status[12] = {};
  uint8_t port[80] = {};
  ScanFaults f;
  f.busy = true;
  scanner->SetFaults(f);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[3], 3);
  ASSERT_EQ(engine->GetStatusFromSpecialPort(port), 1);
  EXPECT_EQ(port[5], 1);
  f = {};
  f.warmingUp = true;
  scanner->SetFaults(f);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[3], 2);
  scanner->SetFaults({});
  scanner->SetAdfSheets(0);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[6], 0) << "ADF empty";
  f = {};
  f.silentStatus = true;
  scanner->SetFaults(f);
  EXPECT_EQ(engine->GetStatusFromSpecialPort(port), 0);
  // Replies that come in parts are read whole (at the real speed: the parts
  // follow each other in milliseconds).
  platform::clock::setSpeed(1);
  f = {};
  f.splitReplies = true;
  scanner->SetFaults(f);
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[3], 1);
  ASSERT_EQ(Page(kGrey, kGlass, 0, 2, "split.tif"), 0);
  const auto commands = scanner->Commands();
  const auto parameters = std::find_if(commands.rbegin(), commands.rend(), [](auto& c) { return c.code == 3; });
  ASSERT_NE(parameters, commands.rend());
  EXPECT_EQ(parameters->id, 1) << "the job id came whole";
  platform::clock::setSpeed(kFastestClock);
  engine->ScanFinish();
  // A reply with another token is no status of this request: like silence,
  // a time-out, and nothing is handed out.
  f = {};
  f.wrongStatusToken = true;
  scanner->SetFaults(f);
  std::memset(status, 0xEE, sizeof status);
  EXPECT_EQ(engine->GetDeviceStatus(status), scan::kScanTimeout);
  EXPECT_EQ(status[3], 0xEE);
  // A status command that is never answered is a time-out, not a zero status.
  f = {};
  f.silentDataStatus = true;
  scanner->SetFaults(f);
  EXPECT_EQ(engine->GetDeviceStatus(status), scan::kScanTimeout);
}

// A colour table that a distribution installs as a link (to a file of its
// own elsewhere) is read through it, and colour pages are matched with it.
TEST_F(ScanJobs, ColourTableInstalledAsALinkIsUsed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::filesystem::create_directories(dir / "installed");
  std::filesystem::rename(dir / "glass.lut", dir / "installed" / "glass.lut");
  std::filesystem::create_symlink(dir / "installed" / "glass.lut", dir / "glass.lut");
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kColour, kGlass, 1, kFormatJpeg, "linked.jpg"), 0);
  EXPECT_EQ(Layout(Read("linked.jpg")), "WRGBB") << "colours as they went in: matched through the table";
  engine->ScanFinish();
  engine->ClosePort();
}

TEST_F(ScanJobs, MissingColourTableAndTakenOutput) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(engine->OpenPort(), 0);
  std::filesystem::remove(dir / "glass.lut");
  EXPECT_EQ(Page(kColour, kGlass, 1, kFormatJpeg, "nolut.jpg"), scan::kScanColourTable);
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageFailed, scan::kScanColourTable}));
  EXPECT_EQ(CommandCodes().back(), 4) << "no end page";
  WriteFileBytes("glass.lut", SwappingTable());
  WriteFileBytes("victim", {'v'});
  // A page bitmap that cannot be written fails the page, whether it is written
  // once the page is whole (grey) or band by band as it arrives (colour JPEG);
  // nor is it written through a link someone put in its place.
  for (const auto& [pixelType, jpeg, output] :
       {std::tuple{kGrey, 0, std::string("nobitmap.tif")}, std::tuple{kColour, 1, std::string("nobitmap.jpg")}}) {
    SCOPED_TRACE(output);
    const int format = jpeg ? kFormatJpeg : 2;
    std::filesystem::create_directories(dir / "tmp" / "TYVBMP.bmp" / "in-the-way");
    EXPECT_EQ(Page(pixelType, kGlass, jpeg, format, output), scan::kScanBitmapUnreadable);
    EXPECT_FALSE(std::filesystem::exists(dir / output));
    std::filesystem::remove_all(dir / "tmp" / "TYVBMP.bmp");

    std::filesystem::create_symlink(dir / "victim", dir / "tmp" / "TYVBMP.bmp");
    EXPECT_EQ(Page(pixelType, kGlass, jpeg, format, output), scan::kScanBitmapUnreadable);
    EXPECT_FALSE(std::filesystem::exists(dir / output));
    EXPECT_EQ(ReadBytes(dir / "victim"), std::vector<uint8_t>{'v'});
    std::filesystem::remove(dir / "tmp" / "TYVBMP.bmp");
  }

  // Nor are the other temporary files.
  std::filesystem::create_symlink(dir / "victim", dir / "tmp" / "TYVTIFF.tif");
  EXPECT_EQ(Page(kGrey, kGlass, 0, 2, "linked.tif"), 0);
  EXPECT_EQ(ReadBytes(dir / "victim"), std::vector<uint8_t>{'v'});
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "linked.tif"));
  WriteFileBytes("taken.tif", {'x'});
  EXPECT_EQ(Page(kGrey, kGlass, 0, 2, "taken.tif"), scan::kScanMoveFailed);
  EXPECT_EQ(TakeNotices().back(), (Notice{scan::kNotifyPageDone, 0}));
  EXPECT_EQ(ReadBytes(dir / "taken.tif"), std::vector<uint8_t>{'x'});
}

TEST_F(ScanJobs, ParametersAreRefusedBeforeAnythingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(engine->OpenPort(), 0);
  const std::wstring longPath(300, L'a');
  EXPECT_EQ(engine->SetParameters(kWindow, 0, 0, 10, 10, 100, 0, 1, 0, 0, 1, 1, longPath.c_str()),
            scan::kScanBadArgument);
  EXPECT_EQ(engine->SetParameters(kWindow, 0, 0, 10, -1, 100, 0, 1, 0, 0, 1, 1, L"x"), scan::kScanBadArgument);
  EXPECT_EQ(engine->SetParameters(kWindow, 0, 0, 10, 10, 0, 0, 1, 0, 0, 1, 1, L"x"), scan::kScanBadArgument);
  EXPECT_EQ(engine->SetPortName(-1, nullptr), scan::kScanBadArgument);
  EXPECT_TRUE(scanner->Commands().empty());
}

}  // namespace
}  // namespace pellam::test
