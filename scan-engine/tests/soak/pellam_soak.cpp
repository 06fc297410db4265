// The scan soak: Pellam's engine scans page after page from devsim's scanner
// on loopback, each round under random faults (refused and short open-job
// replies, wrong status tokens, split replies, jams, stalls and drops
// mid-page, noise, bad chunk lengths, a busy or silent side channel), then
// one page with the faults cleared, which must complete. Every page completes
// or fails with one of the engine's codes within its time limits. At each
// clean page it samples the process's resident memory, threads, descriptors
// and the engine's temporary files; it fails when memory grows (the last
// fifth of the rounds more than 3 % + 1 MB above the rounds after warm-up, in
// a run of 200 rounds or more) or
// when threads, descriptors or temporary files are more at the end than after
// warm-up. Run it in a network namespace of its own (make soak does).
//
//   pellam-soak [--minutes M] [--seed N]
#include <colour_match.h>
#include <job_parameters.h>
#include <scan_engine.h>

#include <devsim_scanner/scanner.h>
#include <platform/adapters.h>
#include <platform/clock.h>
#include <platform/test_folder.h>
#include <scan_common/scan_codes.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using devsim::scanner::ScanFaults;
namespace fs = std::filesystem;

struct Sample {
  long rssKb = 0;
  long threads = 0, descriptors = 0, tempFiles = 0;
};

