// Whole jobs and discovery over the still-image interface of the simulated
// device, plugged into the machine of the test's own.
#include "discovery.h"
#include "engine_fixture.h"

#include <devsim/device.h>
#include <devsim_scanner/device_hook.h>

#include <platform/handles.h>

#include <scan_common/scan_codes.h>

#include <functional>
#include <future>
#include <optional>

namespace pellam::test {
namespace {

class UsbJobs : public EngineTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "usb");
    UseLoopbackAdapter();  // no network scanner on it
    scanner = std::make_unique<devsim::scanner::Scanner>();
    ASSERT_TRUE(device.plugUsb((dir / "usb").string(), 0, devsim::scanner::StillImageHandler(*scanner)))
        << device.lastError();
    const auto paths = device.usbDevicePaths();
    ASSERT_EQ(paths.size(), 2u);
    path = paths[1];
    MakeEngine(BuiltInProjects().front());
    ASSERT_EQ(engine->SetPortName(-1, path.c_str()), 0);
  }
  void TearDown() override {
    engine.reset();
    device.stop();
    EngineTest::TearDown();
  }
  devsim::Device device;
  std::wstring path;
};

TEST_F(UsbJobs, PagesOverTheStillImageChannel) {
  EXPECT_EQ(engine->CancelJob(), scan::kScanNoJob);
  uint8_t port[80] = {};
  ASSERT_EQ(engine->GetStatusFromSpecialPort(port), 1);
  EXPECT_EQ(port[12], 0x86);
  ASSERT_EQ(engine->OpenPort(), 0);
  uint8_t status[12] = {};
  ASSERT_EQ(engine->GetDeviceStatus(status), 0);
  EXPECT_EQ(status[3], 1);
  ASSERT_EQ(Page(kColour, kGlass, 1, kFormatJpeg, "usb.jpg"), 0);
  ASSERT_EQ(Page(kGrey, kGlass, 0, 2, "usb.tif"), 0);
  ASSERT_EQ(engine->ScanFinish(), 0);
  engine->ClosePort();
  EXPECT_EQ(CommandCodes(9), (std::vector<int32_t>{1, 2, 3, 4, 30, 3, 4, 30, 13}));
  const cv::Vec3b red = Read("usb.jpg").at<cv::Vec3b>(100, 50);
  EXPECT_GT(red[2], 230);
  EXPECT_LT(red[0] + red[1], 40);
  EXPECT_EQ(Read("usb.tif").cols, 300);
}

TEST_F(UsbJobs, ParametersGoOutAsCommandThenBlock) {
  ASSERT_EQ(engine->OpenPort(), 0);
  ASSERT_EQ(Page(kGrey, kGlass, 0, 2, "usb.tif"), 0);
  ASSERT_EQ(engine->ScanFinish(), 0);
  // Open job (12), the parameter command (8) and its block (32) as transfers of their own, start (8).
  const auto lengths = scanner->BulkOutLengths();
  ASSERT_GE(lengths.size(), 4u);
  EXPECT_EQ(std::vector<size_t>(lengths.begin(), lengths.begin() + 4), (std::vector<size_t>{12, 8, 32, 8}));
}

TEST_F(UsbJobs, JamOverUsbAndAPortThatIsGone) {
  // The jam is read from status replies, each of which must come within the
  // 2-second wait.
  platform::clock::setSpeed(kFastestClock);
  devsim::scanner::ScanFaults jam;
  jam.jamAfterBytes = 3000;
  scanner->SetFaults(jam);
  ASSERT_EQ(engine->OpenPort(), 0);
  EXPECT_EQ(Page(kGrey, kGlass, 0, 2, "jam.tif"), scan::kScanDeviceError);
  engine->ScanFinish();
  engine->ClosePort();
  device.unplugUsb();
  EXPECT_EQ(engine->OpenPort(), scan::kScanChannel);
  uint8_t port[80] = {};
  EXPECT_EQ(engine->GetStatusFromSpecialPort(port), 0);
}

TEST_F(UsbJobs, DiscoveryAndProbeByPath) {
  const auto found = DiscoverUsbScanners(BuiltInProjects());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, 0);
  EXPECT_EQ(found[0].familyId, 4);
  EXPECT_EQ(found[0].address, path);
  EXPECT_EQ(found[0].name, L"ORVAN MFP SCANNER");
  int family = 7;
  uint8_t status[80];
  std::memset(status, 0xEE, sizeof status);
  ASSERT_EQ(ProbeScanner(BuiltInProjects(), &family, path.c_str(), status), 1);
  EXPECT_EQ(family, 7) << "left alone for a device path";
  EXPECT_EQ(status[16 + status[15]], 0) << "the name ends with a zero byte";
  std::wstring upper = path;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
  EXPECT_EQ(ProbeScanner(BuiltInProjects(), &family, upper.c_str(), status), 0) << "paths compare exactly";

  // A family whose device does not answer is left out, and no other family is tried.
  devsim::scanner::ScanFaults silent;
  silent.silentStatus = true;
  scanner->SetFaults(silent);
  // Nothing answers, so a short real wait cannot change the outcome.
  platform::clock::setSpeed(50);
  tagProjectInfo other = BuiltInProjects().front();
  other.id = 9;
  EXPECT_TRUE(DiscoverUsbScanners({BuiltInProjects().front(), other}).empty());
}

