// Whole jobs and discovery over the still-image interface of the simulated
// device, plugged into the machine of the test's own.
#include "discovery.h"
#include "engine_fixture.h"

#include <devsim/device.h>
#include <devsim_scanner/device_hook.h>

#include <scan_common/scan_codes.h>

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

}  // namespace
}  // namespace pellam::test