long CountEntries(const fs::path& folder) {
  std::error_code error;
  return static_cast<long>(std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
}

Sample Take(const fs::path& temp) {
  Sample s;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
  s.threads = CountEntries("/proc/self/task");
  s.descriptors = CountEntries("/proc/self/fd");
  s.tempFiles = CountEntries(temp);
  return s;
}

// One fault of each kind, the last none.
constexpr int kFaultKinds = 13;
constexpr size_t kRoundsToJudgeMemory = 200;
ScanFaults FaultOfKind(int kind, std::mt19937& random) {
  ScanFaults f;
  switch (kind) {
    case 0:
      f.refuseJob = true;
      break;
    case 1:
      f.busy = true;
      break;
    case 2:
      f.wrongStatusToken = true;
      break;
    case 3:
      f.splitReplies = true;
      break;
    case 4:
      f.jamAfterBytes = std::uniform_int_distribution<long>(0, 40000)(random);
      break;
    case 5:
      f.stallAfterBytes = std::uniform_int_distribution<long>(0, 40000)(random);
      break;
    case 6:
      f.dropAfterBytes = std::uniform_int_distribution<long>(0, 40000)(random);
      break;
    case 7:
      f.garbage = true;
      break;
    case 8:
      f.badChunkLength = true;
      break;
    case 9:
      f.shortJobReply = true;
      break;
    case 10:
      f.silentStatus = true;
      break;
    case 11:
      f.chunkDelayMs = 500;
      break;
    default:
      break;  // none
  }
  return f;
}

bool KnownCode(int code) {
  constexpr std::array codes{scan::kScanOk,      scan::kScanDeviceError,      scan::kScanJobRefused, scan::kScanChannel,
                             scan::kScanTimeout, scan::kScanBitmapUnreadable, scan::kScanCancelled,  scan::kScanOther};
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 1;
  unsigned seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--minutes")
      minutes = std::atof(argv[i + 1]);
    else if (option == "--seed")
      seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  std::printf("pellam-soak: %.1f minutes, seed %u\n", minutes, seed);
  std::mt19937 random(seed);

  // The engine's adapter 127.0.70.1/24, the scanner on 127.0.70.2; a clock
  // eight times as fast keeps the engine's shortest wait above 250 ms.
  platform::Adapter adapter;
  adapter.name = "eth0";
  adapter.index = 2;
  adapter.addresses = {{"127.0.70.1", 24}};
  platform::setAdapterListForTest({adapter});
  platform::clock::setSpeed(8);
  devsim::scanner::Scanner scanner;
  if (!scanner.Start("127.0.70.2")) {
    std::fprintf(stderr, "pellam-soak: cannot start the scanner (run in a network namespace)\n");
    return 1;
  }

  platform::testing::TempFolder dir;
  const auto table = pellam::BuildLutFile([](int r, int g, int b) {
    return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
  });
  std::ofstream(dir / "glass.lut", std::ios::binary).write(reinterpret_cast<const char*>(table.data()), table.size());
  fs::create_directory(dir / "tmp");
  scan::ModuleConfig config;
  config.moduleFolder = dir.win("") + L"\\";
  config.tempFolder = dir.win("tmp") + L"\\";
  config.tempBitmap = config.tempFolder + L"TYVBMP.bmp";
  config.tempJpeg = config.tempFolder + L"TYVJPEG.jpg";
  config.tempTiff = config.tempFolder + L"TYVTIFF.tif";
  config.tempPdf = config.tempFolder + L"TYVPDF.pdf";
  config.glassColourTable = dir.win("glass.lut");
  config.adfColourTable = dir.win("glass.lut");
  pellam::ScanEngine engine([config] { return config; }, pellam::PProjects({pellam::BuiltInProjects().front()}),
                            [](HWND, WPARAM, LPARAM) {});
  if (engine.SetPortName(-1, L"127.0.70.2") != 0) return 1;

  const HWND window = reinterpret_cast<HWND>(0x1234);
  const std::array<int, 3> formats{pellam::kFormatJpeg, 2, pellam::kFormatPdf};
  auto page = [&](int pixelType, int jpeg, int format) {
    if (int code = engine.OpenPort(); code != 0) return code;
    // The engine moves its page to the output, which must not exist yet.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const std::wstring output = dir.win("out\\page") + (format == pellam::kFormatPdf ? L".pdf" : L".out");
    int code = engine.SetParameters(window, 0, 0, 850, 1100, 100, pixelType, pellam::kGlass, 0, 0, jpeg, format,
                                    output.c_str());
    if (code == 0) code = engine.StartScan();
    engine.ScanFinish();
    engine.ClosePort();
    return code;
  };

  std::vector<Sample> samples;
  int faulty = 0, failed = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
  // Warm-up: a page under each fault once, so that the heap has met every
  // path (a noisy JPEG page leaves the allocator some megabytes higher for
  // good) before memory is judged.
  for (int kind = 0; kind < kFaultKinds; ++kind) {
    scanner.SetFaults(FaultOfKind(kind, random));
    page(kind % 3, kind % 3 == pellam::kBlackWhite ? 0 : 1, formats[kind % formats.size()]);
  }
  scanner.SetFaults({});
  bool sound = true;
  for (int round = 1; std::chrono::steady_clock::now() < end && sound; ++round) {
    scanner.SetFaults(FaultOfKind(std::uniform_int_distribution<int>(0, kFaultKinds - 1)(random), random));
    const int pixelType = std::uniform_int_distribution<int>(0, 2)(random);
    const int jpeg = pixelType == pellam::kBlackWhite ? 0 : std::uniform_int_distribution<int>(0, 1)(random);
    const int format = formats[std::uniform_int_distribution<size_t>(0, formats.size() - 1)(random)];
    const auto started = std::chrono::steady_clock::now();
    const int code = page(pixelType, jpeg, format);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++faulty;
    if (code != 0) ++failed;
    if (!KnownCode(code) || seconds > 60) {
      std::printf("round %d: a faulty page gave %d after %.1f s\n", round, code, seconds);
      sound = false;
    }
    scanner.SetFaults({});
    const int clean = page(pellam::kColour, 1, pellam::kFormatJpeg);
    const Sample s = Take(dir / "tmp");
    samples.push_back(s);
    std::printf("round %d: faulty page %d (%.1f s), clean page %d; rss %ld kB, %ld threads, %ld fds, %ld temp files\n",
                round, code, seconds, clean, s.rssKb, s.threads, s.descriptors, s.tempFiles);
    std::fflush(stdout);
    if (clean != 0) {
      std::printf("round %d: the page after the faults failed with %d\n", round, clean);
      sound = false;
    }
  }
  scanner.Stop();
  platform::clearAdapterListForTest();

  const size_t n = samples.size();
  if (sound && n >= 5) {
    // A leak grows round after round: the least of the last fifth of the
    // rounds against the most of the rounds just after warm-up (a socket the
    // scanner has not closed yet comes and goes).
    const size_t fifth = n / 5;
    Sample settled, last{LONG_MAX, LONG_MAX, LONG_MAX, LONG_MAX};
    for (size_t i = fifth; i < 2 * fifth; ++i) {
      settled.rssKb = std::max(settled.rssKb, samples[i].rssKb);
      settled.threads = std::max(settled.threads, samples[i].threads);
      settled.descriptors = std::max(settled.descriptors, samples[i].descriptors);
      settled.tempFiles = std::max(settled.tempFiles, samples[i].tempFiles);
    }
    for (size_t i = n - fifth; i < n; ++i) {
      last.rssKb = std::min(last.rssKb, samples[i].rssKb);
      last.threads = std::min(last.threads, samples[i].threads);
      last.descriptors = std::min(last.descriptors, samples[i].descriptors);
      last.tempFiles = std::min(last.tempFiles, samples[i].tempFiles);
    }
    std::printf(
        "after warm-up / at the end: memory %ld / %ld kB, threads %ld / %ld, fds %ld / %ld, temp files %ld / %ld\n",
        settled.rssKb, last.rssKb, settled.threads, last.threads, settled.descriptors, last.descriptors,
        settled.tempFiles, last.tempFiles);
    // The heap settles over the first hundred pages or so (decoder threads,
    // the allocator's arenas): a shorter run cannot judge memory.
    if (n < kRoundsToJudgeMemory)
      std::printf("memory not judged: fewer than %zu rounds\n", kRoundsToJudgeMemory);
    else if (last.rssKb > settled.rssKb + settled.rssKb * 3 / 100 + 1024)
      sound = false, std::printf("memory grows\n");
    if (last.threads > settled.threads || last.descriptors > settled.descriptors || last.tempFiles > settled.tempFiles)
      sound = false, std::printf("threads, descriptors or temporary files leak\n");
  } else if (sound) {
    std::printf("too few rounds to judge\n");
    sound = false;
  }
  std::printf("pellam-soak: %zu rounds, %d faulty pages of which %d failed cleanly: %s\n", n, faulty, failed,
              sound ? "PASSED" : "FAILED");
  return sound ? 0 : 1;
}