// Runs `call`, an export that waits for the listener of a cancelled open,
// while virtual time passes in steps of the listener's own receive, each once
// a thread waits in one: the listener's 10 s pass without any real wait made
// shorter. The call's answer, or nullopt when 30 s of steps did not end it.
std::optional<int> AnsweredOnceTheListenerGaveUp(const std::function<int()>& call) {
  platform::clock::setStepping(true);
  auto calling = std::async(std::launch::async, call);
  for (ULONGLONG stepped = 0; calling.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready;) {
    if (stepped >= 3 * PScanSession::kDrainLimitMs) break;
    if (platform::settledWaiters() == 0) continue;
    platform::clock::advance(100);
    stepped += 100;
  }
  platform::clock::setStepping(false);
  if (calling.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    calling.wait();  // the listener ends at its own pace now
    return std::nullopt;
  }
  return calling.get();
}

// A scanner that takes one job at a time answers an open-job only after the
// user cancelled its page, and later than the engine listens for that (10 s
// from the cancel): the reply stays in the still-image pipe, which, unlike a
// connection, outlives ClosePort and OpenPort. The next job, whether it asks
// for the status first (as the scan dialog does) or opens at once, reads that
// reply as what it is, ends the job it opened, and scans its page whole (it
// had read the reply as its own and the page as the scanner's refusal, -31,
// or had the job refused, -22).
TEST_F(UsbJobs, AnOpenJobReplyAfterItsListenerGaveUpIsEndedByTheNextJob) {
  using Codes = std::vector<int32_t>;
  struct Case {
    const char* name;
    bool statusFirst;
    Codes commands;  // from the cancelled open on
  };
  const Case cases[] = {{"the status first", true, Codes{2, 13, 1, 2, 3, 4, 30, 13}},
                        {"the page at once", false, Codes{2, 13, 2, 3, 4, 30, 13}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The device layer's 5-s wait for a USB reply keeps over a second of real time.
    platform::clock::setSpeed(ClockSpeedUpTo(4));
    ASSERT_EQ(engine->SetPortName(-1, path.c_str()), 0);
    ASSERT_EQ(engine->OpenPort(), 0);
    scanner->SetFaults({.holdOpenJob = true, .oneJobAtATime = true});
    const size_t earlier = scanner->Commands().size();
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, 1, kFormatJpeg,
                                    dir.win("cancelled.jpg").c_str()),
              0);
    auto page = std::async(std::launch::async, [this] { return engine->StartScan(); });
    ASSERT_TRUE(devsim::testing::eventually([&] { return scanner->Commands().size() > earlier; }));
    EXPECT_EQ(engine->CancelJob(), 0);
    EXPECT_EQ(page.get(), 0);
    EXPECT_EQ(engine->ScanFinish(), 0);
    engine->ClosePort();

    // The next job, as the dialog runs it; the reply leaves once its
    // listener has given up.
    ASSERT_EQ(AnsweredOnceTheListenerGaveUp([&] { return engine->SetPortName(-1, path.c_str()); }),
              std::optional<int>(0));
    ASSERT_EQ(engine->OpenPort(), 0);
    scanner->SetFaults({.oneJobAtATime = true});
    if (c.statusFirst) {
      uint8_t status[12] = {};
      EXPECT_EQ(engine->GetDeviceStatus(status), 0);
    }
    TakeNotices();
    ASSERT_EQ(engine->SetParameters(kWindow, 0, 0, 600, 600, 100, kColour, kGlass, 0, 0, 1, kFormatJpeg,
                                    dir.win("next.jpg").c_str()),
              0);
    EXPECT_EQ(engine->StartScan(), 0);
    EXPECT_EQ(engine->ScanFinish(), 0);
    engine->ClosePort();
    const auto shown = TakeNotices();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (Notice{scan::kNotifyPageDone, 0}));
    const cv::Mat next = Read("next.jpg");
    EXPECT_EQ(next.cols, 600);
    EXPECT_EQ(next.rows, 600);
    std::filesystem::remove(dir / "next.jpg");
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.jpg"));

    const auto all = scanner->Commands();
    const std::vector<devsim::scanner::Command> commands(all.begin() + static_cast<ptrdiff_t>(earlier), all.end());
    Codes codes;
    for (const auto& command : commands) codes.push_back(command.code);
    ASSERT_EQ(codes, c.commands);
    EXPECT_EQ(commands[1].id + 1, commands.back().id) << "the first job ended is the one the late reply opened";
  }
}

}  // namespace
}  // namespace pellam::test
