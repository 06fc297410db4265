// A scan engine and a simulated scanner on a loopback address of the test's
// own, with the engine's files in a private folder.
#pragma once

#include "colour_match.h"
#include "scan_engine.h"
#include "test_support.h"

#include <devsim/testing.h>
#include <devsim_scanner/scanner.h>

#include <platform/adapters.h>
#include <platform/clock.h>
#include <platform/sanitizer.h>
#include <platform/utf8.h>
#include <win/iphlpapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <thread>

namespace pellam::test {

struct Notice {
  WPARAM what;
  LPARAM value;
  bool operator==(const Notice&) const = default;
};

// A colour table that turns the scanner's R, G, B into the bitmap's B, G, R,
// so that colours come out as they went in.
inline std::vector<uint8_t> SwappingTable() {
  return BuildLutFile([](int r, int g, int b) { return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)}; });
}

inline tagProjectInfo Family(uint32_t flags, int variant) {
  tagProjectInfo f = BuiltInProjects().front();
  f.flags = flags;
  f.openJobVariant = variant;
  return f;
}

// The fastest clock at which the engine's shortest wait, its 2-second
// receive time-out, still takes 250 ms of real time: faster, a busy machine
// turns a reply that is merely late into a time-out. Under ThreadSanitizer,
// whose checks make the work several times slower, even that is too short
// on a busy machine: the clock keeps its own pace there.
constexpr double ClockSpeedUpTo(double speed) { return platform::sanitizer::kThread ? 1 : speed; }
constexpr double kFastestClock = ClockSpeedUpTo(8);

// The machine's network is the test's own loopback network
// (devsim::testing::testNetwork()): the engine's adapter <network>.1/24, the
// scanner on <network>.2.
inline void UseLoopbackAdapter() {
  platform::Adapter adapter;
  adapter.name = "eth0";
  adapter.index = 2;
  adapter.addresses = {{devsim::testing::testAddress(1), 24}};
  platform::setAdapterListForTest({adapter});
}

class EngineTest : public ::testing::Test {
 protected:
  // The scanner and an engine whose port is the scanner's address. Call it
  // through ASSERT_NO_FATAL_FAILURE: a scanner that cannot start ends the test.
  void Start(devsim::scanner::ScannerProfile profile = {}, tagProjectInfo family = BuiltInProjects().front()) {
    UseLoopbackAdapter();
    scannerAddress = platform::fromUtf8(devsim::testing::testAddress(2));
    scanner = std::make_unique<devsim::scanner::Scanner>(profile);
    ASSERT_TRUE(scanner->Start(devsim::testing::testAddress(2)));
    MakeEngine(family);
    ASSERT_EQ(engine->SetPortName(-1, scannerAddress.c_str()), 0);
  }
  // An engine with its files in the test's folder, colour tables that keep colours.
  void MakeEngine(const tagProjectInfo& family) {
    WriteFileBytes("glass.lut", SwappingTable());
    WriteFileBytes("adf.lut", SwappingTable());
    scan::ModuleConfig config;
    config.moduleFolder = dir.win("") + L"\\";
    config.tempFolder = dir.win("tmp") + L"\\";
    std::filesystem::create_directory(dir / "tmp");
    config.tempBitmap = config.tempFolder + L"TYVBMP.bmp";
    config.tempJpeg = config.tempFolder + L"TYVJPEG.jpg";
    config.tempTiff = config.tempFolder + L"TYVTIFF.tif";
    config.tempPdf = config.tempFolder + L"TYVPDF.pdf";
    config.glassColourTable = dir.win("glass.lut");
    config.adfColourTable = dir.win("adf.lut");
    engine = std::make_unique<ScanEngine>([config] { return config; }, PProjects({family}),
                                          [this](HWND, WPARAM w, LPARAM l) {
                                            std::lock_guard lock(noticeMutex);
                                            notices.push_back({w, l});
                                          });
  }
  void TearDown() override {
    engine.reset();
    if (scanner) scanner->Stop();
    platform::clearAdapterListForTest();
    platform::clock::setSpeed(1.0);
  }
  void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) { WriteBytes(dir / name, bytes); }
  int Page(int pixelType, int source, int jpeg, int format, const std::string& output, int duplex = 0,
           int orientation = 0, int width = 300, int height = 200, int resolution = 100) {
    const int code = engine->SetParameters(kWindow, 0, 0, width, height, resolution, pixelType, source, duplex,
                                           orientation, jpeg, format, dir.win(output).c_str());
    if (code != 0) return code;
    return engine->StartScan();
  }
  // Whether the page in progress has told of rows that are not yet the whole page.
  bool ProgressShown() {
    std::lock_guard lock(noticeMutex);
    return std::any_of(notices.begin(), notices.end(),
                       [](const Notice& n) { return n.what == scan::kNotifyProgress && n.value < 100; });
  }
  std::vector<Notice> TakeNotices() {
    std::lock_guard lock(noticeMutex);
    return std::exchange(notices, {});
  }
  // The commands the scanner has taken, once it has taken `count` (the last
  // ones may still be on their way when the engine returns).
  std::vector<int32_t> CommandCodes(size_t count = 0) const {
    for (int i = 0; i < 400 && scanner->Commands().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<int32_t> codes;
    for (const auto& c : scanner->Commands()) codes.push_back(c.code);
    return codes;
  }
  cv::Mat Read(const std::string& name) const { return cv::imread((dir / name).string(), cv::IMREAD_UNCHANGED); }

  static inline const HWND kWindow = reinterpret_cast<HWND>(0x1234);
  TempFolder dir;
  std::wstring scannerAddress;
  std::unique_ptr<devsim::scanner::Scanner> scanner;
  std::unique_ptr<ScanEngine> engine;
  std::mutex noticeMutex;
  std::vector<Notice> notices;
};

}  // namespace pellam::test
